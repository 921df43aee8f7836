/*
 * Keeps the server notebooks in the settings and compares them by what they parse to, not by their
 * text. No list is held between calls: listing, adding and forgetting each read the settings again
 * and share sameServerNotebook as their test of equality.
 */
#include "startup/serverconnlist.h"

#include "startup/serverconnstring.h"
#include "startup/settingskeys.h"

namespace zettors
{

namespace
{

const QLatin1Char kSeparator('|');

} // namespace

// A string that is no valid server string matches nothing, not even itself. "Data Source=db:5433"
// and "Data Source=db;Port=5433" match when the rest agrees, since both parse to host db, port
// 5433.
bool sameServerNotebook(const QString &a, const QString &b)
{
    if (!isServerConnString(a) || !isServerConnString(b))
        return false;
    const ServerAddress first = parseServerConnString(a);
    const ServerAddress second = parseServerConnString(b);
    return first.isValid() && second.isValid() && first.key() == second.key();
}

QStringList knownServerConns()
{
    QStringList known;
    auto add = [&known](const QString &conn) {
        if (!isServerConnString(conn) || !parseServerConnString(conn).isValid())
            return;
        for (const QString &other : std::as_const(known)) {
            if (sameServerNotebook(other, conn))
                return;
        }
        known.append(conn);
    };
    const QStringList kept =
        readSetting(Setting::serverConns).split(kSeparator, Qt::SkipEmptyParts);
    for (const QString &conn : kept)
        add(conn.trimmed());
    add(readSetting(Setting::dbConn));
    return known;
}

bool rememberServerConn(const QString &connString)
{
    const QString conn = connString.trimmed();
    // A "|" inside the string would split it into two entries at the next read.
    if (!isServerConnString(conn) || hasPasswordAttribute(conn) || conn.contains(kSeparator) ||
        !parseServerConnString(conn).isValid())
        return false;
    QStringList kept = readSetting(Setting::serverConns).split(kSeparator, Qt::SkipEmptyParts);
    for (const QString &other : std::as_const(kept)) {
        if (sameServerNotebook(other.trimmed(), conn))
            return true;
    }
    kept.append(conn);
    writeSetting(Setting::serverConns, kept.join(kSeparator));
    return true;
}

bool forgetServerConn(const QString &connString, const QString &inUse)
{
    if (sameServerNotebook(connString, inUse))
        return false;
    const QStringList kept =
        readSetting(Setting::serverConns).split(kSeparator, Qt::SkipEmptyParts);
    QStringList left;
    for (const QString &other : kept) {
        if (!sameServerNotebook(other.trimmed(), connString))
            left.append(other);
    }
    if (left.size() != kept.size())
        writeSetting(Setting::serverConns, left.join(kSeparator));
    // knownServerConns also lists dbConn, so a notebook left there would still be offered.
    if (sameServerNotebook(readSetting(Setting::dbConn), connString))
        writeSetting(Setting::dbConn, inUse);
    // writeSetting reports no failure, so the result is judged by reading the settings back.
    for (const QString &known : knownServerConns()) {
        if (sameServerNotebook(known, connString))
            return false;
    }
    return true;
}

QString typedConnStringProblem(const QString &connString)
{
    // Tested before the provider, because the strings of other providers are not parsed here.
    if (hasPasswordAttribute(connString))
        return passwordRefusedText();
    if (isServerConnString(connString))
        return parseServerConnString(connString).error;
    return {};
}

} // namespace zettors
