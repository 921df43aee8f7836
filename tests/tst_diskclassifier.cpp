/*
 * Checks whether paths are classified as lying on a fixed disk, using a made-up mount table and a
 * fake sysfs tree instead of the real machine. A path leads to the mount holding it, then to a
 * block device in the tree, and from there to the disk, bus or backing file underneath. The tree
 * is built once and shared, so tests that rewrite the loop device's backing file put the old
 * content back. Parsing and unescaping are tested separately on literal text.
 */
#include "startup/diskclassifier.h"

#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zettors;

namespace
{

// A small machine: a SATA disk, a USB stick, a card reader that reports its
// medium as removable, an SD card, an LVM volume on the SATA disk, an
// encrypted volume on the USB stick, a loop device backed by an image file on
// the SATA disk, and a compressed RAM disk.
const char *const mountInfo =
    "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "22 21 0:5 / /proc rw - proc proc rw\n"
    "23 21 0:30 / /run rw shared:5 - tmpfs tmpfs rw,size=100k\n"
    "30 21 8:17 / /media/My\\040Stick rw,nosuid master:7 - vfat /dev/sdb1 rw\n"
    "31 21 8:32 / /media/card rw - vfat /dev/sdc rw\n"
    "32 21 179:1 / /media/sd rw - exfat /dev/mmcblk0p1 rw\n"
    "33 21 254:0 / /srv rw - xfs /dev/mapper/vg-srv rw\n"
    "34 21 254:1 / /media/secret rw - ext4 /dev/mapper/luks-1 rw\n"
    "35 21 7:0 / /mnt/image rw - ext4 /dev/loop0 ro\n"
    "36 21 252:0 / /var/cache/zram rw - ext4 /dev/zram0 rw\n"
    "40 21 0:40 / /net/nfs rw - nfs4 server:/export rw\n"
    "41 21 0:41 / /net/smb rw - cifs //server/share rw\n"
    "42 21 0:42 / /net/ssh rw - fuse.sshfs user@host:/home rw\n"
    "43 21 0:43 / /net/odd rw - fuse.odd host:/data rw\n"
    "44 21 0:44 / /data rw - btrfs /dev/sda2 rw\n"
    "50 21 8:1 /images /srv/images rw - ext4 /dev/sda1 rw\n"
    "51 50 8:17 / /srv/images rw - vfat /dev/sdb1 rw\n"
    "52 21 0:45 / /media/gone rw - ext4 /dev/sdz9 rw\n";

} // namespace

class TestDiskClassifier : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The whole disks come first, then the links through which a
    // mount's device number or source name reaches them.
    void initTestCase()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_sys = m_env->path("sys");
        const QString sata =
            "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
        const QString usb = "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/"
                            "6:0:0:0/block/sdb";
        const QString reader =
            "devices/pci0000:00/0000:00:1c.0/ata3/host2/target2:0:0/2:0:0:0/block/sdc";
        const QString mmc = "devices/platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0";
        disk(sata, "0", {"sda1", "sda2"});
        // The stick reports removable as 0, so only the usb part of its device path gives it away.
        disk(usb, "0", {"sdb1"});
        // The reverse case: the path looks like an ordinary ATA disk and only the flag says
        // removable. It has no partitions because 8:32 is mounted as a whole.
        disk(reader, "1", {});
        // Neither the flag nor a USB bus marks this one; the mmc names in its path do.
        disk(mmc, "0", {"mmcblk0p1"});
        disk("devices/virtual/block/dm-0", "0", {});
        disk("devices/virtual/block/dm-1", "0", {});
        disk("devices/virtual/block/loop0", "0", {});
        disk("devices/virtual/block/zram0", "0", {});
        // This path falls under /srv/images, where the later mount is /dev/sdb1, so the image
        // counts as being on the USB stick.
        write("devices/virtual/block/loop0/loop/backing_file", "/srv/images/disk.img\n");
        // Links named major:minor, matching the third field of a mount line. Mounts numbered 0:x
        // have none.
        link("dev/block/8:1", sata + "/sda1");
        link("dev/block/8:17", usb + "/sdb1");
        link("dev/block/8:32", reader);
        link("dev/block/179:1", mmc + "/mmcblk0p1");
        link("dev/block/254:0", "devices/virtual/block/dm-0");
        link("dev/block/254:1", "devices/virtual/block/dm-1");
        link("dev/block/7:0", "devices/virtual/block/loop0");
        link("dev/block/252:0", "devices/virtual/block/zram0");
        // Links by device name, for mounts whose number leads nowhere: btrfs reports 0:44, but its
        // source /dev/sda2 can be found here.
        link("class/block/sda1", sata + "/sda1");
        link("class/block/sda2", sata + "/sda2");
        link("class/block/sdb1", usb + "/sdb1");
        // Mapped volumes have no hardware path of their own. The slaves entries decide: dm-0 rests
        // on the SATA disk, dm-1 on the stick.
        link("devices/virtual/block/dm-0/slaves/sda2", sata + "/sda2");
        link("devices/virtual/block/dm-1/slaves/sdb1", usb + "/sdb1");
    }
    void cleanupTestCase() { m_env.reset(); }

    void parsesMountInfo()
    {
        // The first line has two optional fields before the dash and the last has none, so type
        // and source must be located from the separator, not by a fixed column. The garbage and
        // empty lines are skipped, leaving two entries.
        const QList<MountEntry> mounts = DiskClassifier::parseMountInfo(QString::fromUtf8(
            "30 21 8:17 / /media/My\\040Stick rw,nosuid master:7 shared:9 - vfat /dev/sdb1 rw\n"
            "garbage line\n"
            "\n"
            "31 21 0:4 / /tmp/a\\134b\\011c rw - tmpfs none rw\n"));
        QCOMPARE(mounts.size(), 2);
        QCOMPARE(mounts.at(0).mountPoint, QString("/media/My Stick"));
        QCOMPARE(mounts.at(0).fsType, QString("vfat"));
        QCOMPARE(mounts.at(0).source, QString("/dev/sdb1"));
        QCOMPARE(mounts.at(0).major, 8);
        QCOMPARE(mounts.at(0).minor, 17);
        // Octal 134 is a backslash and 011 a tab, so the b and c that follow are plain letters.
        QCOMPARE(mounts.at(1).mountPoint, QString("/tmp/a\\b\tc"));
    }

    void unescape_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("space") << "/a\\040b"
                               << "/a b";
        QTest::newRow("backslash") << "/a\\134"
                                   << "/a\\";
        // Three escapes form one character, so the bytes have to be collected first and decoded as
        // UTF-8 together.
        QTest::newRow("utf-8 bytes") << "/\\344\\270\\255" << QString::fromUtf8("/中");
        // 9 is not an octal digit, so the text stays as it is, as does an escape with fewer than
        // three digits.
        QTest::newRow("not octal") << "/a\\09x"
                                   << "/a\\09x";
        QTest::newRow("cut short") << "/a\\04"
                                   << "/a\\04";
    }
    void unescape()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(DiskClassifier::unescapeField(field), expected);
    }

    void longestMountPointWins()
    {
        const DiskClassifier classifier(QString::fromUtf8(mountInfo), m_sys);
        // Turns a null result, meaning no mount holds the path, into an empty string so that it
        // can be compared.
        auto holder = [&](const char *path) {
            const MountEntry *mount = classifier.mountHolding(QString::fromUtf8(path));
            return mount ? mount->mountPoint : QString();
        };
        QCOMPARE(holder("/media/My Stick/notes"), QString("/media/My Stick"));
        // A mount point must match whole path components: "My Sticks" begins with "My Stick" but
        // is a different folder, so the root holds it. The same goes for /srvx and /srv.
        QCOMPARE(holder("/media/My Sticks/notes"), QString("/"));
        QCOMPARE(holder("/srv"), QString("/srv"));
        QCOMPARE(holder("/srvx/a"), QString("/"));
        // The later of two mounts on one point covers the earlier.
        const MountEntry *stacked = classifier.mountHolding("/srv/images/a");
        QVERIFY(stacked);
        QCOMPARE(stacked->source, QString("/dev/sdb1"));
    }

    void classifies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fixed");
        // No mount covers /home, so the root's 8:1 applies, which leads to sda1 and the fixed disk
        // sda.
        QTest::newRow("partition of a SATA disk") << "/home/user/zettors" << true;
        QTest::newRow("the root itself") << "/" << true;
        QTest::newRow("USB stick (by its bus)") << "/media/My Stick/zettors" << false;
        QTest::newRow("removable medium") << "/media/card/zettors" << false;
        QTest::newRow("memory card") << "/media/sd/zettors" << false;
        QTest::newRow("LVM on the SATA disk") << "/srv/zettors" << true;
        QTest::newRow("encrypted volume on the stick") << "/media/secret/zettors" << false;
        // Takes two lookups: /mnt/image is loop0, whose image under /srv/images lies on sdb1.
        QTest::newRow("loop backed by a file on the stick") << "/mnt/image/zettors" << false;
        // zram0 reports removable as 0 too, but has neither slaves nor a backing file that could
        // lead to a real disk.
        QTest::newRow("RAM disk") << "/var/cache/zram/zettors" << false;
        QTest::newRow("tmpfs") << "/run/zettors" << false;
        QTest::newRow("proc") << "/proc/1" << false;
        QTest::newRow("NFS") << "/net/nfs/zettors" << false;
        QTest::newRow("SMB") << "/net/smb/zettors" << false;
        QTest::newRow("sshfs") << "/net/ssh/zettors" << false;
        // The type is not a known network one, and the source names no local device, so it is not
        // taken for fixed.
        QTest::newRow("unknown fuse with a host source") << "/net/odd/zettors" << false;
        QTest::newRow("btrfs with an anonymous device") << "/data/zettors" << true;
        // Neither 0:45 nor sdz9 has an entry in the tree, and an unresolved device counts as not
        // fixed.
        QTest::newRow("device missing from sysfs") << "/media/gone/zettors" << false;
    }
    void classifies()
    {
        QFETCH(QString, path);
        QFETCH(bool, fixed);
        const DiskClassifier classifier(QString::fromUtf8(mountInfo), m_sys);
        QCOMPARE(classifier.isFixed(path), fixed);
    }

    void loopOnAFixedDisk()
    {
        // The same loop device, its image now on the SATA disk.
        write("devices/virtual/block/loop0/loop/backing_file", "/home/user/disk.img (deleted)\n");
        const DiskClassifier classifier(QString::fromUtf8(mountInfo), m_sys);
        // The suffix after the path must not get in the way: /home/user still resolves to the root
        // mount and so to sda.
        QVERIFY(classifier.isFixed("/mnt/image/zettors"));
        // Restores the shared tree for whatever test runs next.
        write("devices/virtual/block/loop0/loop/backing_file", "/srv/images/disk.img\n");
    }

    void loopWithoutBackingFile()
    {
        const DiskClassifier classifier("21 1 7:1 / / rw - ext4 /dev/loop1 rw\n",
                                        m_sys); // no loop1 in this sysfs
        QVERIFY(!classifier.isFixed("/a"));
    }

    void loopOntoItselfEnds()
    {
        // A backing file that lives on the loop device itself must not recurse forever.
        write("devices/virtual/block/loop0/loop/backing_file", "/mnt/image/disk.img\n");
        const DiskClassifier classifier(QString::fromUtf8(mountInfo), m_sys);
        // The lookup goes from /mnt/image to loop0 and back to /mnt/image, finding no disk, so the
        // answer is not fixed.
        QVERIFY(!classifier.isFixed("/mnt/image/zettors"));
        write("devices/virtual/block/loop0/loop/backing_file", "/srv/images/disk.img\n");
    }

    // Covers both halves of the lookup: first no mount is found, then a mount is found but its
    // device cannot be. Either way the answer is not fixed.
    void withoutMountTable()
    {
        const DiskClassifier classifier(QString(), m_sys);
        QVERIFY(!classifier.isFixed("/home/user"));
        const DiskClassifier noSysfs(QString::fromUtf8(mountInfo), m_env->path("missing-sys"));
        QVERIFY(!noSysfs.isFixed("/home/user"));
    }

private:
    // The removable file is written for the whole disk only, so a partition's answer has to come
    // from its parent directory. The partition file marks such a subdirectory.
    void disk(const QString &path, const char *removable, const QStringList &partitions)
    {
        QVERIFY(QDir().mkpath(m_sys + '/' + path));
        write(path + "/removable", QByteArray(removable) + '\n');
        for (const QString &partition : partitions)
            write(path + '/' + partition + "/partition", "1\n");
    }
    // Creates missing parent folders and replaces old content, which lets tests rewrite
    // backing_file. The file is closed on return, before a classifier reads it.
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_sys + '/' + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Both arguments are relative to m_sys. QFile::link takes the target first and the new link's
    // name second.
    void link(const QString &relative, const QString &target)
    {
        const QString path = m_sys + '/' + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::link(m_sys + '/' + target, path));
    }

    std::unique_ptr<test::TestEnvironment> m_env;
    // Root of the fake sysfs, handed to the classifiers in place of the real one.
    QString m_sys;
};

QTEST_GUILESS_MAIN(TestDiskClassifier)
#include "tst_diskclassifier.moc"
