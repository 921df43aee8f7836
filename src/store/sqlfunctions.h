#pragma once

class QLocale;
struct sqlite3;

namespace zettors
{

// The functions every connection provides to the program's SQL:
//   LIKE(pattern, value [, escape]) - replaces SQLite's own: ANSI-92 wildcards
//       % and _, classes [abc], [a-z], [^abc] / [!abc]; case-insensitive for
//       every letter; null when either side is null.
//   ISDATE(text) - 1 when the text is a date and time toStoredDate accepts, else 0.
//   TITLEKEY(title) - a blob whose byte order is the order of titles as the
//       interface language sorts them (Unicode collation, letter case
//       ignored): "Äpfel" beside "apfel", Chinese in its dictionary order.
//       Each row's key is made once; the sort then compares bytes.
void registerSqlFunctions(sqlite3 *db);

inline constexpr char kTitleKeyFunction[] = "titlekey";
// The locale TITLEKEY sorts by: the interface language's.
QLocale titleCollationLocale();

} // namespace zettors
