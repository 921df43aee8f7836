/*
 * Finds a folder that only the current user can enter and can publish it in the environment.
 * Either candidate must pass isPrivateFolder before its path is returned.
 */
#include "startup/runtimefolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace zettors
{

bool isPrivateFolder(const QString &folder)
{
    struct stat info {
    };
    // lstat examines a symbolic link itself, so a link to a folder fails S_ISDIR.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString privateRuntimeFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    const QString fallback =
        QDir::tempPath() + QStringLiteral("/zettors-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    // The result of mkdir is not needed: the folder may already exist, and this check decides.
    return isPrivateFolder(fallback) ? fallback : QString();
}

void settleRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString folder = privateRuntimeFolder();
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

} // namespace zettors
