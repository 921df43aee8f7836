#include "transfer/importbatch.h"

#include "store/records.h"

#include <sqlite3.h>

namespace zettors
{

namespace
{

const QString kSavepoint = QStringLiteral("SAVEPOINT import_file");
const QString kRollbackTo = QStringLiteral("ROLLBACK TO import_file");
const QString kRelease = QStringLiteral("RELEASE import_file");

} // namespace

ImportBatch::ImportBatch(const ConnectionState &conn, QString &handOverLink)
    : m_conn(conn), m_handOverLink(handOverLink)
{
}

void ImportBatch::add(const QString &path, const QString &text, const QString &title)
{
    if (m_files.isEmpty() || m_files.last().path != path)
        m_files.append({path, {}, false});
    m_files.last().records.append({text, title});
    m_pendingSize += text.size() + title.size();
}

bool ImportBatch::stopsImport(const EngineError &error)
{
    // These belong to the one record; anything else (a full disk, an I/O
    // error, a read-only or locked file, a table gone) meets the next file
    // just the same.
    switch (error.number) {
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return false;
    default:
        return true;
    }
}

EngineError ImportBatch::storeFile(Connection &db, const File &file)
{
    // One record needs no savepoint: a failed statement undoes itself (and
    // where the engine ends the transaction instead, the savepoint would go
    // with it). Most files of a folder are one record, and on a server each
    // savepoint is a round trip of its own.
    if (file.records.size() == 1) {
        const Record &record = file.records.first();
        const InsertResult inserted =
            insertRecord(db, m_conn.table, record.text, record.title, file.path, m_handOverLink);
        return inserted.id != 0 ? EngineError{} : inserted.error;
    }
    if (!db.exec(kSavepoint))
        return db.error();
    for (const Record &record : file.records) {
        const InsertResult inserted =
            insertRecord(db, m_conn.table, record.text, record.title, file.path, m_handOverLink);
        if (inserted.id != 0)
            continue;
        // Undo this file's earlier rows (a workbook's other sheets); the
        // savepoint is gone when the engine ended the transaction itself.
        if (db.inTransaction()) {
            db.exec(kRollbackTo);
            db.exec(kRelease);
        }
        return inserted.error;
    }
    if (!db.exec(kRelease))
        return db.error();
    return {};
}

int ImportBatch::groupEnd(const QList<File> &files, int from, int limit)
{
    int end = from;
    while (end < limit && end - from < kGroupFiles && files.at(end).records.size() == 1 &&
           !files.at(end).failed)
        ++end;
    return end;
}

bool ImportBatch::storeGroup(Connection &db, const QList<File> &files, int from, int end)
{
    QList<NewRecord> records;
    records.reserve(end - from);
    for (int i = from; i < end; ++i) {
        const Record &record = files.at(i).records.first();
        records.append({record.text, record.title, files.at(i).path});
    }
    return insertRecords(db, m_conn.table, records, m_handOverLink);
}

SliceResult ImportBatch::store()
{
    SliceResult result;
    QList<File> files = std::exchange(m_files, {});
    m_pendingSize = 0;
    const int count = int(files.size());
    if (count == 0)
        return result;

    // Files from `limit` on are not stored by this call.
    int limit = count;
    QList<std::pair<int, ImportFailure>> failures;
    auto stopAt = [&](int index, const EngineError &error) {
        result.stopped = true;
        result.stop = {files.at(index).path, error};
        limit = index;
    };

    Connection db(m_conn.connString);
    if (!db.isOpen()) {
        stopAt(0, db.error());
    } else {
        int i = 0;
        int first = 0; // the first file of the open transaction
        // Files before this one go in one by one: a group of them failed.
        int oneByOne = 0;
        while (i < limit) {
            if (!db.inTransaction()) {
                if (!db.begin()) {
                    stopAt(i, db.error());
                    break;
                }
                first = i;
            }
            if (i >= oneByOne) {
                const int end = groupEnd(files, i, limit);
                if (end - i > 1) {
                    if (storeGroup(db, files, i, end)) {
                        i = end;
                        continue;
                    }
                    // The group left nothing behind; its files go in one at
                    // a time to find the one that fails (and, where the
                    // engine ended the transaction, from its first file on).
                    oneByOne = end;
                    if (!db.inTransaction())
                        i = first;
                    continue;
                }
            }
            File &file = files[i];
            if (file.failed) {
                ++i;
                continue;
            }
            const EngineError error = storeFile(db, file);
            if (!error.isError()) {
                ++i;
                continue;
            }
            if (stopsImport(error)) {
                stopAt(i, error);
            } else {
                file.failed = true;
                failures.append({i, {file.path, error}});
            }
            // A transaction the engine ended by itself took the files
            // stored in it along: they go in again (up to the stop).
            i = db.inTransaction() ? i + 1 : first;
        }
        if (db.inTransaction() && !db.commit()) {
            const EngineError error = db.error();
            db.rollback();
            // Nothing of this slice is stored; the report names its first file.
            stopAt(0, error);
        }
    }

    for (int i = 0; i < limit; ++i) {
        if (files.at(i).failed)
            continue;
        ++result.files;
        result.records += int(files.at(i).records.size());
    }
    // Failures of files that the stop took along anyway are not reported.
    for (const auto &[index, failure] : std::as_const(failures)) {
        if (index < limit)
            result.failures.append(failure);
    }
    if (result.stopped)
        result.notStored = count - limit;
    return result;
}

} // namespace zettors
