#pragma once

// Connection strings that name a table on a PostgreSQL server:
//   Provider=PostgreSQL;Data Source=<host>[:<port>];Initial Catalog=<database>;User ID=<user>
// with optional Port= and SSL Mode=, or Provider=PostgreSQL;Service=<name> for
// an entry of libpq's service file. A host that starts with "/" is the folder
// of the server's socket. Passwords never travel in a connection string: they
// come from libpq's password file, its service file or a prompt.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace zettors
{

// The provider word that makes a connection string name a server.
inline constexpr char kServerProvider[] = "PostgreSQL";

// True when the Provider attribute is PostgreSQL (any letter case). Every
// other provider word names a database file.
bool isServerConnString(const QString &connString);

struct ServerAddress {
    QString host;    // empty: libpq's default (its socket folder)
    QString port;    // empty: the default port
    QString dbname;  // Initial Catalog
    QString user;    // User ID
    QString sslMode; // libpq's sslmode value
    QString service; // a service file entry
    QString error;   // why the string cannot be used; empty when it can
    bool isValid() const { return error.isEmpty(); }
    // The keyword/value pairs handed to libpq, without a password.
    QList<std::pair<QByteArray, QByteArray>> libpqParameters() const;
    // One text per server, database and user; sessions are shared by it.
    QString key() const;
    // How the server is named in the caption and status texts: "host/database",
    // or the service name. Never holds a password.
    QString displayName() const;
};

// Reads a server connection string. Unknown attributes and a Password are
// refused with a text that names them.
ServerAddress parseServerConnString(const QString &connString);

// The text the options dialog shows when a Password= attribute is typed.
QString passwordRefusedText();
// True when any attribute of the string is a password (Password=, Pwd=),
// whatever the provider.
bool hasPasswordAttribute(const QString &connString);

} // namespace zettors
