/*
 * Pins and unpins records by rewriting ZTTYPE. Both entry points hand their per-record SQL to one
 * shared runner, which opens a single connection, passes each ID to that step through runBatch and
 * copies the count and error into the result. Unpinning may also reset ZTDATE from the linked
 * file.
 */
#include "browse/sticky.h"

#include "startup/bilingual.h"
#include "startup/clock.h"
#include "startup/errortext.h"
#include "store/batch.h"

#include <QFileInfo>
#include <functional>

namespace zettors
{

namespace
{

// A step returns false to report failure. An empty ID list is answered with an error before a
// connection is opened.
StickyResult runOnRecords(const QString &operation, const ConnectionState &conn,
                          const QList<qint32> &ids,
                          const std::function<bool(Connection &, const QString &, qint32)> &step)
{
    StickyResult result;
    result.operation = operation;
    if (ids.isEmpty()) {
        result.error = {kErrNothingSelected, L("No record is selected.", "没有选中的记录。")};
        return result;
    }
    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    // A table name cannot be a bound parameter, so it is quoted and put into the SQL text; the
    // values are bound.
    const QString table = quoteIdentifier(conn.table);
    const BatchResult batch =
        runBatch(db, int(ids.size()), [&](int i) { return step(db, table, ids.at(i)); });
    result.done = batch.done;
    result.error = batch.error;
    return result;
}

bool isExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

QString StickyResult::statusText() const
{
    return error.isError() ? errorText(operation, error.description, error.number) : QString();
}

StickyResult setStickyRecs(const ConnectionState &conn, const QList<qint32> &ids)
{
    return runOnRecords(
        "setStickyRecs", conn, ids, [](Connection &db, const QString &table, qint32 id) {
            // Fixed width makes text order equal time order: 5 March 2024, 14:07:09 gives
            // 20240305140709. Records stamped within the same second get equal values.
            const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
            return db.exec(QStringLiteral("UPDATE %1 SET ZTTYPE=? WHERE ID=?").arg(table),
                           {stamp, id});
        });
}

StickyResult ClearStickyRecs(const ConnectionState &conn, const QList<qint32> &ids)
{
    return runOnRecords(
        "ClearStickyRecs", conn, ids, [](Connection &db, const QString &table, qint32 id) {
            if (!db.exec(QStringLiteral("UPDATE %1 SET ZTTYPE='' WHERE ID=?").arg(table), {id}))
                return false;
            QString link;
            {
                // The inner block ends the read statement before the same table is updated below.
                Statement row(db, QStringLiteral("SELECT ZTLINK FROM %1 WHERE ID=?").arg(table),
                              {id});
                if (!row.isValid())
                    return false;
                // No row and no error leaves link empty, so the step ends as a success without
                // touching ZTDATE.
                if (row.next())
                    link = row.text(0);
                else if (row.hasError())
                    return false;
            }
            // A web address or a folder is no existing file here, so such records keep their date.
            if (!isExistingFile(link))
                return true;
            const QString fileTime = toStoredDate(QFileInfo(link).lastModified());
            return db.exec(QStringLiteral("UPDATE %1 SET ZTDATE=? WHERE ID=?").arg(table),
                           {fileTime, id});
        });
}

} // namespace zettors
