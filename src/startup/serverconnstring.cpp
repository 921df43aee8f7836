/*
 * Turns a connection string into a ServerAddress and that into libpq parameters, a comparison key
 * or a display name. attributesOf does the splitting for the provider test, the password test and
 * the parser, so the three agree on what an attribute is. The parser skips the provider without
 * checking it, so callers ask isServerConnString first. Failures are reported in the address's
 * error field, which has to be checked before the other fields are used.
 */
#include "startup/serverconnstring.h"

#include "startup/bilingual.h"

namespace zettors
{

namespace
{

// For a pair with '=', the key is in lower case with single blanks (" User   ID" becomes "user
// id"), and the value is trimmed and without its surrounding quotes.
struct Attribute {
    QString key, value;
};

// "key=value" pairs separated by ';', keys compared without regard to case
// and blanks; a pair without '=' is ignored, as ADO-style strings allow.
QList<Attribute> attributesOf(const QString &connString)
{
    QList<Attribute> attributes;
    const QStringList pairs = connString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // The first '=' divides the pair; later ones stay in the value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // A nonblank piece without '=' becomes a key with an empty value, so a stray word such
            // as "foo" ends up among the parser's unknown attributes.
            if (!pair.trimmed().isEmpty())
                attributes.append({pair.trimmed(), QString()});
            continue;
        }
        QString value = pair.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        attributes.append({pair.left(eq).simplified().toLower(), value});
    }
    return attributes;
}

// Accepts ASCII digits only. Empty text is refused, so "db:" keeps its colon as part of the host
// and "Port=" is an error.
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool isServerConnString(const QString &connString)
{
    for (const Attribute &attribute : attributesOf(connString)) {
        // The first Provider attribute decides; later ones are not looked at.
        if (attribute.key == QLatin1String("provider"))
            return attribute.value.compare(QLatin1String(kServerProvider), Qt::CaseInsensitive) ==
                   0;
    }
    return false;
}

// The key alone counts, so "Password=" with nothing after it is reported too.
bool hasPasswordAttribute(const QString &connString)
{
    for (const Attribute &attribute : attributesOf(connString)) {
        if (attribute.key == QLatin1String("password") || attribute.key == QLatin1String("pwd"))
            return true;
    }
    return false;
}

QString passwordRefusedText()
{
    return L("A connection string holds no password. Put the password in the password file "
             "~/.pgpass (or a service entry in ~/.pg_service.conf), or type it when Zettors "
             "asks for it.",
             "连接字符串中不能包含密码。请把密码写入密码文件 ~/.pgpass (或 ~/.pg_service.conf "
             "中的服务条目), 或在 Zettors 询问时输入。");
}

// Attributes are taken in order and a later one overwrites an earlier one: "Data
// Source=db:5433;Port=5434" gives port 5434, the reverse order 5433. A bad port or SSL mode
// returns at once, leaving the fields after it unset; the other errors are decided after the loop.
ServerAddress parseServerConnString(const QString &connString)
{
    ServerAddress address;
    QStringList unknown;
    bool password = false;
    for (const Attribute &attribute : attributesOf(connString)) {
        const QString &key = attribute.key;
        if (key == QLatin1String("provider")) {
            continue;
        } else if (key == QLatin1String("data source") || key == QLatin1String("server") ||
                   key == QLatin1String("host")) {
            QString host = attribute.value;
            // "[::1]:5433", "db.example.org:5433", "/run/postgresql"; a port
            // follows the last ':' and is all digits.
            if (host.startsWith(QLatin1Char('['))) {
                // For "[::1]:5433" the bracket closes at index 4, the rest ":5433" gives the port
                // and the host becomes "::1". Without a closing bracket the text stays the host as
                // typed.
                const qsizetype close = host.indexOf(QLatin1Char(']'));
                if (close > 0) {
                    const QString rest = host.mid(close + 1);
                    if (rest.startsWith(QLatin1Char(':')) && isDigits(rest.mid(1)))
                        address.port = rest.mid(1);
                    host = host.mid(1, close - 1);
                }
            } else {
                // The colon must be the only one, so a bare IPv6 address such as "::1" is not cut
                // into a host and port 1.
                const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
                if (colon > 0 && isDigits(host.mid(colon + 1)) &&
                    host.indexOf(QLatin1Char(':')) == colon) {
                    address.port = host.mid(colon + 1);
                    host = host.left(colon);
                }
            }
            address.host = host;
        } else if (key == QLatin1String("port")) {
            if (!isDigits(attribute.value)) {
                address.error = L("The port '%1' is not a number.", "端口 '%1' 不是数字。")
                                    .arg(attribute.value);
                return address;
            }
            address.port = attribute.value;
        } else if (key == QLatin1String("initial catalog") || key == QLatin1String("database")) {
            address.dbname = attribute.value;
        } else if (key == QLatin1String("user id") || key == QLatin1String("uid") ||
                   key == QLatin1String("user")) {
            address.user = attribute.value;
        } else if (key == QLatin1String("ssl mode") || key == QLatin1String("sslmode")) {
            static const QStringList modes = {"disable", "allow",     "prefer",
                                              "require", "verify-ca", "verify-full"};
            if (!modes.contains(attribute.value.toLower())) {
                address.error =
                    L("The SSL mode '%1' is not one of %2.", "SSL 模式 '%1' 不是 %2 之一。")
                        .arg(attribute.value, modes.join(QStringLiteral(", ")));
                return address;
            }
            // Stored in lower case, so that "Require" and "require" give the same key().
            address.sslMode = attribute.value.toLower();
        } else if (key == QLatin1String("service")) {
            address.service = attribute.value;
        } else if (key == QLatin1String("password") || key == QLatin1String("pwd")) {
            // Only the presence is noted; the value is not copied into the address.
            password = true;
        } else {
            unknown << attribute.key;
        }
    }
    if (password) {
        address.error = passwordRefusedText();
    } else if (!unknown.isEmpty()) {
        address.error = L("The connection string has attributes a server connection does not "
                          "know: %1.",
                          "连接字符串含有服务器连接不认识的属性: %1。")
                            .arg(unknown.join(QStringLiteral(", ")));
    } else if (address.service.isEmpty() && address.dbname.isEmpty()) {
        address.error = L("The connection string names no database (Initial Catalog=...).",
                          "连接字符串中没有数据库名 (Initial Catalog=...)。");
    }
    return address;
}

QList<std::pair<QByteArray, QByteArray>> ServerAddress::libpqParameters() const
{
    QList<std::pair<QByteArray, QByteArray>> parameters;
    auto add = [&parameters](const char *key, const QString &value) {
        // Empty fields are left out, so libpq fills them from the service entry, its environment
        // variables or its defaults.
        if (!value.isEmpty())
            parameters.append({QByteArray(key), value.toUtf8()});
    };
    add("service", service);
    add("host", host);
    add("port", port);
    add("dbname", dbname);
    add("user", user);
    add("sslmode", sslMode);
    return parameters;
}

QString ServerAddress::key() const
{
    // The separator keeps neighbouring fields apart: without it, host "db1" with no port and host
    // "db" with port "1" would give the same text.
    return QStringList{service, host, port, dbname, user, sslMode}.join(QLatin1Char('\x1f'));
}

QString ServerAddress::displayName() const
{
    // The service stands alone only when neither host nor database is given. Otherwise host "db",
    // port "5433" and database "notes" give "db:5433/notes".
    if (!service.isEmpty() && host.isEmpty() && dbname.isEmpty())
        return service;
    QString server = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty())
        server += QLatin1Char(':') + port;
    return dbname.isEmpty() ? server : server + QLatin1Char('/') + dbname;
}

} // namespace zettors
