#pragma once

#include <QString>

namespace zettors {

// The current database connection: the connection string, the current
// table, the folder database files are looked for in, and the template
// ("103" or "104") that serves new connection strings.
struct ConnectionState {
    QString connString, table, dbFolder, templateId = "103";
};

QString getConnString(const QString &path, const ConnectionState &state);
QString splitConnString(const QString &connString, int part, ConnectionState &state); // may set state.table
QString listDbFiles(const QString &folder); // names joined by CR LF

} // namespace zettors
