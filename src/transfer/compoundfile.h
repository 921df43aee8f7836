#pragma once

// Reads streams out of an OLE compound file, the container of the older
// binary office formats (.doc, .xls) and of encrypted zip-based ones. Only
// what the importer asks is read: the header, the allocation table sectors
// a chain passes through, the directory, and the first bytes of one stream.
// Every offset and chain is checked against the file; a chain that loops or
// leaves the file makes the file count as damaged, never a hang or a crash,
// and nothing read grows past a fixed cap.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QIODevice;

namespace zettors
{

class CompoundFile final
{
public:
    enum class Status {
        Ok,
        NotCompound, // no compound file signature
        Damaged,     // a compound file whose structure cannot be followed
    };

    // The most any single read returns, and the most allocation table and
    // directory data kept at once.
    static constexpr qint64 kReadCap = 1024 * 1024;

    // Reads the header; the device must stay open and unchanged while the
    // object is used.
    explicit CompoundFile(QIODevice &device);
    Q_DISABLE_COPY_MOVE(CompoundFile)

    Status status() const { return m_status; }

    // Whether the root storage holds a stream of this name (compared without
    // case, as the format does). A damaged file holds none and becomes
    // Damaged when the damage is met on the way.
    bool hasStream(const QString &name);
    // Up to `limit` bytes (at most kReadCap) from the start of the stream of
    // this name in the root storage; nothing when there is no such stream or
    // its chain is damaged (status() then says Damaged).
    std::optional<QByteArray> readStream(const QString &name, qint64 limit);

private:
    // A chain's sectors as far as it has been followed, with the sectors met,
    // so that a chain returning to one of them is caught.
    struct Chain {
        quint32 start = 0xFFFFFFFF;
        QList<quint32> sectors;
        QSet<quint32> seen;
    };
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    bool readHeader();
    bool readAt(qint64 offset, qint64 length, QByteArray &out);
    std::optional<QByteArray> sector(quint32 index);
    std::optional<quint32> word(quint32 sectorIndex, quint32 position);
    std::optional<quint32> fatEntry(quint32 sector);
    std::optional<quint32> fatSectorLocation(quint32 fatIndex);
    std::optional<quint32> miniFatEntry(quint32 miniSector);
    // The sector `steps` links down the chain that begins at `start`.
    std::optional<quint32> chainSector(quint32 start, quint32 steps, Chain &chain);
    std::optional<Entry> entry(quint32 id);
    std::optional<Entry> findInRoot(const QString &name);
    std::optional<QByteArray> readChain(quint32 start, qint64 length);
    std::optional<QByteArray> readMiniChain(quint32 start, qint64 length);
    void damaged() { m_status = Status::Damaged; }

    QIODevice &m_device;
    Status m_status = Status::Damaged;
    qint64 m_fileSize = 0;
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0; // sectors that start inside the file
    bool m_version3 = true;
    quint32 m_fatSectors = 0;
    quint32 m_firstDirectory = 0;
    quint32 m_firstMiniFat = 0;
    quint32 m_miniFatSectors = 0;
    quint32 m_firstDifat = 0;
    quint32 m_difatSectors = 0;
    QList<quint32> m_difat; // locations of the allocation table sectors, read so far
    quint32 m_nextDifat = 0; // the extra DIFAT sector to read next
    quint32 m_difatRead = 0; // extra DIFAT sectors read so far
    QHash<quint32, QByteArray> m_fatCache; // allocation table sectors by their index
    Chain m_directoryChain, m_miniFatChain, m_miniStreamChain;
    quint32 m_directorySector = 0xFFFFFFFF; // the directory sector last read, kept
    QByteArray m_directoryBytes;
};

} // namespace zettors
