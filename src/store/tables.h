#pragma once

// Snippet tables and database files: the schema, creating a database with its
// first table, and the table operations of the database menu. Every operation
// opens its own connection and closes it before it returns.

#include "startup/connstring.h"
#include "store/engine.h"

#include <QString>

namespace zettors
{

class Connection;

// The snippet table's columns, in order and joined without separator.
inline constexpr char kSnippetColumns[] = "IDZTHEADZTTEXTZTTYPEZTDATEZTLINKZTMD5";
// The column list of a new snippet table.
QString snippetTableColumns();

struct CreateDatabaseResult {
    QString table; // the first table's name; empty on failure
    QString path;  // the database file's full path
    EngineError error;
    // The failure message box text: "dbCreateNew: description (number)".
    QString messageText() const;
};
// Creates the file `name` in dbFolder ("Zettors.mdb" for an empty name) with
// its first snippet table: named after the file up to its first "." (when the
// name has a "." after its first character), else "笔记" or "Memo" by the
// language flag. A file that already exists is not touched (kErrDatabaseExists).
// A name that begins with "." is refused (kErrBadDatabaseName): the database
// list leaves hidden files out, so the new file would never be offered.
inline constexpr qint64 kErrBadDatabaseName = 52; // "bad file name"
CreateDatabaseResult createDatabase(const QString &name, const QString &dbFolder,
                                    const QString &templateId, bool chinese);

// The first user table of the database (empty connString: the current one,
// app().conn); "-" when it has none, empty on error.
QString getFirstTable(const QString &connString);
// The user tables of the database file at path (empty: state.connString),
// joined by "|", in creation order; empty when none or on error.
QString getTables(const QString &path, const ConnectionState &state);
// True when the table's columns, in order, are exactly the snippet columns.
bool isSnippetTable(const QString &connString, const QString &table);

// On the database of state.connString; each returns 0 or the error number.
// An empty copy of state.table's definition (auto-increment kept), with the
// search indexes.
qint64 copyTableStructure(const ConnectionState &state, const QString &name);
qint64 renameTable(const ConnectionState &state, const QString &oldName, const QString &newName);
qint64 dropTable(const ConnectionState &state, const QString &name);
// A nullable text column; length 0 = no length given.
qint64 addColumn(const ConnectionState &state, const QString &table, const QString &column,
                 qint16 length);

// What the user should hear once per connection about how the engine
// searches (a server without its trigram extension); empty for a file and
// when there is nothing to say.
QString takeSearchNotice(const QString &connString);

// Makes sure the table exists where the engine creates tables on first use
// (a server); a file's tables are made by createDatabase and Create Table.
bool ensureSnippetTable(Connection &db, const QString &table);

// Creates, when missing, the indexes the title list query and the duplicate
// scan use: (ZTTYPE, ZTDATE, ZTHEAD, ZTLINK) and (ZTMD5, ZTDATE). An index
// whose columns the table lacks is left out. False with db.error() on failure.
// On a server, with backgroundConnString, a large table's indexes are built
// in the background (see ensureServerIndexes).
bool ensureSearchIndexes(Connection &db, const QString &table,
                         const QString &backgroundConnString = {});
// The names of the two indexes of a table.
QString listIndexName(const QString &table);
QString digestIndexName(const QString &table);

} // namespace zettors
