#include "transfer/clsfolderscan.h"

#include <QCoreApplication>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace zettors
{

namespace
{

constexpr QChar kSeparator = u'/';

enum class EntryKind { Skip, Folder, FolderLink, File };

// What an entry is, without following a symbolic link for the decision to
// descend: a link to a folder is listed as a folder but never entered, so a
// link that points back up the tree cannot make a scan run forever.
EntryKind entryKind(int dirFd, const dirent *entry)
{
    unsigned char type = entry->d_type;
    struct stat info;
    if (type == DT_UNKNOWN) {
        if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Skip;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR)
        return EntryKind::Folder;
    if (type == DT_LNK && fstatat(dirFd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode))
        return EntryKind::FolderLink;
    return EntryKind::File;
}

// Lets the window repaint and handle input between entries. Nested event
// processing from inside a handler that itself runs during a yield is left
// to that handler's own loop.
void yieldToEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

clsFolderScan::clsFolderScan(QObject *parent) : QObject(parent) {}

void clsFolderScan::ScanFolder(const QString &path)
{
    if (m_scanning)
        return;
    m_scanning = true;
    m_root = path;
    if (!m_root.endsWith(kSeparator))
        m_root += kSeparator;
    m_folders = QStringList();
    m_files = QStringList();
    m_scanned = true;
    m_abort = false;
    m_folderCount = 0;
    m_fileCount = 0;
    scanDir(m_root);
    m_scanning = false;
}

// Only the leading root is removed: a folder deeper down may repeat the
// root's own path text ("/x/" inside "/x/y/x/z"), and that part belongs to
// the relative path.
QString clsFolderScan::relative(const QString &path) const
{
    return path.startsWith(m_root) ? path.mid(m_root.size()) : path;
}

void clsFolderScan::scanDir(QString path)
{
    if (!path.endsWith(kSeparator))
        path += kSeparator;
    DIR *dir = opendir(QFile::encodeName(path).constData());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        const QByteArray rawName(entry->d_name);
        const EntryKind kind = entryKind(dirFd, entry);
        if (kind == EntryKind::Skip)
            continue;
        const QString name = QFile::decodeName(rawName);
        if (kind == EntryKind::Folder || kind == EntryKind::FolderLink) {
            if (rawName == "." || rawName == "..")
                continue;
            const QString full = path + name;
            m_folders.append(m_fullPath ? full + kSeparator : relative(full));
            if (m_subFolders && kind == EntryKind::Folder)
                scanDir(full);
            ++m_folderCount;
            if (m_events)
                emit EntryFound(m_folderCount, m_fileCount, true, full, relative(full), name);
        } else {
            ++m_fileCount;
            m_files.append(path + name);
            if (m_events)
                emit EntryFound(m_folderCount, m_fileCount, false, path, relative(path), name);
        }
        yieldToEventLoop();
        if (m_abort)
            break;
    }
    closedir(dir);
}

} // namespace zettors
