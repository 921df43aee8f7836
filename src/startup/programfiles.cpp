#include "startup/programfiles.h"

#include "startup/appstate.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace zettors
{

namespace
{

// $XDG_..._HOME, or the folder the base directory rules give when it is
// unset, empty or not absolute.
QString xdgFolder(const char *variable, const char *fallbackUnderHome)
{
    const QString value = QString::fromLocal8Bit(qgetenv(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + QLatin1String(fallbackUnderHome));
}

// System program folders are writable for root, yet a copy installed there
// must never fill them with settings and databases.
bool isSystemFolder(const QString &folder)
{
    for (const char *root : {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/snap"}) {
        const QLatin1String prefix(root);
        if (folder == prefix || folder.startsWith(prefix + u'/'))
            return true;
    }
    return false;
}

} // namespace

QString portableMarkerName()
{
    return QStringLiteral("portable");
}

bool isPortableFolder(const QString &executableFolder, const QString &programName)
{
    if (executableFolder.isEmpty() || isSystemFolder(QDir::cleanPath(executableFolder)))
        return false;
    // A writable folder alone is no sign: a build folder or ~/bin is writable
    // too, and a notebook there would vanish with the next clean.
    const QDir folder(executableFolder);
    const QFileInfo settings(folder.filePath(programName + QStringLiteral(".ini")));
    const QFileInfo marker(folder.filePath(portableMarkerName()));
    if (!settings.isFile() && !marker.isFile())
        return false;
    // access() also sees read-only mounts and access control lists.
    return ::access(QFile::encodeName(executableFolder).constData(), W_OK | X_OK) == 0;
}

ProgramFiles locateProgramFiles(const QString &executablePath)
{
    const QFileInfo executable(QDir::cleanPath(QFileInfo(executablePath).absoluteFilePath()));
    ProgramFiles files;
    files.programFile = executable.filePath();
    files.programName = executable.completeBaseName();
    if (files.programName.isEmpty())
        files.programName = executable.fileName(); // a name that is all extension, ".zettors"
    const QString executableFolder = executable.path();
    files.portable = isPortableFolder(executableFolder, files.programName);
    if (files.portable) {
        files.programFolder = executableFolder;
        files.settingsFile = executableFolder + u'/' + files.programName + QStringLiteral(".ini");
    } else {
        files.programFolder =
            xdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/zettors");
        files.settingsFile = xdgFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/zettors/") +
                             files.programName + QStringLiteral(".ini");
    }
    files.logFile = files.programFolder + u'/' + files.programName + QStringLiteral(".log");
    files.handOverFile = files.programFolder + QStringLiteral("/snippet.tmp");
    return files;
}

void setProgramFiles(const QString &executablePath)
{
    const ProgramFiles files = locateProgramFiles(executablePath);
    if (!files.portable) {
        QDir().mkpath(files.programFolder);
        QDir().mkpath(QFileInfo(files.settingsFile).path());
    }
    AppState &state = app();
    state.portable = files.portable;
    state.programFolder = files.programFolder;
    state.programName = files.programName;
    state.programFile = files.programFile;
    state.settingsFile = files.settingsFile;
    state.logFile = files.logFile;
    state.handOverFile = files.handOverFile;
}

} // namespace zettors
