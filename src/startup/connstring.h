#pragma once

#include <QString>

namespace zettors
{

// The current database connection: the connection string, the current
// table, the folder database files are looked for in, and the template
// ("103" or "104") that serves new connection strings.
struct ConnectionState {
    QString connString, table, dbFolder, templateId = "103";
};

// The connection-string templates are string resources 103 and 104
// (resources/stringtable.h).
// The extensions that mark a data source as a file, in the order they are tried.
inline constexpr char kDbFileExtensions[] = "mdb,accdb,xls,xlsx,xlsb,csv,dbf";
// The table a data source that is not such a file starts with.
inline constexpr char kServerTable[] = "snippets";
// The default database's file name, in the database folder.
inline constexpr char kDefaultDbFile[] = "Zettors.mdb";

// The template of a template id ("104" gives 104, anything else 103).
QString connStringTemplate(const QString &templateId);

// The template with the path as its data source when the path's extension is
// "mdb" or "accdb" (a bare file name is allowed); otherwise the template as it is.
QString getConnString(const QString &path, const ConnectionState &state);
// The template with the path as its data source, whatever the extension: for
// a file that is known to be a database (a listed or a created one).
QString connStringForFile(const QString &path, const ConnectionState &state);

// Part 1: the connection string with the data source as a full path; 2: the
// data source's file name; 3: its full path. Any other part: empty text. A data
// source that is not a file (a server) is its own parts 2 and 3 and sets
// state.table to "snippets". A bare file name resolves against state.dbFolder.
QString splitConnString(const QString &connString, int part, ConnectionState &state);

// Names (without folder) of the folder's files matching "*.*db", compared
// without regard to case, hidden files left out, sorted by name without regard
// to case, joined by CR LF; empty text when none. An empty folder means the
// current database folder (app().conn.dbFolder).
QString listDbFiles(const QString &folder);

// Joins a folder and a name with "/", never doubling it (the root "/" stays "/").
QString joinPath(const QString &folder, const QString &name);

} // namespace zettors
