#pragma once

// Snippet tables on a PostgreSQL server: created by the program with the
// indexes its queries need. Used by tables.cpp; a file never comes here.

#include <QString>

namespace zettors
{

class Connection;

// Creates the snippet table when the server has none of that name.
bool ensureServerSnippetTable(Connection &db, const QString &table);
// The list order's covering index (with the folded title and link), the
// index of the rows too long for it, the digest index and, when the server
// has pg_trgm, one trigram index per searched column; drops the indexes
// these replace. False with db.error() on failure. With a connection string,
// a large table's missing indexes are built in the background on a
// connection of their own (requestServerIndexBuild), and the searches use
// the indexes there are until then.
bool ensureServerIndexes(Connection &db, const QString &table,
                         const QString &backgroundConnString = {});
// The rows whose title, link and type fit in the list index; the others
// have an index of their own.
QString serverShortRowCondition();
// Whether the search reads a column (named as the program names it) in its
// folded copy (serverFoldedColumn) on a table with the folded indexes.
bool serverFoldsColumn(const QString &column);
// Whether the table has the folded search indexes that ensureServerIndexes
// makes; learnt once per table and connection.
bool serverTableFolds(Connection &db, const QString &table);
// An empty table with the definition of `from` (identity kept) and its indexes.
bool copyServerTableStructure(Connection &db, const QString &from, const QString &to);
// Whether the session's database has pg_trgm (tries to add it once per
// connection).
bool serverHasTrigrams(Connection &db);
// Once per connection, the text that says searches scan the table because
// the database has no pg_trgm; empty otherwise.
QString takeServerSearchNotice(Connection &db);

} // namespace zettors
