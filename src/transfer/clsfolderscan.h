#pragma once

// Walks a folder tree and collects the paths of the folders and files in it,
// depth first, yielding to the event loop after every entry so the window
// stays responsive and Abort() can take effect while a long scan runs.

#include <QObject>
#include <QString>
#include <QStringList>

namespace zettors
{

class clsFolderScan final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Events READ Events WRITE setEvents)
    Q_PROPERTY(bool SubFolders READ SubFolders WRITE setSubFolders)
    Q_PROPERTY(bool FullPath READ FullPath WRITE setFullPath)

public:
    explicit clsFolderScan(QObject *parent = nullptr);

    // Folders found, in discovery order: with FullPath the full path and a
    // trailing separator, without it the path below the root, no trailing
    // separator.
    const QStringList &Folders() const { return m_folders; }
    // Files found, in discovery order, always as full paths.
    const QStringList &Files() const { return m_files; }
    qint32 FolderCount() const { return m_folderCount; }
    qint32 FileCount() const { return m_fileCount; }
    // False until the first ScanFolder(): the collections do not exist yet.
    bool hasScanned() const { return m_scanned; }
    // True while ScanFolder() runs (including during its yields).
    bool isScanning() const { return m_scanning; }

    bool Events() const { return m_events; }
    void setEvents(bool on) { m_events = on; }
    bool SubFolders() const { return m_subFolders; }
    void setSubFolders(bool on) { m_subFolders = on; }
    bool FullPath() const { return m_fullPath; }
    void setFullPath(bool on) { m_fullPath = on; }

    // Scans the tree under `path` afresh. A call made while this object is
    // already scanning (from a handler run during a yield) does nothing.
    Q_INVOKABLE void ScanFolder(const QString &path);

public slots:
    // Stops the running scan after the entry it is working on, at every level.
    void Abort() { m_abort = true; }

signals:
    // Raised (with Events set) once per folder and once per file. For a
    // folder `path` is its full path without a trailing separator; for a file
    // the full path of its folder with the separator. `relativePath` is the
    // same path with the root removed.
    void EntryFound(qint32 folderCount, qint32 fileCount, bool isFolder, const QString &path,
                    const QString &relativePath, const QString &name);

private:
    void scanDir(QString path);
    QString relative(const QString &path) const;

    QStringList m_folders;
    QStringList m_files;
    qint32 m_folderCount = 0;
    qint32 m_fileCount = 0;
    bool m_events = false;
    bool m_subFolders = true;
    bool m_fullPath = false;
    bool m_abort = false;
    bool m_scanned = false;
    bool m_scanning = false;
    QString m_root;
};

} // namespace zettors
