#pragma once

#include <QString>

namespace zettors
{

// The store's LIKE pattern (see likepattern.h) as a case-sensitive POSIX
// regular expression for a PostgreSQL server's "~" operator that matches
// exactly the same values: every letter becomes the set of characters that
// fold to it under the store's case folding, so the result does not depend
// on the server's locale, and classes keep their meaning. Served by pg_trgm.
QString likeToServerRegex(const QString &pattern);

// The same pattern for the server's case-sensitive LIKE (with '\\' as its
// escape), when no character of it has another form under the folding and it
// holds no class: digits, punctuation, Chinese. The server's LIKE reads text
// several times faster than its regular expressions, and pg_trgm serves both.
// Empty when the pattern needs the regular expression.
QString likeToServerLike(const QString &pattern);

// A column's text as the server's indexes fold it for searching: every form
// of an ASCII letter (both cases, KELVIN SIGN, LONG S) becomes the letter in
// lower case; nothing else changes, and the length stays. Immutable and the
// same on every server, so it can be indexed. likeToServerRegex's expression
// matches the folded text exactly when it matches the text: each of its sets
// holds every form of a letter or none.
QString serverFoldedColumn(const QString &quotedColumn);

// The pattern for the server's LIKE on serverFoldedColumn's text that
// matches exactly the values the store's LIKE matches: when every literal of
// the pattern is an ASCII letter or a character without other forms, and it
// holds no class. Such a LIKE reads an index's folded copy of short text
// several times faster than the regular expression reads the text. Empty
// when the pattern needs the regular expression.
QString likeToServerFoldedLike(const QString &pattern);

} // namespace zettors
