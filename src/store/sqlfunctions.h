#pragma once

struct sqlite3;

namespace zettors
{

// The functions every connection provides to the program's SQL:
//   LIKE(pattern, value [, escape]) - replaces SQLite's own: ANSI-92 wildcards
//       % and _, classes [abc], [a-z], [^abc] / [!abc]; case-insensitive for
//       every letter; null when either side is null.
//   ISDATE(text) - 1 when the text is a date and time toStoredDate accepts, else 0.
void registerSqlFunctions(sqlite3 *db);

} // namespace zettors
