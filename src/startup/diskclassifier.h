#pragma once

// Decides whether a path lies on a fixed local disk, from the mount table of
// the process and the kernel's block-device tree. Both sources can be given
// as text and a folder, so the rules can be checked without real hardware.

#include <QList>
#include <QString>

namespace zettors
{

struct MountEntry {
    QString mountPoint; // unescaped
    QString fsType;
    QString source; // unescaped
    int major = -1;
    int minor = -1;
};

class DiskClassifier final
{
public:
    // mountInfo: text in the form of /proc/self/mountinfo; sysfsRoot: a folder
    // laid out like /sys (only dev/block, class/block and devices are read).
    DiskClassifier(const QString &mountInfo, const QString &sysfsRoot);

    // Reads /proc/self/mountinfo, uses /sys, and also asks the kernel for the
    // file system type of the path itself.
    static DiskClassifier forThisSystem();

    // True only for a path on a local, non-removable disk. Network shares,
    // USB and memory-card devices, and anything that cannot be classified
    // are not fixed.
    bool isFixed(const QString &path) const;

    // The entry whose mount point is the longest prefix of the absolute path;
    // among equal mount points the later one, which covers the earlier.
    const MountEntry *mountHolding(const QString &absolutePath) const;

    const QList<MountEntry> &mounts() const { return m_mounts; }

    static QList<MountEntry> parseMountInfo(const QString &text);
    static QString unescapeField(const QString &field); // "\040" -> " ", any \ooo octal

private:
    bool isFixedPath(const QString &path, int depth) const;
    bool isFixedMount(const MountEntry &mount, int depth) const;
    bool isFixedDevice(const QString &deviceFolder, int depth) const;
    QString readSysfsLine(const QString &file) const;

    QList<MountEntry> m_mounts;
    QString m_sysfsRoot;          // as given
    QString m_canonicalSysfsRoot; // symlinks resolved, for relative device paths
    bool m_askFileSystem = false; // also ask statfs (only for the real system)
};

} // namespace zettors
