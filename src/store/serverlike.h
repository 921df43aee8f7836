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

} // namespace zettors
