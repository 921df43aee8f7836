#pragma once

// The records a folder import has read and not stored yet, and how they are
// stored: a slice of files at a time, in one short transaction on a
// connection of its own, so no lock is held while files are read or while the
// window runs between slices. The records of a file of several (a
// workbook's sheets) are stored under a savepoint of their own: a file that
// fails leaves the others of its slice alone. A failure that makes the engine end the transaction by itself (a
// full disk, an I/O error) would take the slice's earlier files with it;
// they are still in memory and are stored again.

#include "startup/connstring.h"
#include "store/engine.h"

#include <QList>
#include <QString>

namespace zettors
{

struct ImportFailure {
    QString path;
    EngineError error;
};

struct SliceResult {
    int files = 0;   // files whose records are committed
    int records = 0; // records committed
    // Files that failed on their own (a constraint, a value too big); the
    // rest of the slice is stored.
    QList<ImportFailure> failures;
    // A failure that every later file would meet too (the disk is full, the
    // file cannot be written or opened, the commit failed). The files from
    // this one on are not stored; `notStored` counts them.
    bool stopped = false;
    ImportFailure stop;
    int notStored = 0;
};

class ImportBatch final
{
public:
    // `handOverLink` is the window's hand-over link, which every insert clears.
    ImportBatch(const ConnectionState &conn, QString &handOverLink);
    Q_DISABLE_COPY_MOVE(ImportBatch)

    // A record read from `path`; records of one file follow each other.
    void add(const QString &path, const QString &text, const QString &title);
    bool isEmpty() const { return m_files.isEmpty(); }
    int fileCount() const { return int(m_files.size()); }
    // The text waiting, in UTF-16 code units.
    qint64 pendingSize() const { return m_pendingSize; }

    // Stores and commits every file added since the last call, then forgets
    // them, whatever the outcome.
    SliceResult store();

    // Whether a failure of this kind ends a whole import rather than one file.
    static bool stopsImport(const EngineError &error);

private:
    struct Record {
        QString text, title;
    };
    struct File {
        QString path;
        QList<Record> records;
        bool failed = false;
    };
    EngineError storeFile(Connection &db, const File &file);
    // Files of one record each go in together, up to kGroupFiles in one
    // statement: on a server a round trip per file would cost more than the
    // insert itself. The end of the group that starts at `from`.
    static constexpr int kGroupFiles = 200;
    static int groupEnd(const QList<File> &files, int from, int limit);
    // True when the whole group is stored; false when none of it is.
    bool storeGroup(Connection &db, const QList<File> &files, int from, int end);

    ConnectionState m_conn;
    QString &m_handOverLink;
    QList<File> m_files;
    qint64 m_pendingSize = 0;
};

} // namespace zettors
