// The compound file reader over files laid out as the format describes, and
// over the same files damaged one link at a time.

#include "compoundfixtures.h"
#include "transfer/compoundfile.h"

#include <QBuffer>
#include <QTest>

#include <memory>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Fills the bytes so that a misplaced sector shows. Since 512 * 7 is a multiple of 256, i * 7
// alone would repeat in every sector; i / 251 shifts it, so byte 512 is seed + 2 where byte 0 is
// seed. A shorter pattern of the same seed is the start of a longer one, which the tests with a
// limit rely on.
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 251);
    return bytes;
}

// Keeps the bytes and the reader over them together. The buffer is declared first and so destroyed
// last, outliving the reader that was built on it. The data must be set before opening, as QBuffer
// ignores setData while it is open.
struct Opened {
    QBuffer buffer;
    std::unique_ptr<CompoundFile> file;
    explicit Opened(const QByteArray &bytes) : buffer()
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        file = std::make_unique<CompoundFile>(buffer);
    }
};

// A document-like file: a large stream, small ones, and a storage holding a
// stream of a name the root could hold. Its directory takes two sectors of
// 512 bytes; the last entry is in the second.
QList<CompoundEntry> documentEntries()
{
    // The third field is the directory number of the parent: the root is 0 and these entries count
    // from 1, so 3 puts Workbook inside ObjectPool. Streams below 4096 bytes, here those of 300
    // and 100, belong in the mini stream.
    return {{"WordDocument", pattern(9000, 'w')},
            {"\x05SummaryInformation", pattern(300, 's')},
            {"ObjectPool", {}, 0, true},
            {"Workbook", pattern(5000, 'o'), 3},
            {"\x01CompObj", pattern(100, 'c')}};
}

} // namespace

// Apart from the result of a read, the tests check status(), which tells a stream that is merely
// absent (Ok) from a broken file (Damaged).
class TestCompoundFile : public QObject
{
    Q_OBJECT

private slots:
    void readsStreams_data()
    {
        QTest::addColumn<int>("sectorShift");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("expected");
        // The shift is the power of two of the sector size: 9 gives 512 bytes, 12 gives 4096.
        for (int shift : {9, 12}) {
            const QByteArray size = shift == 9 ? "512-byte sectors, " : "4096-byte sectors, ";
            QTest::newRow(size + "large stream, whole")
                << shift << "WordDocument" << qint64(1 << 20) << pattern(9000, 'w');
            // With 512-byte sectors, 1000 bytes end inside the second sector, so the last one read
            // has to be cut.
            QTest::newRow(size + "large stream, its start")
                << shift << "WordDocument" << qint64(1000) << pattern(1000, 'w');
            QTest::newRow(size + "small stream in the mini stream")
                << shift << "\x05SummaryInformation" << qint64(4096) << pattern(300, 's');
            // The name is in lower case here and must still be found. The 70 bytes reach 6 bytes
            // into the second mini sector of 64.
            QTest::newRow(size + "small stream, its start")
                << shift << "\x05summaryinformation" << qint64(70) << pattern(70, 's');
        }
    }
    void readsStreams()
    {
        QFETCH(int, sectorShift);
        QFETCH(QString, name);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, expected);
        Opened opened(writeCompound(documentEntries(), sectorShift).bytes);
        CompoundFile &file = *opened.file;
        QCOMPARE(file.status(), CompoundFile::Status::Ok);
        QVERIFY(file.hasStream(name));
        const std::optional<QByteArray> read = file.readStream(name, limit);
        QVERIFY(read.has_value());
        QCOMPARE(*read, expected);
        // Asked again because reading follows chains that opening need not have touched, and may
        // change the status.
        QCOMPARE(file.status(), CompoundFile::Status::Ok);
    }

    // Only the root's own streams count: the workbook inside a storage (an
    // embedded object) is not the file's workbook.
    void onlyTheRootStorageIsSearched()
    {
        Opened opened(writeCompound(documentEntries()).bytes);
        QVERIFY(!opened.file->hasStream("Workbook"));
        QVERIFY(!opened.file->readStream("Workbook", 100).has_value());
        QVERIFY(!opened.file->hasStream("ObjectPool")); // a storage, not a stream
        QVERIFY(!opened.file->hasStream("Missing"));
        // Names that are not found leave the status alone: absence is no damage.
        QCOMPARE(opened.file->status(), CompoundFile::Status::Ok);
    }

    // An allocation table of more than 109 sectors is continued in extra
    // DIFAT sectors; a stream placed past what the header's part covers is
    // found through them.
    void allocationTableBeyondTheHeader()
    {
        // A 512-byte allocation table sector has 128 entries, so the header's 109 cover 13952
        // sectors. The filler takes 14800, which pushes the next stream beyond them.
        const QByteArray filler = pattern(7400 * 1024, 'f');
        const CompoundLayout layout =
            writeCompound({{"Filler", filler}, {"WordDocument", pattern(9000, 'w')}});
        // These two checks guard the test itself: if the fixture laid the file out otherwise, the
        // read could succeed without using the extra DIFAT sectors.
        QVERIFY(layout.difatSectors > 0);
        QVERIFY(layout.start["WordDocument"] / 128 >= 109);
        Opened opened(layout.bytes);
        const std::optional<QByteArray> read = opened.file->readStream("WordDocument", 9000);
        QVERIFY(read.has_value());
        QCOMPARE(*read, pattern(9000, 'w'));

        // The extra DIFAT sector's entry changed: that allocation table
        // sector now lies past the end of the file.
        QByteArray damaged = layout.bytes;
        const quint32 fatIndex = layout.start["WordDocument"] / 128;
        // Sector n starts at (n + 1) * 512, as the header fills the first 512 bytes, and the first
        // DIFAT sector follows the allocation table sectors. Its first entry stands for table
        // sector 109, so index 115, for example, is at byte 24.
        putU32(damaged, qsizetype(layout.fatSectors + 1) * 512 + 4 * (fatIndex - 109), 0x00FFFFFF);
        Opened broken(damaged);
        QVERIFY(!broken.file->readStream("WordDocument", 9000).has_value());
        QCOMPARE(broken.file->status(), CompoundFile::Status::Damaged);
    }

    // Each row names the stream whose lookup or reading runs into the damage. Without the
    // signature a file is NotCompound; once the signature is there, whatever is wrong counts as
    // Damaged.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        const CompoundLayout sound = writeCompound(documentEntries());
        // Numbers of two kinds: large counts sectors of the file, small counts mini sectors within
        // the mini stream, so each goes with its own table's offset helper.
        const quint32 large = sound.start["WordDocument"];
        const quint32 small = sound.start["\x05SummaryInformation"];
        const int notCompound = int(CompoundFile::Status::NotCompound);
        const int damagedStatus = int(CompoundFile::Status::Damaged);
        // Works on a copy, so the changes of one row do not reach the next.
        auto changed = [&](qsizetype at, quint32 value) {
            QByteArray bytes = sound.bytes;
            putU32(bytes, at, value);
            return bytes;
        };

        QTest::newRow("empty") << QByteArray() << notCompound << "WordDocument";
        QTest::newRow("text") << QByteArray("just some words, no compound file")
                              << notCompound << "WordDocument";
        QTest::newRow("signature only")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << damagedStatus << "WordDocument";
        QTest::newRow("header only") << sound.bytes.left(512) << damagedStatus << "WordDocument";
        // The cut falls 4000 bytes into the stream, inside its eighth sector.
        QTest::newRow("cut in the large stream")
            << sound.bytes.left((large + 1) * 512 + 4000) << damagedStatus << "WordDocument";
        QTest::newRow("garbage after the signature")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(3000, '\x5A')
            << damagedStatus << "WordDocument";
        QTest::newRow("chain points back at itself")
            << changed(sound.fatEntryOffset(large + 1), large + 1) << damagedStatus
            << "WordDocument";
        QTest::newRow("chain points back at its start")
            << changed(sound.fatEntryOffset(large + 3), large) << damagedStatus << "WordDocument";
        QTest::newRow("chain leaves the file")
            << changed(sound.fatEntryOffset(large), 0x00ABCDEF) << damagedStatus << "WordDocument";
        // FFFFFFFE marks the end of a chain. It comes after three sectors, 1536 bytes, while the
        // directory promises 9000.
        QTest::newRow("chain ends early")
            << changed(sound.fatEntryOffset(large + 2), 0xFFFFFFFE) << damagedStatus
            << "WordDocument";
        QTest::newRow("free sector in the chain")
            << changed(sound.fatEntryOffset(large), 0xFFFFFFFF) << damagedStatus << "WordDocument";
        // The 300 bytes take five mini sectors; the second now leads back to the first.
        QTest::newRow("mini chain loops")
            << changed(sound.miniFatEntryOffset(small + 1), small) << damagedStatus
            << "\x05SummaryInformation";
        // Mini sector 5000 would begin at byte 320000, far beyond a mini stream that holds two
        // small streams.
        QTest::newRow("mini chain past the mini stream")
            << changed(sound.miniFatEntryOffset(small), 5000) << damagedStatus
            << "\x05SummaryInformation";
        // Offset 48 hex is an entry's right sibling, 4C its child. The search is for a missing
        // name, as a name that is there could be found before the loop is met.
        QTest::newRow("directory sibling loop")
            << changed(sound.entryOffset(1) + 0x48, 1) << damagedStatus << "Missing";
        QTest::newRow("directory child is the root")
            << changed(sound.entryOffset(0) + 0x4C, 0) << damagedStatus << "WordDocument";
        QTest::newRow("directory entry past the directory")
            << changed(sound.entryOffset(0) + 0x4C, 0xFFFFFF00) << damagedStatus << "WordDocument";
        QTest::newRow("directory chain loops")
            << changed(sound.fatEntryOffset(sound.firstDirectory), sound.firstDirectory)
            << damagedStatus << "Missing"; // the directory's second sector is needed
        // In the header, 4C hex is the place of the first allocation table sector, 2C the number
        // of those sectors and 48 the number of DIFAT sectors.
        QTest::newRow("allocation table sector past the file")
            << changed(0x4C, 0x7FFFFFFF) << damagedStatus << "WordDocument";
        QTest::newRow("more allocation table sectors than the file holds")
            << changed(0x2C, 0x10000) << damagedStatus << "WordDocument";
        QTest::newRow("more DIFAT sectors than the file holds")
            << changed(0x48, 0x10000) << damagedStatus << "WordDocument";
        QByteArray shift = sound.bytes;
        putU16(shift, 0x1E, 7);
        QTest::newRow("sector shift 7") << shift << damagedStatus << "WordDocument";
        QByteArray order = sound.bytes;
        putU16(order, 0x1C, 0xFEFF);
        QTest::newRow("byte order mark reversed") << order << damagedStatus << "WordDocument";
        QTest::newRow("mini cutoff changed")
            << changed(0x38, 512) << damagedStatus << "WordDocument";
        // The low half sets the name length to 21 bytes, impossible for UTF-16. The high half
        // covers the type and colour bytes, and its 5 keeps the entry a root.
        QTest::newRow("name length odd")
            << changed(sound.entryOffset(0) + 0x40, 0x00050015) << damagedStatus
            << "WordDocument";
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, name);
        Opened opened(bytes);
        // Reading comes first, since some damage only shows when the chain is followed. Afterwards
        // hasStream must deny the stream too.
        QVERIFY(!opened.file->readStream(name, 1 << 20).has_value());
        QCOMPARE(int(opened.file->status()), status);
        QVERIFY(!opened.file->hasStream(name));
    }

    // A stream whose size claims more than the file holds gives the bytes
    // its chain has, and no more is ever allocated than asked.
    void claimedSizeIsNotTrusted()
    {
        const CompoundLayout layout = writeCompound(documentEntries(), 12);
        QByteArray bytes = layout.bytes;
        // Writes a size of 1 TiB into the entry of WordDocument. The low 32 bits of that number
        // are 0, so the reader has to use the full 64-bit field.
        qToLittleEndian(quint64(1) << 40, bytes.data() + layout.entryOffset(1) + 0x78);
        // Directory entries of 4096-byte sector files sit in the 4096-byte
        // sectors, so the offset helper's arithmetic holds for them too.
        Opened opened(bytes);
        const std::optional<QByteArray> start = opened.file->readStream("WordDocument", 4096);
        QVERIFY(start.has_value());
        QCOMPARE(*start, pattern(4096, 'w'));
        // This limit exceeds what the chain can deliver, so the false size matters: the read gives
        // nothing and the file counts as damaged. The 4096 bytes asked for before fit in the
        // chain's first sector.
        QVERIFY(!opened.file->readStream("WordDocument", 1 << 30).has_value());
        QCOMPARE(opened.file->status(), CompoundFile::Status::Damaged);
    }
};

QTEST_GUILESS_MAIN(TestCompoundFile)
#include "tst_compoundfile.moc"
