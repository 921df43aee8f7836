// The compound file reader and the password detection over arbitrary bytes,
// over sound files whose streams the fuzzer chose (the reader must give back
// exactly what was written), and over sound files with fuzzer-chosen words
// written over their header, allocation table and directory.

#include "common/fuzzsupport.h"
#include "compoundfixtures.h"
#include "transfer/compoundfile.h"
#include "transfer/officeprotection.h"

#include <QBuffer>
#include <QtEndian>

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

constexpr qsizetype kMaxInput = 1 << 18;
const QStringList kNames{"WordDocument", "Workbook", "Book", "EncryptedPackage",
                         "\x05SummaryInformation", "Stream"};

// Reading must stay within what was asked, and a shorter read is the start
// of a longer one.
void probe(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CompoundFile file(buffer);
    require((file.status() == CompoundFile::Status::NotCompound) ==
                !bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)),
            "signature and status disagree");
    for (const QString &name : kNames) {
        const bool listed = file.hasStream(name);
        const std::optional<QByteArray> head = file.readStream(name, 100);
        const std::optional<QByteArray> more = file.readStream(name, 5000);
        require(!head || head->size() <= 100, "more read than asked");
        require(!more || more->size() <= 5000, "more read than asked");
        require(!head || !more || more->startsWith(*head), "a short read is no prefix");
        require(!head || listed || file.status() != CompoundFile::Status::Ok,
                "a stream read that is not listed");
    }
    buffer.seek(0);
    compoundFileProtection(buffer);
}

// Streams of the fuzzer's sizes and contents in a sound file read back as
// written.
void roundTrip(Input &input)
{
    const int shift = (input.byte() & 1) ? 12 : 9;
    QList<test::CompoundEntry> entries;
    const int count = 1 + input.byte() % 4;
    for (int i = 0; i < count; ++i) {
        // Sizes reach both sides of the 4096-byte mini stream cutoff.
        const qsizetype size = qsizetype(input.byte()) * 40 + input.byte();
        QByteArray data = input.upTo('\xFF');
        data = data.repeated(data.isEmpty() ? 0 : int(size / data.size()) + 1).left(size);
        if (data.size() < size)
            data.append(QByteArray(size - data.size(), 'z'));
        entries.append({kNames.at(i % kNames.size()) + QString::number(i), data});
    }
    const QByteArray bytes = test::writeCompound(entries, shift).bytes;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CompoundFile file(buffer);
    require(file.status() == CompoundFile::Status::Ok, "a sound file counts as damaged");
    for (const test::CompoundEntry &entry : entries) {
        require(file.hasStream(entry.name), "a written stream is not found");
        const std::optional<QByteArray> read = file.readStream(entry.name, CompoundFile::kReadCap);
        require(read.has_value() && *read == entry.data,
                "a stream does not read back as written: " + entry.name);
    }
}

// Words written over a sound file's structures.
void damaged(Input &input)
{
    const int shift = (input.byte() & 1) ? 12 : 9;
    test::CompoundLayout layout =
        test::writeCompound({{"WordDocument", test::wordStream(0x0100)},
                             {"\x05SummaryInformation", QByteArray(300, 's')},
                             {"Workbook", test::biffBof() + test::biffRecord(0x000A, {})}},
                            shift);
    QByteArray bytes = layout.bytes;
    while (input.left() >= 6) {
        const quint8 low = input.byte();
        const quint16 at = quint16(low | (input.byte() << 8));
        quint32 value = 0;
        for (int k = 0; k < 4; ++k)
            value |= quint32(input.byte()) << (8 * k);
        const qsizetype offset = qsizetype(at) % (bytes.size() - 3);
        qToLittleEndian(value, bytes.data() + offset);
    }
    probe(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        const QByteArray word = test::writeCompound(
                                    {{"WordDocument", test::wordStream(0x0100)},
                                     {"\x05SummaryInformation", QByteArray(300, 's')}})
                                    .bytes;
        add(QByteArray(1, 0) + word);
        add(QByteArray(1, 0) +
            test::writeCompound({{"Workbook", test::biffBof() + test::biffRecord(0x002F, {})}},
                                12)
                .bytes);
        add(QByteArray(1, 0) + test::writeCompound({{"EncryptedPackage", QByteArray(5000, 'e')},
                                                    {"Storage", {}, 0, true},
                                                    {"Inner", QByteArray(70, 'i'), 2}})
                                   .bytes);
        // Round trips: sector size, stream count, then per stream two size
        // bytes and its pattern up to 0xFF.
        add(QByteArray(1, 1) + literal("\x00\x03\x10\x00"
                                       "hello\xFF\x60\x10"
                                       "world\xFF\x01\x00"
                                       "x"));
        add(QByteArray(1, 1) + literal("\x01\x02\x66\x66"
                                       "abc\xFF\x00\x40"
                                       "z"));
        // Damage: sector size, then offset and value pairs.
        add(QByteArray(1, 2) + literal("\x01\x4C\x00\x00\x00\x00\x7F"));
        add(QByteArray(1, 2) + literal("\x00\x30\x00\x00\x00\x00\x00"));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(kMaxInput))
        return 0;
    Input input(data, size);
    const uint8_t mode = input.byte() % 3;
    if (mode == 0)
        probe(input.rest());
    else if (mode == 1)
        roundTrip(input);
    else
        damaged(input);
    return 0;
}
