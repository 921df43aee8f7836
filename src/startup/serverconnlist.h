#pragma once

// The server notebooks the database menu offers beside the files of the
// database folder: the one dbConn names and every one the options dialog
// opened. They are kept in the serverConns setting, "|" between them. A
// connection string that is kept never holds a password.

#include <QString>
#include <QStringList>

namespace zettors
{

// serverConns, then dbConn when it names a server not listed there; each
// server, database and user once.
QStringList knownServerConns();
// Adds the string to serverConns unless the same notebook is there already.
// A string that is no valid server string, or holds a password or a "|",
// is not kept (false).
bool rememberServerConn(const QString &connString);
// Takes the notebook out of serverConns, and out of dbConn (which then names
// inUse) when dbConn names it. The notebook in use is not forgotten. True
// when the settings, read back, no longer name it.
bool forgetServerConn(const QString &connString, const QString &inUse);
// Same server, port, database, user, service and SSL mode.
bool sameServerNotebook(const QString &a, const QString &b);

// Why the options dialog refuses a typed connection string; empty when it
// takes it. A password is refused whatever the provider.
QString typedConnStringProblem(const QString &connString);

} // namespace zettors
