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

} // namespace zettors
