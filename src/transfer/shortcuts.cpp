#include "transfer/shortcuts.h"

#include "startup/bilingual.h"
#include "startup/filehelpers.h"
#include "startup/settingskeys.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace zettors
{

namespace
{

constexpr QFileDevice::Permissions kExecutableMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

bool isExecReserved(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '"':
    case '\'':
    case '\\':
    case '>':
    case '<':
    case '~':
    case '|':
    case '&':
    case ';':
    case '$':
    case '*':
    case '?':
    case '#':
    case '(':
    case ')':
    case '`':
        return true;
    default:
        return false;
    }
}

// Writes the file whole (a new copy renamed over the old one) and makes it
// executable: file managers refuse launchers and scripts that are not.
qint64 writeExecutable(const QString &path, const QByteArray &content)
{
    const QFileInfo info(path);
    if (!QFileInfo(info.path()).isDir())
        return kErrPathNotFound;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return kErrFileAccess;
    if (file.write(content) != content.size() || !file.commit())
        return kErrFileAccess;
    if (!QFile::setPermissions(path, kExecutableMode))
        return kErrFileAccess;
    return 0;
}

// GNOME's desktop starts a launcher on the desktop only once it is marked
// trusted. Without gvfs the call fails, which changes nothing.
void markTrusted(const QString &path)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return;
    QProcess process;
    process.setProgram(gio);
    process.setArguments(
        {QStringLiteral("set"), path, QStringLiteral("metadata::trusted"), QStringLiteral("true")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (process.waitForStarted(2000) && !process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

QString execLine(const QString &program, const QStringList &arguments)
{
    QString line = desktopExecArgument(program, true);
    for (const QString &argument : arguments)
        line += u' ' + desktopExecArgument(argument);
    return line;
}

QStringList splitArguments(const QString &arguments)
{
    const QString lines = splitCommandLine(arguments);
    return lines.isEmpty() ? QStringList() : lines.split(QStringLiteral("\r\n"));
}

} // namespace

QString xdgDataHome()
{
    const QString value = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

QString getSpecialFolder(int number)
{
    switch (number) {
    case 0:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 9:
        return xdgDataHome() + QStringLiteral("/applications");
    case 37:
        return QStringLiteral("/usr/bin");
    default:
        return QString();
    }
}

QString desktopStringValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1StringView("\\\\");
            break;
        case '\n':
            out += QLatin1StringView("\\n");
            break;
        case '\t':
            out += QLatin1StringView("\\t");
            break;
        case '\r':
            out += QLatin1StringView("\\r");
            break;
        default:
            out += c;
        }
    }
    if (out.startsWith(u' '))
        out.replace(0, 1, QLatin1StringView("\\s"));
    return out;
}

QString desktopExecArgument(const QString &argument, bool alwaysQuote)
{
    bool quote = alwaysQuote || argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || isExecReserved(c);
    QString word;
    word.reserve(argument.size() + 2);
    if (quote)
        word += u'"';
    for (const QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            word += u'\\';
        word += c;
        if (c == u'%')
            word += u'%';
    }
    if (quote)
        word += u'"';
    // The string rules apply before the quoting rules when the entry is read,
    // so they are applied last here. A leading blank cannot occur: the word
    // is never empty and a blank forces the quote.
    return desktopStringValue(word);
}

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QLatin1StringView("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString desktopEntryPath(const QString &shortcutPath)
{
    if (shortcutPath.endsWith(QLatin1StringView(".lnk"), Qt::CaseInsensitive))
        return shortcutPath.chopped(4) + QStringLiteral(".desktop");
    if (shortcutPath.endsWith(QLatin1StringView(".desktop"), Qt::CaseInsensitive))
        return shortcutPath;
    return shortcutPath + QStringLiteral(".desktop");
}

QString programIconName()
{
    return QStringLiteral("zettors");
}

qint64 createShortcut(const QString &shortcutPath, const QString &targetPath,
                      const QString &workingFolder, const QString &hotKey, qint16 windowStyle,
                      const QString &iconLocation, const QString &description,
                      const QString &arguments)
{
    // A desktop entry has no hot key and no window style.
    Q_UNUSED(hotKey);
    Q_UNUSED(windowStyle);
    const QString path = desktopEntryPath(shortcutPath);
    QString name = QFileInfo(path).completeBaseName();
    if (name.isEmpty())
        name = QFileInfo(targetPath).fileName();

    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Version=1.4\n"
                                   "Type=Application\n");
    entry += QStringLiteral("Name=") + desktopStringValue(name) + u'\n';
    entry += QStringLiteral("Exec=") + execLine(targetPath, splitArguments(arguments)) + u'\n';
    if (!workingFolder.isEmpty())
        entry += QStringLiteral("Path=") + desktopStringValue(workingFolder) + u'\n';
    entry += QStringLiteral("Icon=") +
             desktopStringValue(iconLocation.isEmpty() ? programIconName() : iconLocation) + u'\n';
    if (!description.isEmpty())
        entry += QStringLiteral("Comment=") + desktopStringValue(description) + u'\n';
    entry += QStringLiteral("Terminal=false\n");

    const qint64 result = writeExecutable(path, entry.toUtf8());
    if (result == 0)
        markTrusted(path);
    return result;
}

QString dolphinServiceMenuPath()
{
    return xdgDataHome() + QStringLiteral("/kio/servicemenus/zettors.desktop");
}

QString nautilusScriptPath()
{
    return xdgDataHome() + QStringLiteral("/nautilus/scripts/Zettors");
}

qint64 createSendToEntries(const QString &programFile)
{
    const QString serviceMenu = dolphinServiceMenuPath();
    const QString script = nautilusScriptPath();
    QDir().mkpath(QFileInfo(serviceMenu).path());
    QDir().mkpath(QFileInfo(script).path());

    const QString menu = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Service\n"
                                        "MimeType=all/all;\n"
                                        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                        "Actions=sendToZettors;\n"
                                        "\n"
                                        "[Desktop Action sendToZettors]\n"
                                        "Name=Zettors\n") +
                         QStringLiteral("Icon=") + programIconName() + u'\n' +
                         QStringLiteral("Exec=") + desktopExecArgument(programFile, true) +
                         QStringLiteral(" %F\n");
    if (const qint64 error = writeExecutable(serviceMenu, menu.toUtf8()))
        return error;

    const QString body = QStringLiteral("#!/bin/sh\n"
                                        "# Sends the selected files and folders to Zettors.\n"
                                        "exec ") +
                         shellQuoted(programFile) + QStringLiteral(" \"$@\"\n");
    return writeExecutable(script, body.toUtf8());
}

bool runShortcutStep(const ShortcutStep &step)
{
    const bool fixed =
        step.isFixed ? step.isFixed(step.programFolder) : isFixedDisk(step.programFolder);
    if (!fixed || readSettingNumber(Setting::Shortcut) == 1)
        return false;
    const QString folder = getSpecialFolder(9);
    QDir().mkpath(folder);
    const qint64 entry =
        createShortcut(folder + u'/' + step.programName + QStringLiteral(".lnk"), step.programFile,
                       step.programFolder, QString(), 1, QString(), QString(), QString());
    const qint64 sendTo = createSendToEntries(step.programFile);
    if (entry != 0 || sendTo != 0)
        return false; // tried again at the next start
    writeSetting(Setting::Shortcut, QStringLiteral("1"));
    return true;
}

QString namedDesktopFolder()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
    if (!tool.isEmpty()) {
        QProcess process;
        process.setProgram(tool);
        process.setArguments({QStringLiteral("DESKTOP")});
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        if (process.waitForFinished(3000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0) {
            const QString folder =
                QString::fromLocal8Bit(process.readAllStandardOutput()).section(u'\n', 0, 0);
            return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) : QString();
        }
        process.kill();
        process.waitForFinished(1000);
    }
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString usableDesktopFolder(const QString &named)
{
    if (named.isEmpty() || !QFileInfo(named).isDir())
        return QString();
    const QString canonical = QFileInfo(named).canonicalFilePath();
    if (canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return QString();
    return QDir::cleanPath(named);
}

qint64 createDesktopLink(const QString &desktopFolder, const QString &programFolder,
                         const QString &programName, const QString &programFile)
{
    return createShortcut(desktopFolder + u'/' + programName + QStringLiteral(".lnk"), programFile,
                          programFolder, QString(), 1, QString(), QString(),
                          QStringLiteral("/add"));
}

QString desktopLinkCreatedText()
{
    return L("Desktop shortcut created.", "桌面快捷方式创建成功。");
}

} // namespace zettors
