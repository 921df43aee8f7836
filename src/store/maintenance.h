#pragma once

// Whole-table repairs of the Tools menu and the digest filler. Each tool works
// on the current table (compaction: on the current database file), reports
// through its result value and leaves showing it to the window: the status
// texts are ready-made in the interface language.

#include "startup/connstring.h"
#include "store/engine.h"
#include "store/records.h"

#include <QList>
#include <QString>

namespace zettors
{

struct DupRemovalResult {
    int removed = 0; // records actually deleted
    int total = 0;   // records walked
    EngineError error;
    bool deleteFailed = false; // the error came from delRecord, not from the scan
    // The left status text: the error text, else the removal text when records
    // were removed, else empty (the status pane keeps what it shows).
    QString statusText() const;
};
// Deletes the records in sets, one statement per few hundred IDs, in one
// transaction; the sets before a failure stay deleted. deleted counts the
// rows that were there.
DeleteResult deleteInSets(const ConnectionState &conn, const QList<qint32> &ids);
// Within each group of equal digests the record with the earliest date (then
// the lowest ID) survives; null and empty digests are never duplicates.
DupRemovalResult delDupRec(const ConnectionState &conn);
// "2 duplicates removed from total 3 records (66.67%)." and its Chinese form.
QString dupRemovalText(int removed, int total);

struct BatchRepairResult {
    QString operation; // "batSetMd5" or "fixErrors"
    int updated = 0;   // records written before a failure stay written
    qint32 failedId = 0;
    EngineError error;
    QString statusText() const; // "name - ID > description (number)"; empty without error
};
// Gives every listed record a fresh digest of its stored text (one connection).
BatchRepairResult batSetMd5(const ConnectionState &conn, const QList<qint32> &ids);
// Replaces control characters in the listed records' texts; the stored text also
// loses its outer blanks, as any quoted value does. Digests stay as they are.
BatchRepairResult fixErrors(const ConnectionState &conn, const QList<qint32> &ids);

struct TrimTitlesResult {
    int changed = 0;
    EngineError error;
    QString statusText() const; // "trimTitles- description (number)"; empty without error
};
// Splits titles "yymmddhhmmss<separator><title>" into the date and the title.
TrimTitlesResult trimTitles(const ConnectionState &conn);

struct CompactResult {
    bool attempted = false; // false: no file or not an mdb/accdb file; nothing to show
    bool ok = false;
    qint64 before = 0; // bytes
    qint64 after = 0;  // bytes
    QString message;   // the message box text (success or failure), when attempted
};
// Compacts into <program folder>/temp.cdb, then renames the copy over the file;
// the file is never removed before its compacted copy is complete and on disk.
CompactResult compactDb(const QString &path);
// Compact Data on the current database: the file of a file connection; a
// server keeps its own storage, so there is nothing to do (not attempted).
CompactResult compactData(const QString &connString, const QString &path);
// Removes what a compaction killed half-way leaves: the compacted copy in
// the program folder and, for a database on another file system, the copy
// beside it. Only for the first start, before any compaction can run.
void removeCompactionLeftovers(const QString &programFolder, const QString &databasePath);
// "Database file compacted:\r\n<path>\r\n2.00KB -> 1.00KB." and its Chinese form.
QString compactSuccessText(const QString &path, qint64 before, qint64 after);
// "Database file not compacted:\r\n<path>\r\n<description>" and its Chinese form.
QString compactFailureText(const QString &path, const QString &description);
// Bytes as kilobytes with the pattern "#,##0.00": 1234567 -> "1,205.63".
QString kilobytesText(qint64 bytes);

} // namespace zettors
