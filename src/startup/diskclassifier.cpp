/*
 * Classifies a path by resolving it, finding the mount that holds it and following that mount's
 * block device through sysfs to the hardware below. Control runs from isFixedPath to isFixedMount
 * to isFixedDevice. A loop device leads back to isFixedPath through its backing file, and a
 * stacked device calls isFixedDevice for its members, with one depth count carried through both. A
 * missing mount entry, device or backing file gives false, so true needs an unbroken chain. The
 * mount table is parsed once, at construction.
 */
#include "startup/diskclassifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/vfs.h>

namespace zettors
{

namespace
{

// Loops backed by files on loops, or device stacks, never go deeper than this
// on a sane system; the limit only guards against cycles.
constexpr int maxDepth = 8;

bool isNetworkType(const QString &type)
{
    static const QStringList exact = {
        QStringLiteral("cifs"),       QStringLiteral("smb3"),
        QStringLiteral("smbfs"),      QStringLiteral("9p"),
        QStringLiteral("ceph"),       QStringLiteral("afs"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("davfs"),      QStringLiteral("fuse.rclone")};
    // The prefix covers nfs4 as well as nfs. The listed names must match whole, so another fuse
    // type goes on to be judged by its source and device.
    return type.startsWith(QLatin1String("nfs")) || exact.contains(type);
}

// "//host/share" (SMB) or "host:/path" (NFS and sshfs style).
bool isNetworkSource(const QString &source)
{
    if (source.startsWith(QLatin1String("//")))
        return true;
    // A colon counts only before the first slash: "host:/path" has them at 4 and 5 and is a
    // network source, while a device path starts with its slash and is not.
    const qsizetype colon = source.indexOf(u':');
    if (colon <= 0)
        return false;
    const qsizetype slash = source.indexOf(u'/');
    return slash < 0 || colon < slash;
}

bool isNetworkMagic(long magic)
{
    // The mask keeps the low 32 bits, so a magic with its top bit set, such as 0xFF534D42, still
    // matches where long is signed and was sign-extended.
    switch (static_cast<unsigned long>(magic) & 0xFFFFFFFFul) {
    case 0x6969ul:     // NFS
    case 0x517Bul:     // SMB
    case 0xFF534D42ul: // CIFS
    case 0xFE534D42ul: // SMB2
    case 0x01021997ul: // 9P
    case 0x00C36400ul: // Ceph
    case 0x5346414Ful: // AFS
    case 0x6B414653ul: // kAFS
        return true;
    default:
        return false;
    }
}

bool isUnder(const QString &path, const QString &mountPoint)
{
    // The root already ends in the slash that the general test looks for after the mount point.
    if (mountPoint == u'/')
        return path.startsWith(u'/');
    // "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab". With equality tested first, a path that starts
    // with the mount point is longer than it, so the index is in range.
    return path == mountPoint ||
           (path.startsWith(mountPoint) && path.at(mountPoint.size()) == u'/');
}

// The path made absolute with its existing part's symlinks resolved, so that
// it can be matched against mount points. A path that does not exist yet is
// judged by the nearest folder above it that does.
QString resolvedPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString probe = absolute;
    QString rest;
    // canonicalFilePath is empty for a missing path, so each turn moves the last name from probe
    // to the front of rest. With only /data existing, as a link to /mnt/d, "/data/new/a.db" leaves
    // "new/a.db" in rest and gives "/mnt/d/new/a.db".
    for (;;) {
        const QString canonical = QFileInfo(probe).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        if (probe == u'/' || probe.isEmpty())
            break;
        const QFileInfo info(probe);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + u'/' + rest;
        probe = info.path();
    }
    return absolute;
}

// The kernel's own word on the file system, for a path whose mount table
// entry might not tell (a share mounted by an unknown helper).
bool isOnNetworkFileSystem(const QString &absolutePath)
{
    QString probe = absolutePath;
    while (!probe.isEmpty()) {
        struct statfs info {
        };
        // statfs fails on a path that does not exist yet, so the nearest ancestor that answers
        // decides. When none does, the false below leaves the decision to the mount table.
        if (statfs(QFile::encodeName(probe).constData(), &info) == 0)
            return isNetworkMagic(static_cast<long>(info.f_type));
        if (probe == u'/')
            break;
        probe = QFileInfo(probe).path();
    }
    return false;
}

} // namespace

// The canonical root is empty when the sysfs folder does not exist; isFixedDevice then rejects
// every device.
DiskClassifier::DiskClassifier(const QString &mountInfo, const QString &sysfsRoot)
    : m_mounts(parseMountInfo(mountInfo)), m_sysfsRoot(sysfsRoot),
      m_canonicalSysfsRoot(QFileInfo(sysfsRoot).canonicalFilePath())
{
}

DiskClassifier DiskClassifier::forThisSystem()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    // If the mount table could not be read, text is empty, no mount is found and isFixed gives
    // false for every path.
    DiskClassifier classifier(text, QStringLiteral("/sys"));
    classifier.m_askFileSystem = true;
    return classifier;
}

QString DiskClassifier::unescapeField(const QString &field)
{
    QString result;
    result.reserve(field.size());
    QByteArray bytes; // escapes stand for bytes; runs of them may form UTF-8
    auto flush = [&] {
        if (!bytes.isEmpty()) {
            result += QString::fromUtf8(bytes);
            bytes.clear();
        }
    };
    auto isOctal = [](QChar d) { return d >= u'0' && d <= u'7'; };
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == u'\\' && i + 3 < field.size() && isOctal(field.at(i + 1)) &&
            isOctal(field.at(i + 2)) && isOctal(field.at(i + 3))) {
            // Three octal digits make one byte: "\040" is 4 * 8 = 32, a space. "\400" would be
            // 256, which fits no byte, so it stays as literal text.
            const int code = field.mid(i + 1, 3).toInt(nullptr, 8);
            if (code < 256) {
                bytes += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        // Pending bytes are decoded before an ordinary character is added, which keeps the order
        // and lets neighbours such as "\303\244" form one UTF-8 character.
        flush();
        result += c;
    }
    flush();
    return result;
}

QList<MountEntry> DiskClassifier::parseMountInfo(const QString &text)
{
    // id parent major:minor root mount-point options [optional...] - type source super-options
    QList<MountEntry> mounts;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 7)
            continue;
        // The number of optional fields varies, so the type and source can only be found relative
        // to the "-", which comes after the six fixed fields.
        const qsizetype separator = fields.indexOf(QStringLiteral("-"), 6);
        if (separator < 0 || separator + 1 >= fields.size())
            continue;
        MountEntry entry;
        const QStringList device = fields.at(2).split(u':');
        // A device number that does not parse leaves major at -1, and isFixedMount then goes by
        // the source instead.
        if (device.size() == 2) {
            bool okMajor = false;
            bool okMinor = false;
            const int major = device.at(0).toInt(&okMajor);
            const int minor = device.at(1).toInt(&okMinor);
            if (okMajor && okMinor) {
                entry.major = major;
                entry.minor = minor;
            }
        }
        entry.mountPoint = unescapeField(fields.at(4));
        entry.fsType = fields.at(separator + 1);
        if (separator + 2 < fields.size())
            entry.source = unescapeField(fields.at(separator + 2));
        if (!entry.mountPoint.startsWith(u'/'))
            continue;
        mounts.append(entry);
    }
    return mounts;
}

// The result points into m_mounts, so it must not outlive this object. It is null when no mount
// point holds the path.
const MountEntry *DiskClassifier::mountHolding(const QString &absolutePath) const
{
    const MountEntry *best = nullptr;
    for (const MountEntry &mount : m_mounts) {
        if (!isUnder(absolutePath, mount.mountPoint))
            continue;
        if (!best || mount.mountPoint.size() >= best->mountPoint.size())
            best = &mount;
    }
    return best;
}

bool DiskClassifier::isFixed(const QString &path) const
{
    if (path.isEmpty())
        return false;
    return isFixedPath(path, 0);
}

bool DiskClassifier::isFixedPath(const QString &path, int depth) const
{
    if (depth > maxDepth)
        return false;
    const QString resolved = resolvedPath(path);
    // The kernel's answer comes first, so a network file system is refused even if its mount entry
    // looks local.
    if (m_askFileSystem && isOnNetworkFileSystem(resolved))
        return false;
    const MountEntry *mount = mountHolding(resolved);
    return mount && isFixedMount(*mount, depth);
}

bool DiskClassifier::isFixedMount(const MountEntry &mount, int depth) const
{
    if (isNetworkType(mount.fsType) || isNetworkSource(mount.source))
        return false;
    // Major 0 is an anonymous device and -1 an unparsed one; neither leads to a block device in
    // sysfs.
    if (mount.major > 0)
        return isFixedDevice(
            m_sysfsRoot + QStringLiteral("/dev/block/%1:%2").arg(mount.major).arg(mount.minor),
            depth);
    // File systems such as btrfs report an anonymous device number; their
    // source still names the block device.
    if (mount.source.startsWith(QLatin1String("/dev/"))) {
        // Names such as those in /dev/mapper are usually links; class/block lists the device under
        // the name of the link's target, such as dm-0.
        QString device = QFileInfo(mount.source).canonicalFilePath();
        if (device.isEmpty())
            device = mount.source;
        return isFixedDevice(
            m_sysfsRoot + QStringLiteral("/class/block/") + QFileInfo(device).fileName(), depth);
    }
    return false; // tmpfs, overlay and the like: nothing to classify
}

QString DiskClassifier::readSysfsLine(const QString &file) const
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

bool DiskClassifier::isFixedDevice(const QString &deviceFolder, int depth) const
{
    if (depth > maxDepth || m_canonicalSysfsRoot.isEmpty())
        return false;
    // The entries in dev/block and class/block are links into the devices tree, and the tests
    // below need the real location. The added slash keeps a sibling such as "/sys2" from passing
    // as "/sys".
    QString device = QFileInfo(deviceFolder).canonicalFilePath();
    if (device.isEmpty() || !device.startsWith(m_canonicalSysfsRoot + u'/'))
        return false;
    // A partition's folder lies inside its disk's folder, so ".../sda/sda1" becomes ".../sda",
    // where the entries read below belong to the whole disk.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).path();
    const QString name = QFileInfo(device).fileName();

    if (name.startsWith(QLatin1String("loop"))) {
        // The kernel appends " (deleted)", ten characters, once the backing file is unlinked.
        // Without that suffix, resolvedPath can still judge the path by its nearest existing
        // folder.
        QString backing = readSysfsLine(device + QStringLiteral("/loop/backing_file"));
        if (backing.endsWith(QLatin1String(" (deleted)")))
            backing.chop(10);
        return !backing.isEmpty() && isFixedPath(backing, depth + 1);
    }

    // Device-mapper and software RAID: fixed only when every disk below is.
    const QStringList slaves =
        QDir(device + QStringLiteral("/slaves")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Stacked devices must be settled here, because they live under /devices/virtual/ themselves
    // and the last test would refuse them.
    if (!slaves.isEmpty()) {
        for (const QString &slave : slaves) {
            if (!isFixedDevice(m_sysfsRoot + QStringLiteral("/class/block/") + slave, depth + 1))
                return false;
        }
        return true;
    }

    // A missing removable file reads as empty text and does not count as removable.
    if (readSysfsLine(device + QStringLiteral("/removable")) == u'1')
        return false;
    // USB hard disks commonly report removable as 0, so the bus is looked for in the device path
    // too. Cutting off the root first keeps a folder name in the root's own path from matching.
    const QString relative = device.mid(m_canonicalSysfsRoot.size());
    for (const char *bus : {"/usb", "/mmc_host/", "/firewire", "/memstick"}) {
        if (relative.contains(QLatin1String(bus)))
            return false;
    }
    // Virtual devices left over here (zram, nbd, ram disks) are not disks.
    if (!relative.startsWith(QLatin1String("/devices/")) ||
        relative.startsWith(QLatin1String("/devices/virtual/")))
        return false;
    return true;
}

} // namespace zettors
