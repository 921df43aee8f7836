// Compaction of a database file. The engine writes a compacted copy into the
// program folder; the copy is flushed to disk and then renamed over the file,
// so at every moment the file on disk is either the old database or the
// complete new one. While this runs a second connection holds the write lock,
// so no commit can land in the old file after it was copied.

#include "store/maintenance.h"

#include "startup/serverconnstring.h"

#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "store/engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zettors
{

QString kilobytesText(qint64 bytes)
{
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(double(bytes) / 1024.0, 'f', 2);
}

QString compactSuccessText(const QString &path, qint64 before, qint64 after)
{
    return QString(L("Database file%scompacted:", "数据库文件整理%s:"))
               .replace(QStringLiteral("%s"), L(" ", "完毕")) +
           QStringLiteral("\r\n") + path + QStringLiteral("\r\n") + kilobytesText(before) +
           QStringLiteral("KB -> ") + kilobytesText(after) + QStringLiteral("KB.");
}

QString compactFailureText(const QString &path, const QString &description)
{
    return QString(L("Database file%scompacted:", "数据库文件整理%s:"))
               .replace(QStringLiteral("%s"), L(" not ", "失败")) +
           QStringLiteral("\r\n") + path + QStringLiteral("\r\n") + description;
}

namespace
{

QString systemError(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

bool syncPath(const QString &path, int flags, QString &why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        why = systemError(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        why = systemError(errno);
    ::close(fd);
    return synced;
}

QString compactedSibling(const QString &path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
           QStringLiteral(".compacted");
}

QString compactionTemp(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("temp.cdb"));
}

bool syncFolderOf(const QString &path)
{
    QString ignored;
    // Some file systems refuse fsync on a folder; the rename itself is done.
    return syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY, ignored);
}

// Puts the finished copy in the file's place with one rename. When the program
// folder lies on another file system, the copy is first copied beside the file
// and flushed there, and that sibling is renamed instead.
bool replaceWith(const QString &compacted, const QString &path, QString &why)
{
    const QByteArray from = QFile::encodeName(compacted);
    const QByteArray to = QFile::encodeName(path);
    if (std::rename(from.constData(), to.constData()) == 0) {
        syncFolderOf(path);
        return true;
    }
    if (errno != EXDEV) {
        why = systemError(errno);
        return false;
    }
    const QString sibling = compactedSibling(path);
    QFile::remove(sibling);
    QFile source(compacted);
    if (!source.copy(sibling)) {
        why = source.errorString();
        QFile::remove(sibling);
        return false;
    }
    if (!syncPath(sibling, O_RDWR, why) ||
        std::rename(QFile::encodeName(sibling).constData(), to.constData()) != 0) {
        if (why.isEmpty())
            why = systemError(errno);
        QFile::remove(sibling);
        return false;
    }
    syncFolderOf(path);
    QFile::remove(compacted);
    return true;
}

bool compactFile(const QString &path, const QString &temp, CompactResult &result, QString &why)
{
    if (!QFileInfo(path).isFile()) {
        why = systemError(ENOENT);
        return false;
    }
    // A read-only file is made an ordinary writable one first, as the tool
    // always did; the copy then takes the file's permissions.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner |
                                    QFileDevice::WriteOwner);
    const QFileDevice::Permissions permissions = QFile::permissions(path);

    QFile stale(temp);
    if (QFileInfo::exists(temp) && !stale.remove()) {
        why = QStringLiteral("%1: %2").arg(temp, stale.errorString());
        return false;
    }

    // The adapter judges the file before the engine touches it, so a foreign
    // file is refused with a description of what it is.
    const QString connString = QStringLiteral("Data Source=") + path;
    Connection guard(connString);
    if (!guard.isOpen() || !guard.begin()) {
        why = guard.error().description;
        return false;
    }
    {
        Connection source(connString);
        if (!source.isOpen() || !source.exec(QStringLiteral("VACUUM INTO ?"), {temp})) {
            why = source.error().description;
            QFile::remove(temp);
            return false;
        }
    }
    if (!syncPath(temp, O_RDWR, why)) {
        QFile::remove(temp);
        return false;
    }
    QFile::setPermissions(temp, permissions);
    result.after = QFileInfo(temp).size();
    if (!replaceWith(temp, path, why)) {
        QFile::remove(temp);
        return false;
    }
    guard.rollback();
    return true;
}

} // namespace

CompactResult compactDb(const QString &path)
{
    CompactResult result;
    result.before = QFileInfo(path).size();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return result;
    const QString ext = path.mid(dot + 1).toLower();
    if (ext != QLatin1String("mdb") && ext != QLatin1String("accdb"))
        return result;

    result.attempted = true;
    const QString temp = compactionTemp(app().programFolder);
    QString why;
    result.ok = compactFile(path, temp, result, why);
    result.message = result.ok ? compactSuccessText(path, result.before, result.after)
                               : compactFailureText(path, why);
    return result;
}

CompactResult compactData(const QString &connString, const QString &path)
{
    if (isServerConnString(connString))
        return {};
    return compactDb(path);
}

void removeCompactionLeftovers(const QString &programFolder, const QString &databasePath)
{
    // Only regular files: a folder or a link of that name is not ours.
    for (const QString &leftover :
         {compactionTemp(programFolder),
          databasePath.isEmpty() ? QString() : compactedSibling(databasePath)}) {
        const QFileInfo info(leftover);
        if (!leftover.isEmpty() && info.isFile() && !info.isSymLink())
            QFile::remove(leftover);
    }
}

} // namespace zettors
