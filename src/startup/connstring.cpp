#include "startup/connstring.h"

#include "resources/stringtable.h"

#include "startup/appstate.h"
#include "startup/serverconnstring.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace zettors
{

namespace
{

const QLatin1String kDataSourceKey("Data Source=");

// The template's own data source file name, which a path replaces.
QString templateFileName(const QString &templateId)
{
    return templateId == QLatin1String("104") ? QStringLiteral("Zettors.accdb")
                                              : QStringLiteral("Zettors.mdb");
}

} // namespace

QString connStringTemplate(const QString &templateId)
{
    return resourceString(templateId == QLatin1String("104") ? 104 : 103);
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + (name.startsWith(QLatin1Char('/')) ? name.mid(1) : name);
    return folder + (name.startsWith(QLatin1Char('/')) ? name : QLatin1Char('/') + name);
}

QString connStringForFile(const QString &path, const ConnectionState &state)
{
    QString conn = connStringTemplate(state.templateId);
    conn.replace(templateFileName(state.templateId), path);
    return conn;
}

QString getConnString(const QString &path, const ConnectionState &state)
{
    // The extension of the file name (a dot in a folder name does not count).
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension != QLatin1String("mdb") && extension != QLatin1String("accdb"))
        return connStringTemplate(state.templateId);
    return connStringForFile(path, state);
}

QString splitConnString(const QString &connString, int part, ConnectionState &state)
{
    if (connString.isEmpty())
        return {};
    if (isServerConnString(connString)) {
        // A server table: the server text stands for the file, and a table
        // chosen on that server stays current ("snippets" when none is).
        const ServerAddress address = parseServerConnString(connString);
        QString source = address.host;
        if (!address.port.isEmpty())
            source += QLatin1Char(':') + address.port;
        if (source.isEmpty())
            source = address.service.isEmpty() ? address.displayName() : address.service;
        if (state.table.isEmpty())
            state.table = QString::fromLatin1(kServerTable);
        return part == 1 ? connString : (part == 2 || part == 3) ? source : QString();
    }
    const QString &s = connString;
    const qsizetype key = s.indexOf(kDataSourceKey, 0, Qt::CaseInsensitive);
    // Without the key, a text without any attribute is itself the data source
    // (as the engine reads it); one with other attributes has none.
    const bool bare = key < 0 && !s.contains(QLatin1Char('='));
    const qsizetype p = key >= 0 ? key + kDataSourceKey.size() : bare ? 0 : s.size();
    qsizetype sourceEnd = s.indexOf(QLatin1Char(';'), p);
    if (sourceEnd < 0)
        sourceEnd = s.size();

    // A file when one of the extensions occurs in the data source. The path
    // then runs to where the data source ends, so names ending in .xlsx or
    // .xlsb are whole although "xls" matches first, and a following attribute
    // never becomes part of the path.
    bool isFile = false;
    const QStringList extensions = QString::fromLatin1(kDbFileExtensions).split(QLatin1Char(','));
    for (const QString &extension : extensions) {
        const qsizetype k = s.indexOf(QLatin1Char('.') + extension, p, Qt::CaseInsensitive);
        if (k >= 0 && k < sourceEnd) {
            isFile = true;
            break;
        }
    }

    QString part1, part2, part3;
    if (isFile) {
        qsizetype end = sourceEnd;
        while (end > p && s.at(end - 1) == QLatin1Char(' '))
            --end;
        const QString path = s.mid(p, end - p);
        if (path.contains(QLatin1Char('/'))) {
            part3 = path;
            part2 = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            part1 = s;
        } else {
            part2 = path;
            part3 = joinPath(state.dbFolder, path);
            // Only the data source itself is replaced, not the same text elsewhere.
            part1 = s.left(p) + part3 + s.mid(end);
        }
    } else {
        const QString source = s.mid(p, sourceEnd - p);
        part1 = s;
        part2 = source;
        part3 = source;
        state.table = QString::fromLatin1(kServerTable);
    }
    switch (part) {
    case 1:
        return part1;
    case 2:
        return part2;
    case 3:
        return part3;
    default:
        return {};
    }
}

QString listDbFiles(const QString &folder)
{
    const QString where = folder.isEmpty() ? app().conn.dbFolder : folder;
    if (where.isEmpty())
        return {};
    // Name filters match without regard to case unless told otherwise; the
    // names are sorted so that "the first database" is the same on every start.
    const QDir dir(where);
    const QStringList names =
        dir.entryList({QStringLiteral("*.*db")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names.join(QStringLiteral("\r\n"));
}

} // namespace zettors
