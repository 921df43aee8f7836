/*
 * Writes desktop entries and file manager menu files that start the program, and reads them back
 * to find which program they name. The writers quote and escape through desktopExecArgument,
 * desktopStringValue and shellQuoted; launcherProgram undoes this, so a change to one side must be
 * matched on the other. Before an entry is replaced, belongsToAnotherCopy and isOrphaned use that
 * reading to tell a live entry of another copy from one whose program is gone. runShortcutStep
 * ties it together at start: the first successful run creates the entries and records that in a
 * setting, and later runs merely repoint orphaned ones.
 */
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

// Mode 0755: the owner may write, everyone may read and execute.
constexpr QFileDevice::Permissions kExecutableMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Characters that force quotes around an Exec argument. The percent sign is not among them because
// desktopExecArgument doubles it whether or not the word is quoted.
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
    // The folder is not created here. Callers that may face a missing one run mkpath first and can
    // ignore its result, since a failure shows up here as kErrPathNotFound.
    if (!QFileInfo(info.path()).isDir())
        return kErrPathNotFound;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return kErrFileAccess;
    // Nothing replaces the old file until commit renames the new one. After a short write commit
    // is not called, the temporary file is dropped and the old content stays.
    if (file.write(content) != content.size() || !file.commit())
        return kErrFileAccess;
    // Must follow commit, because before it the path still names the old file. If this fails, the
    // new content is already in place although an error is returned.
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
    // Bounds the time the caller is held up: 2 seconds to start, 3 to finish, and 1 more to
    // collect the killed process.
    if (process.waitForStarted(2000) && !process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

// The program is quoted in every case, arguments just when they need it: "/opt/my app/z" with /add
// gives "/opt/my app/z" /add.
QString execLine(const QString &program, const QStringList &arguments)
{
    QString line = desktopExecArgument(program, true);
    for (const QString &argument : arguments)
        line += u' ' + desktopExecArgument(argument);
    return line;
}

QStringList splitArguments(const QString &arguments)
{
    // The words come back joined by CR LF. Splitting an empty string would give a list with one
    // empty word, which would be written as an extra "" argument, hence the test.
    const QString lines = splitCommandLine(arguments);
    return lines.isEmpty() ? QStringList() : lines.split(QStringLiteral("\r\n"));
}

} // namespace

QString xdgDataHome()
{
    // A relative value is ignored like an unset one, as the XDG base directory rules ask;
    // otherwise the entries would land wherever the program happened to be started.
    const QString value = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

// Folders are chosen by number, and an unlisted number gives an empty string. runShortcutStep uses
// 9 for the user's application menu.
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

// Escapes a value so that it stays on its key's line; a raw line feed would end the line and turn
// the rest of the text into a line of its own.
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
    // Readers skip blanks after the equals sign, so a leading one must be written as \s. Replacing
    // the first is enough, since it shields those behind it: two blanks and "x" become "\s x".
    if (out.startsWith(u' '))
        out.replace(0, 1, QLatin1StringView("\\s"));
    return out;
}

// Builds one word of an Exec line in two layers, quoting first and string escaping second. The
// argument a$b is quoted to "a\$b" and then written as "a\\$b"; 50% needs no quotes and becomes
// 50%%.
QString desktopExecArgument(const QString &argument, bool alwaysQuote)
{
    // An empty argument must appear as "" or it would vanish from the command line.
    bool quote = alwaysQuote || argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || isExecReserved(c);
    QString word;
    word.reserve(argument.size() + 2);
    if (quote)
        word += u'"';
    for (const QChar c : argument) {
        // Within double quotes these four characters need a backslash; the other reserved ones are
        // covered by the quotes themselves.
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            word += u'\\';
        word += c;
        // A single percent sign would start a field code such as %F. For the same reason a real
        // field code must be added outside this function, as createSendToEntries does.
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
    // A single-quoted shell string cannot contain a single quote, so the string is closed, an
    // escaped quote added and the string reopened: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QLatin1StringView("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString desktopEntryPath(const QString &shortcutPath)
{
    // Callers may pass the ".lnk" form: "Zettors.LNK" becomes "Zettors.desktop", while a name with
    // another ending, such as "a.b", becomes "a.b.desktop".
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

// Returns 0 or the error from writeExecutable. The folder must already exist, and an existing
// entry at the path is replaced without asking whose it is, so callers check belongsToAnotherCopy
// or isOrphaned where that matters.
qint64 createShortcut(const QString &shortcutPath, const QString &targetPath,
                      const QString &workingFolder, const QString &hotKey, qint16 windowStyle,
                      const QString &iconLocation, const QString &description,
                      const QString &arguments)
{
    // A desktop entry has no hot key and no window style.
    Q_UNUSED(hotKey);
    Q_UNUSED(windowStyle);
    const QString path = desktopEntryPath(shortcutPath);
    // Drops the last suffix alone, so "v1.2.desktop" is shown as "v1.2". The name is empty when
    // the path ends in "/.desktop", and the target's file name then serves.
    QString name = QFileInfo(path).completeBaseName();
    if (name.isEmpty())
        name = QFileInfo(targetPath).fileName();

    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Version=1.4\n"
                                   "Type=Application\n");
    entry += QStringLiteral("Name=") + desktopStringValue(name) + u'\n';
    // Unlike the other values this one is not passed through desktopStringValue, since each word
    // already went through it; a second pass would double the backslashes again.
    entry += QStringLiteral("Exec=") + execLine(targetPath, splitArguments(arguments)) + u'\n';
    if (!workingFolder.isEmpty())
        entry += QStringLiteral("Path=") + desktopStringValue(workingFolder) + u'\n';
    entry += QStringLiteral("Icon=") +
             desktopStringValue(iconLocation.isEmpty() ? programIconName() : iconLocation) + u'\n';
    if (!description.isEmpty())
        entry += QStringLiteral("Comment=") + desktopStringValue(description) + u'\n';
    entry += QStringLiteral("Terminal=false\n");

    const qint64 result = writeExecutable(path, entry.toUtf8());
    // Marking comes after the write because it needs the file to exist. Its outcome does not
    // affect the result.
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

namespace
{

// A desktop entry's string value read back: \s, \n, \t, \r and \\.
QString unescapeStringValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value.at(i) != u'\\' || i + 1 == value.size()) {
            out += value.at(i);
            continue;
        }
        // Taking both characters in one step keeps pairs apart: two backslashes followed by n read
        // as a backslash and an n, not as a line feed.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        // Covers the doubled backslash, and an unknown escape simply loses its backslash.
        default:
            out += next;
        }
    }
    return out;
}

// The first word of an Exec value, with the quoting rules of freedesktop.org
// desktop entries and "%%" read as "%".
QString firstExecWord(const QString &exec)
{
    // Undoes the quoting layer of desktopExecArgument, so the value must have been through
    // unescapeStringValue first. From "/opt/a\$b" /add it returns /opt/a$b.
    QString word;
    qsizetype i = 0;
    if (exec.startsWith(u'"')) {
        for (i = 1; i < exec.size() && exec.at(i) != u'"'; ++i) {
            // Stepping over the backslash takes the next character literally, so an escaped quote
            // does not end the word.
            if (exec.at(i) == u'\\' && i + 1 < exec.size())
                ++i;
            word += exec.at(i);
        }
    } else {
        for (; i < exec.size() && exec.at(i) != u' '; ++i)
            word += exec.at(i);
    }
    return word.replace(QLatin1StringView("%%"), QLatin1StringView("%"));
}

// The first word of a shell command in the form shellQuoted writes.
QString firstShellWord(const QString &command)
{
    QString word;
    // Quoted and escaped pieces are joined until a blank outside quotes: '/opt/it'\''s' "$@" gives
    // /opt/it's.
    for (qsizetype i = 0; i < command.size() && command.at(i) != u' '; ++i) {
        const QChar c = command.at(i);
        if (c == u'\'') {
            // Blanks inside the quotes are consumed here and do not end the word. The index stops
            // on the closing quote, which the outer loop then steps past.
            while (++i < command.size() && command.at(i) != u'\'')
                word += command.at(i);
        } else if (c == u'\\' && i + 1 < command.size()) {
            word += command.at(++i);
        } else {
            word += c;
        }
    }
    return word;
}

} // namespace

// Reads both kinds of file written here: "Exec=" lines of desktop entries and the "exec " line of
// the shell script. The first match within the first 64 KB decides. An unreadable file and one
// without such a line both give an empty string, which callers take as "names no program".
QString launcherProgram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(u'\n');
    for (const QString &line : lines) {
        // Just the desktop entry has the extra string escaping to undo; the script line carries
        // shell quoting alone.
        if (line.startsWith(QLatin1StringView("Exec=")))
            return firstExecWord(unescapeStringValue(line.mid(5).trimmed()));
        if (line.startsWith(QLatin1StringView("exec ")))
            return firstShellWord(line.mid(5).trimmed());
    }
    return QString();
}

// True when the entry names a different program that still exists. A missing entry, one of this
// program and an orphaned one all give false, so they may be written. Paths are compared as
// cleaned text, without following symbolic links.
bool belongsToAnotherCopy(const QString &path, const QString &programFile)
{
    const QString program = launcherProgram(path);
    if (program.isEmpty() || QDir::cleanPath(program) == QDir::cleanPath(programFile))
        return false;
    // A bare name (the package's "zettors") is looked up as the desktop would.
    const QString found = QDir::isAbsolutePath(program)
                              ? program
                              : QStandardPaths::findExecutable(program);
    return !found.isEmpty() && QFileInfo(found).isFile();
}

// Writes the Dolphin menu first and the Nautilus script second; an error in the first returns
// before the script is touched. An entry left to another copy counts as success.
qint64 createSendToEntries(const QString &programFile)
{
    const QString serviceMenu = dolphinServiceMenuPath();
    const QString script = nautilusScriptPath();
    QDir().mkpath(QFileInfo(serviceMenu).path());
    QDir().mkpath(QFileInfo(script).path());

    // The Exec value ends in a bare %F, which the file manager replaces with the selected files as
    // separate arguments. Passed through desktopExecArgument it would become %%F, a literal text.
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
    if (!belongsToAnotherCopy(serviceMenu, programFile)) {
        if (const qint64 error = writeExecutable(serviceMenu, menu.toUtf8()))
            return error;
    }

    // The quoted "$@" keeps a file name with blanks as one argument. The word exec must stay at
    // the start of its line, where launcherProgram looks for it.
    const QString body = QStringLiteral("#!/bin/sh\n"
                                        "# Sends the selected files and folders to Zettors.\n"
                                        "exec ") +
                         shellQuoted(programFile) + QStringLiteral(" \"$@\"\n");
    if (belongsToAnotherCopy(script, programFile))
        return 0;
    return writeExecutable(script, body.toUtf8());
}

namespace
{

// An entry that exists, names a program, and that program is gone.
bool isOrphaned(const QString &path)
{
    // An entry that does not exist is not orphaned, so a deleted menu entry is not brought back by
    // repointOrphanedEntries.
    if (!QFileInfo(path).isFile())
        return false;
    const QString program = launcherProgram(path);
    if (program.isEmpty())
        return false;
    const QString found =
        QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    return found.isEmpty() || !QFileInfo(found).isFile();
}

} // namespace

// Returns how many repairs succeeded, at most 2: the file manager entries count as one, the menu
// entry as the other.
int repointOrphanedEntries(const QString &programFile, const QString &menuEntry)
{
    int rewritten = 0;
    // One orphan is enough to run createSendToEntries for both files, so an absent partner is
    // created along with it.
    if (isOrphaned(dolphinServiceMenuPath()) || isOrphaned(nautilusScriptPath())) {
        // createSendToEntries leaves a live entry of another copy alone.
        if (createSendToEntries(programFile) == 0)
            rewritten += 1;
    }
    if (!menuEntry.isEmpty() && isOrphaned(menuEntry)) {
        const QString folder = QFileInfo(programFile).path();
        if (createShortcut(menuEntry, programFile, folder, QString(), 1, QString(), QString(),
                           QString()) == 0)
            rewritten += 1;
    }
    return rewritten;
}

// Returns true just for the run that creates the entries and records it; a repoint, a failure and
// an unsuitable disk all return false.
bool runShortcutStep(const ShortcutStep &step)
{
    // The step's own isFixed takes the place of isFixedDisk when given. A folder that fails the
    // test gets no entries, and orphaned ones are not repointed to it either.
    const bool fixed =
        step.isFixed ? step.isFixed(step.programFolder) : isFixedDisk(step.programFolder);
    if (!fixed)
        return false;
    const QString folder = getSpecialFolder(9);
    const QString menuEntry =
        desktopEntryPath(folder + u'/' + step.programName + QStringLiteral(".lnk"));
    // The setting is stored after a full success, so from then on entries the user has deleted are
    // not created anew at each start.
    if (readSettingNumber(Setting::Shortcut) == 1) {
        repointOrphanedEntries(step.programFile, step.menuEntry ? menuEntry : QString());
        return false;
    }
    // Stays 0 when the menu entry is not wanted or belongs to another copy, so that skipping it
    // does not keep the setting from being stored.
    qint64 entry = 0;
    if (step.menuEntry && !belongsToAnotherCopy(menuEntry, step.programFile)) {
        QDir().mkpath(folder);
        entry = createShortcut(menuEntry, step.programFile, step.programFolder, QString(), 1,
                               QString(), QString(), QString());
    }
    // Runs even if the menu entry failed, so one problem does not hold back the other. Repeating
    // it at the next start does no harm, since the files are replaced whole.
    const qint64 sendTo = createSendToEntries(step.programFile);
    if (entry != 0 || sendTo != 0)
        return false; // tried again at the next start
    writeSetting(Setting::Shortcut, QStringLiteral("1"));
    return true;
}

// Asks xdg-user-dir and falls back to Qt's answer when the tool is missing, fails or takes over 3
// seconds. An answer that is not an absolute path gives an empty string without the fallback.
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
            // Keeps the text before the first line feed, which drops the line end the tool prints.
            const QString folder =
                QString::fromLocal8Bit(process.readAllStandardOutput()).section(u'\n', 0, 0);
            return QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) : QString();
        }
        process.kill();
        process.waitForFinished(1000);
    }
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Returns an empty string when there is no desktop to put a link on; callers must not pass that on
// to createDesktopLink, which would then build a path in the root directory.
QString usableDesktopFolder(const QString &named)
{
    if (named.isEmpty() || !QFileInfo(named).isDir())
        return QString();
    const QString canonical = QFileInfo(named).canonicalFilePath();
    // The home directory is refused because user directory settings name it for a folder that is
    // switched off. Canonical paths are compared so that a symbolic link to it is recognised too,
    // while the returned path keeps its links.
    if (canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return QString();
    return QDir::cleanPath(named);
}

// Expects an existing folder, since createShortcut makes none. The entry's command is the quoted
// program followed by /add, and an older link of the same name is replaced.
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
