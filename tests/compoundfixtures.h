#pragma once

// Compound files written by the tests: streams (and storages holding them)
// laid out the way the format describes — a header, the allocation table
// (with extra DIFAT sectors when it needs more than the header's 109), the
// directory, the mini stream for streams under 4096 bytes. The layout is
// returned as well, so that a test can damage exactly one link. Plus the
// first records of the binary document and workbook streams.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>

namespace zettors::test
{

struct CompoundEntry {
    QString name;
    QByteArray data;
    int parent = 0; // directory id of the storage holding it (0: the root)
    bool storage = false;
};

struct CompoundLayout {
    QByteArray bytes;
    quint32 sectorSize = 512;
    quint32 fatSectors = 0;    // at sectors 0 .. fatSectors - 1
    quint32 difatSectors = 0;  // right after them
    quint32 firstDirectory = 0;
    quint32 firstMiniFat = 0;
    QHash<QString, quint32> start; // first (mini) sector of each stream
    // Where in the file a sector's allocation table entry, a mini sector's
    // mini table entry and a directory entry are.
    qsizetype fatEntryOffset(quint32 sector) const
    {
        const quint32 perSector = sectorSize / 4;
        return qsizetype(sector / perSector + 1) * sectorSize + (sector % perSector) * 4;
    }
    qsizetype miniFatEntryOffset(quint32 miniSector) const
    {
        return qsizetype(firstMiniFat + 1) * sectorSize + miniSector * 4; // one sector of it
    }
    qsizetype entryOffset(quint32 id) const
    {
        return qsizetype(firstDirectory + 1) * sectorSize + id * 128; // contiguous directory
    }
};

inline void putU16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

inline void putU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

inline CompoundLayout writeCompound(const QList<CompoundEntry> &entries, int sectorShift = 9)
{
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFat = 0xFFFFFFFD,
                      kDif = 0xFFFFFFFC;
    CompoundLayout layout;
    const quint32 S = 1u << sectorShift;
    layout.sectorSize = S;
    const quint32 perFat = S / 4;
    auto sectorsFor = [S](qsizetype bytes) { return quint32((bytes + S - 1) / S); };

    // Small streams into the mini stream, 64 bytes a piece.
    QByteArray mini;
    QList<quint32> miniFat;
    QHash<int, quint32> starts;
    quint32 bigSectors = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const CompoundEntry &e = entries[i];
        if (e.storage || e.data.isEmpty())
            continue;
        if (e.data.size() < 4096) {
            const quint32 first = quint32(mini.size() / 64);
            const quint32 count = quint32((e.data.size() + 63) / 64);
            for (quint32 k = 0; k < count; ++k)
                miniFat.append(k + 1 < count ? first + k + 1 : kEnd);
            starts[i] = first;
            mini += e.data;
            mini += QByteArray((64 - e.data.size() % 64) % 64, '\0');
        } else {
            bigSectors += sectorsFor(e.data.size());
        }
    }
    const quint32 dirSectors = sectorsFor((entries.size() + 1) * 128);
    const quint32 miniFatSectors = sectorsFor(miniFat.size() * 4);
    const quint32 miniSectors = sectorsFor(mini.size());
    const quint32 rest = dirSectors + miniFatSectors + miniSectors + bigSectors;
    quint32 F = 1, D = 0;
    for (;;) {
        const quint32 f = (rest + F + D + perFat - 1) / perFat;
        const quint32 d = f > 109 ? (f - 109 + perFat - 2) / (perFat - 1) : 0;
        if (f == F && d == D)
            break;
        F = f;
        D = d;
    }
    const quint32 total = F + D + rest;
    layout.fatSectors = F;
    layout.difatSectors = D;
    layout.firstDirectory = F + D;
    const quint32 firstMiniFat = layout.firstDirectory + dirSectors;
    const quint32 firstMini = firstMiniFat + miniFatSectors;
    layout.firstMiniFat = miniFatSectors ? firstMiniFat : kEnd;

    QList<quint32> fat(F * perFat, kFree);
    auto chain = [&fat](quint32 first, quint32 count) {
        for (quint32 k = 0; k < count; ++k)
            fat[first + k] = k + 1 < count ? first + k + 1 : 0xFFFFFFFE;
    };
    for (quint32 k = 0; k < F; ++k)
        fat[k] = kFat;
    for (quint32 k = 0; k < D; ++k)
        fat[F + k] = kDif;
    chain(layout.firstDirectory, dirSectors);
    chain(firstMiniFat, miniFatSectors);
    chain(firstMini, miniSectors);
    quint32 next = firstMini + miniSectors;
    for (int i = 0; i < entries.size(); ++i) {
        const CompoundEntry &e = entries[i];
        if (e.storage || e.data.size() < 4096)
            continue;
        starts[i] = next;
        chain(next, sectorsFor(e.data.size()));
        next += sectorsFor(e.data.size());
    }

    // The directory: the root, then the entries (id = index + 1). Each
    // storage's children are linked in the format's order, through their
    // right links.
    QByteArray dir(dirSectors * S, '\0');
    auto entryAt = [](quint32 id) { return qsizetype(id) * 128; };
    for (quint32 id = 0; id < dirSectors * S / 128; ++id) {
        putU32(dir, entryAt(id) + 0x44, kFree);
        putU32(dir, entryAt(id) + 0x48, kFree);
        putU32(dir, entryAt(id) + 0x4C, kFree);
    }
    auto writeEntry = [&](quint32 id, const QString &name, quint8 type, quint32 start,
                          quint64 size) {
        const qsizetype at = entryAt(id);
        for (int k = 0; k < name.size() && k < 31; ++k)
            putU16(dir, at + 2 * k, name.at(k).unicode());
        putU16(dir, at + 0x40, quint16(2 * (qMin<qsizetype>(name.size(), 31) + 1)));
        dir[at + 0x42] = char(type);
        dir[at + 0x43] = 1; // black
        putU32(dir, at + 0x74, start);
        qToLittleEndian(size, dir.data() + at + 0x78);
    };
    writeEntry(0, QStringLiteral("Root Entry"), 5, mini.isEmpty() ? kEnd : firstMini,
               quint64(mini.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const CompoundEntry &e = entries[i];
        writeEntry(quint32(i + 1), e.name, e.storage ? 1 : 2,
                   starts.contains(i) ? starts[i] : (e.storage ? 0 : kEnd),
                   e.storage ? 0 : quint64(e.data.size()));
    }
    for (int parent = 0; parent <= entries.size(); ++parent) {
        QList<int> children;
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].parent == parent)
                children.append(i + 1);
        std::sort(children.begin(), children.end(), [&](int a, int b) {
            const QString &x = entries[a - 1].name, &y = entries[b - 1].name;
            return x.size() != y.size() ? x.size() < y.size() : x.toUpper() < y.toUpper();
        });
        if (children.isEmpty())
            continue;
        putU32(dir, entryAt(quint32(parent)) + 0x4C, quint32(children.first()));
        for (int k = 0; k + 1 < children.size(); ++k)
            putU32(dir, entryAt(quint32(children[k])) + 0x48, quint32(children[k + 1]));
    }

    QByteArray header(qsizetype(S), '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    putU16(header, 0x18, 0x3E);
    putU16(header, 0x1A, sectorShift == 12 ? 4 : 3);
    putU16(header, 0x1C, 0xFFFE);
    putU16(header, 0x1E, quint16(sectorShift));
    putU16(header, 0x20, 6);
    putU32(header, 0x28, sectorShift == 12 ? dirSectors : 0);
    putU32(header, 0x2C, F);
    putU32(header, 0x30, layout.firstDirectory);
    putU32(header, 0x38, 4096);
    putU32(header, 0x3C, layout.firstMiniFat);
    putU32(header, 0x40, miniFatSectors);
    putU32(header, 0x44, D ? F : kEnd);
    putU32(header, 0x48, D);
    for (quint32 k = 0; k < 109; ++k)
        putU32(header, 0x4C + 4 * k, k < F ? k : kFree);

    QByteArray body(qsizetype(total) * S, '\0');
    for (quint32 k = 0; k < F * perFat; ++k)
        putU32(body, qsizetype(k) * 4, fat[k]);
    for (quint32 d = 0; d < D; ++d) {
        const qsizetype at = qsizetype(F + d) * S;
        for (quint32 k = 0; k < perFat - 1; ++k) {
            const quint32 index = 109 + d * (perFat - 1) + k;
            putU32(body, at + 4 * k, index < F ? index : kFree);
        }
        putU32(body, at + 4 * (perFat - 1), d + 1 < D ? F + d + 1 : kEnd);
    }
    body.replace(qsizetype(layout.firstDirectory) * S, dir.size(), dir);
    for (int k = 0; k < miniFat.size(); ++k)
        putU32(body, qsizetype(firstMiniFat) * S + 4 * k, miniFat[k]);
    for (int k = miniFat.size(); k < int(miniFatSectors * perFat); ++k)
        putU32(body, qsizetype(firstMiniFat) * S + 4 * k, kFree);
    body.replace(qsizetype(firstMini) * S, mini.size(), mini);
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i].storage && entries[i].data.size() >= 4096)
            body.replace(qsizetype(starts[i]) * S, entries[i].data.size(), entries[i].data);
        if (starts.contains(i))
            layout.start[entries[i].name] = starts[i];
    }
    layout.bytes = header + body;
    return layout;
}

// The start of a WordDocument stream: its file information block with the
// given flags word (0x0100: encrypted, 0x8000: XOR-obfuscated), padded to
// the 4096 bytes Word streams have at least.
inline QByteArray wordStream(quint16 flags, quint16 ident = 0xA5EC)
{
    QByteArray bytes(4096, '\0');
    putU16(bytes, 0, ident);
    putU16(bytes, 2, 0x00C1);
    putU16(bytes, 0x0A, flags);
    return bytes;
}

// One BIFF record.
inline QByteArray biffRecord(quint16 type, const QByteArray &body)
{
    QByteArray bytes(4, '\0');
    putU16(bytes, 0, type);
    putU16(bytes, 2, quint16(body.size()));
    return bytes + body;
}

inline QByteArray biffBof()
{
    QByteArray body(16, '\0');
    putU16(body, 0, 0x0600); // BIFF8
    putU16(body, 2, 0x0005); // workbook globals
    return biffRecord(0x0809, body);
}

} // namespace zettors::test
