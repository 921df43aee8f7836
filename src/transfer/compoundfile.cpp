/*
 * Finds a named stream among the root entry's children and returns its first bytes. The
 * constructor reads the header, which fixes the sector size and the limits later checks use.
 * Lookups then walk the directory tree, and the stream's full size decides between a chain of
 * regular sectors and one of 64-byte pieces. Both ways reach their sectors through chainSector and
 * fatEntry, which remember what they have followed. Failures travel up as empty optionals, and
 * once one marks the file Damaged, findInRoot answers no further lookup.
 */
#include "transfer/compoundfile.h"

#include <QIODevice>
#include <QtEndian>

namespace zettors
{

namespace
{

const QByteArray kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

constexpr quint32 kNoStream = 0xFFFFFFFF;
// m_sectorCount is capped at this value, so a single test against m_sectorCount also turns away
// the marker numbers above it, such as kNoStream.
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
constexpr quint32 kMiniSectorSize = 64;
constexpr quint64 kMiniStreamCutoff = 4096;
constexpr quint32 kEntrySize = 128;
constexpr int kHeaderDifatEntries = 109;
// The most links followed down one chain, and the most directory entries
// visited looking for a name: far past any office file, and small enough
// that a hostile file costs little.
constexpr qsizetype kMaxChainLinks = 16384;
constexpr qsizetype kMaxVisitedEntries = 65536;

enum EntryType : quint8 { Storage = 1, Stream = 2, Root = 5 };

// This and the two readers below do no bounds check: callers pass offsets inside a header, sector
// or entry that readAt has already padded to full length.
quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint64 u64(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

} // namespace

CompoundFile::CompoundFile(QIODevice &device) : m_device(device)
{
    // readHeader sets the reason before it fails, and the m_status on the right is read only after
    // it returns, so that reason is kept.
    m_status = readHeader() ? Status::Ok : m_status;
}

bool CompoundFile::readHeader()
{
    m_fileSize = m_device.size();
    QByteArray header;
    if (!readAt(0, 512, header) || !header.startsWith(kSignature)) {
        m_status = Status::NotCompound;
        return false;
    }
    // The signature has matched, so each plain return false below leaves the file Damaged rather
    // than NotCompound.
    m_status = Status::Damaged;
    const quint16 major = u16(header, 0x1A);
    const quint16 sectorShift = u16(header, 0x1E);
    // The shift of 6 and the cutoff of 4096 must agree with kMiniSectorSize (1 << 6 = 64) and
    // kMiniStreamCutoff, which the later code uses without consulting the header.
    if (u16(header, 0x1C) != 0xFFFE || u16(header, 0x20) != 6 || u32(header, 0x38) != 4096)
        return false;
    if (!((major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12)))
        return false;
    m_version3 = major == 3;
    m_sectorSize = 1u << sectorShift;
    // The header fills the first sector; sector n follows at (n + 1) sectors.
    if (m_fileSize <= qint64(m_sectorSize))
        return false;
    // Rounds up so that a short last sector counts. With 512-byte sectors, a file of 1300 bytes
    // gives 1299 / 512 = 2: one sector starts at 512 and one at 1024.
    const qint64 sectors = (m_fileSize - m_sectorSize + m_sectorSize - 1) / m_sectorSize;
    m_sectorCount = quint32(qMin<qint64>(sectors, kMaxRegularSector));
    m_fatSectors = u32(header, 0x2C);
    m_firstDirectory = u32(header, 0x30);
    m_firstMiniFat = u32(header, 0x3C);
    m_miniFatSectors = u32(header, 0x40);
    m_firstDifat = u32(header, 0x44);
    m_difatSectors = u32(header, 0x48);
    if (m_fatSectors == 0 || m_fatSectors > m_sectorCount || m_difatSectors > m_sectorCount ||
        m_miniFatSectors > m_sectorCount)
        return false;
    // 109 four-byte entries from 0x4C end at byte 512, exactly where the header bytes read above
    // end.
    const quint32 inHeader = qMin<quint32>(m_fatSectors, kHeaderDifatEntries);
    for (quint32 i = 0; i < inHeader; ++i)
        m_difat.append(u32(header, 0x4C + 4 * i));
    m_nextDifat = m_firstDifat;
    return true;
}

bool CompoundFile::readAt(qint64 offset, qint64 length, QByteArray &out)
{
    if (offset < 0 || offset >= m_fileSize || !m_device.seek(offset))
        return false;
    out = m_device.read(length);
    if (out.isEmpty())
        return false;
    // Some writers leave the last sector short; what is missing reads as zeros.
    if (out.size() < length)
        out.append(QByteArray(length - out.size(), '\0'));
    return true;
}

// Gives a full m_sectorSize bytes or nothing. The index is widened before the multiplication
// because the offset of a high sector does not fit in 32 bits.
std::optional<QByteArray> CompoundFile::sector(quint32 index)
{
    QByteArray bytes;
    if (index >= m_sectorCount || !readAt((qint64(index) + 1) * m_sectorSize, m_sectorSize, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<quint32> CompoundFile::word(quint32 sectorIndex, quint32 position)
{
    const std::optional<QByteArray> bytes = sector(sectorIndex);
    if (!bytes)
        return std::nullopt;
    return u32(*bytes, 4 * position);
}

// Extends m_difat only as far as fatIndex needs, going on from m_nextDifat where the last call
// stopped. With 512-byte sectors an extra sector holds 127 locations, so index 109 needs the first
// one and index 236 the second.
std::optional<quint32> CompoundFile::fatSectorLocation(quint32 fatIndex)
{
    if (fatIndex >= m_fatSectors)
        return std::nullopt;
    // The locations past the header's 109 come from the chain of extra DIFAT
    // sectors, each ending in the next one's number.
    const quint32 perSector = m_sectorSize / 4 - 1;
    while (quint32(m_difat.size()) <= fatIndex) {
        // The header's count ends the walk even when the extra sectors form a loop, since no set
        // of sectors met is kept for them.
        if (m_difatRead >= m_difatSectors)
            return std::nullopt;
        const std::optional<QByteArray> bytes = sector(m_nextDifat);
        if (!bytes)
            return std::nullopt;
        for (quint32 i = 0; i < perSector && quint32(m_difat.size()) < m_fatSectors; ++i)
            m_difat.append(u32(*bytes, 4 * i));
        m_nextDifat = u32(*bytes, 4 * perSector);
        ++m_difatRead;
    }
    return m_difat.at(fatIndex);
}

// Looks up the word that names the next sector in a chain, or a marker. With 512-byte sectors a
// table sector holds 128 words, so sector 300 is word 44 of table sector 2.
std::optional<quint32> CompoundFile::fatEntry(quint32 sectorIndex)
{
    const quint32 perSector = m_sectorSize / 4;
    const quint32 fatIndex = sectorIndex / perSector;
    auto cached = m_fatCache.constFind(fatIndex);
    if (cached == m_fatCache.constEnd()) {
        const std::optional<quint32> location = fatSectorLocation(fatIndex);
        if (!location)
            return std::nullopt;
        const std::optional<QByteArray> bytes = sector(*location);
        if (!bytes)
            return std::nullopt;
        // A full cache is dropped whole, and before the insert, so that the iterator taken from
        // the insert stays valid. The cap allows 2048 table sectors of 512 bytes.
        if (qint64(m_fatCache.size() + 1) * m_sectorSize > kReadCap)
            m_fatCache.clear();
        cached = m_fatCache.insert(fatIndex, *bytes);
    }
    return u32(*cached, 4 * (sectorIndex % perSector));
}

// Extends the caller's chain rather than walking it from the start, so asking for steps 0, 1, 2 in
// turn costs at most one new link each. A different start discards what was remembered.
std::optional<quint32> CompoundFile::chainSector(quint32 start, quint32 steps, Chain &chain)
{
    if (chain.start != start || chain.sectors.isEmpty()) {
        if (start >= m_sectorCount)
            return std::nullopt;
        chain = Chain{start, {start}, {start}};
    }
    if (steps >= quint32(kMaxChainLinks))
        return std::nullopt;
    while (quint32(chain.sectors.size()) <= steps) {
        const std::optional<quint32> next = fatEntry(chain.sectors.last());
        // The end of the chain, a free or special sector, a sector past the
        // file, or one met before (a loop): the chain is shorter than asked.
        if (!next || *next >= m_sectorCount || chain.seen.contains(*next))
            return std::nullopt;
        chain.sectors.append(*next);
        chain.seen.insert(*next);
    }
    return chain.sectors.at(steps);
}

// Entries are 128 bytes, four to a 512-byte sector, so id 10 is slot 2 of the sector two links
// down the directory chain.
std::optional<CompoundFile::Entry> CompoundFile::entry(quint32 id)
{
    const quint32 perSector = m_sectorSize / kEntrySize;
    const std::optional<quint32> at = chainSector(m_firstDirectory, id / perSector, m_directoryChain);
    if (!at)
        return std::nullopt;
    // Neighbouring entries share a sector, so the last one is kept. Number and bytes change
    // together, and only after a successful read, so they stay matched.
    if (*at != m_directorySector) {
        const std::optional<QByteArray> bytes = sector(*at);
        if (!bytes)
            return std::nullopt;
        m_directorySector = *at;
        m_directoryBytes = *bytes;
    }
    const QByteArray raw = m_directoryBytes.mid((id % perSector) * kEntrySize, kEntrySize);
    Entry e;
    // A length of 10 gives four characters, and 0 gives an empty name.
    const quint16 nameBytes = u16(raw, 0x40);
    if (nameBytes > 64 || nameBytes % 2 != 0)
        return std::nullopt;
    // The stored length counts the terminating NUL.
    for (quint16 i = 0; i + 2 < nameBytes; i += 2)
        e.name.append(QChar(u16(raw, i)));
    e.type = quint8(raw.at(0x42));
    e.left = u32(raw, 0x44);
    e.right = u32(raw, 0x48);
    e.child = u32(raw, 0x4C);
    e.start = u32(raw, 0x74);
    // Version 3 files may leave garbage in the size's upper half.
    e.size = m_version3 ? u32(raw, 0x78) : u64(raw, 0x78);
    return e;
}

// Returns the first storage or stream with the name, so callers must still check for Stream. An
// absent name leaves the status Ok; a walk that cannot be finished sets Damaged.
std::optional<CompoundFile::Entry> CompoundFile::findInRoot(const QString &name)
{
    if (m_status != Status::Ok)
        return std::nullopt;
    const std::optional<Entry> root = entry(0);
    if (!root || root->type != Root) {
        damaged();
        return std::nullopt;
    }
    // The root's children form a tree through their left and right links;
    // every node is visited once, whatever order the writer kept.
    QList<quint32> pending{root->child};
    QSet<quint32> visited;
    while (!pending.isEmpty()) {
        const quint32 id = pending.takeLast();
        if (id == kNoStream)
            continue;
        // Entry 0 is the root itself, so meeting it here means the links lead back up.
        if (id == 0 || visited.contains(id) || visited.size() >= kMaxVisitedEntries) {
            damaged();
            return std::nullopt;
        }
        visited.insert(id);
        const std::optional<Entry> e = entry(id);
        if (!e) {
            damaged();
            return std::nullopt;
        }
        if ((e->type == Stream || e->type == Storage) &&
            e->name.compare(name, Qt::CaseInsensitive) == 0)
            return e;
        pending.append(e->left);
        pending.append(e->right);
    }
    return std::nullopt;
}

bool CompoundFile::hasStream(const QString &name)
{
    const std::optional<Entry> e = findInRoot(name);
    return e && e->type == Stream;
}

// A length of 5000 with 512-byte sectors collects ten sectors, 5120 bytes, and is cut back. A
// chain that ends too early gives nothing rather than a shorter result.
std::optional<QByteArray> CompoundFile::readChain(quint32 start, qint64 length)
{
    QByteArray out;
    Chain chain;
    for (quint32 step = 0; out.size() < length; ++step) {
        const std::optional<quint32> at = chainSector(start, step, chain);
        const std::optional<QByteArray> bytes = at ? sector(*at) : std::nullopt;
        if (!bytes)
            return std::nullopt;
        out.append(*bytes);
    }
    out.truncate(length);
    return out;
}

// The mini table is itself a chain of regular sectors, so the sector holding the word is found
// first. With 512-byte sectors, piece 300 is word 44 of the sector two links down.
std::optional<quint32> CompoundFile::miniFatEntry(quint32 miniSector)
{
    const quint32 perSector = m_sectorSize / 4;
    const quint32 step = miniSector / perSector;
    if (step >= m_miniFatSectors)
        return std::nullopt;
    const std::optional<quint32> at = chainSector(m_firstMiniFat, step, m_miniFatChain);
    if (!at)
        return std::nullopt;
    return word(*at, miniSector % perSector);
}

std::optional<QByteArray> CompoundFile::readMiniChain(quint32 start, qint64 length)
{
    // Small streams live in 64-byte pieces of the mini stream, which is kept
    // in regular sectors as the root entry's own stream.
    const std::optional<Entry> root = entry(0);
    if (!root)
        return std::nullopt;
    const quint64 miniSectors = root->size / kMiniSectorSize;
    QByteArray out;
    // Loops among the pieces must be caught here, because chainSector guards only the regular
    // sectors that hold them.
    QSet<quint32> seen;
    quint32 mini = start;
    while (out.size() < length) {
        if (mini >= miniSectors || seen.contains(mini))
            return std::nullopt;
        seen.insert(mini);
        // Piece 20 starts at byte 1280 of the mini stream, which is byte 256 of its third 512-byte
        // sector. Both accepted sector sizes are multiples of 64, so a piece lies within one
        // sector.
        const quint64 offset = quint64(mini) * kMiniSectorSize;
        const std::optional<quint32> at =
            chainSector(root->start, quint32(offset / m_sectorSize), m_miniStreamChain);
        const std::optional<QByteArray> bytes = at ? sector(*at) : std::nullopt;
        if (!bytes)
            return std::nullopt;
        out.append(bytes->mid(qsizetype(offset % m_sectorSize), kMiniSectorSize));
        if (out.size() >= length)
            break;
        // Reached only when more bytes are needed, so an unreadable link after the last needed
        // piece does not fail the read.
        const std::optional<quint32> next = miniFatEntry(mini);
        if (!next)
            return std::nullopt;
        mini = *next;
    }
    out.truncate(length);
    return out;
}

std::optional<QByteArray> CompoundFile::readStream(const QString &name, qint64 limit)
{
    const std::optional<Entry> e = findInRoot(name);
    if (!e || e->type != Stream)
        return std::nullopt;
    // A negative limit counts as 0 and gives an empty array, not a missing value. The minimum is
    // taken unsigned, so a huge stored size cannot turn negative.
    const qint64 length = qint64(qMin<quint64>(e->size, quint64(qBound<qint64>(0, limit, kReadCap))));
    if (length == 0)
        return QByteArray();
    // The choice rests on the full size, not the clipped length: 100 bytes of a 10000-byte stream
    // still come from regular sectors.
    const std::optional<QByteArray> bytes =
        e->size < kMiniStreamCutoff ? readMiniChain(e->start, length) : readChain(e->start, length);
    if (!bytes)
        damaged();
    return bytes;
}

} // namespace zettors
