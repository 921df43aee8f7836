/*
 * Repairs the records of one table in bulk: deleting duplicates by digest, rewriting digests or
 * texts of listed records, and splitting a date prefix off titles. Each repair opens its own
 * connection from the given state and returns a result value holding counts and an error, from
 * which statusText() later builds the message. Deletions and listed repairs go through runBatch,
 * where the work done before a failure stays; the title repair is all or nothing. Duplicate
 * removal first collects IDs in one ordered scan, then hands them to deleteInSets. It reads only
 * the stored digests, so they must be current beforehand.
 */
#include "store/maintenance.h"

#include "startup/bilingual.h"
#include "startup/errortext.h"
#include "store/batch.h"
#include "store/clsmd5.h"
#include "store/normaliser.h"
#include "store/records.h"
#include "store/searchindexbuilder.h"

#include <sqlite3.h>

namespace zettors
{

QString dupRemovalText(int removed, int total)
{
    // An empty table gives 0.00 instead of dividing by zero; 2 removed of 3 gives 66.67.
    const QString percent = QString::number(total > 0 ? removed * 100.0 / total : 0.0, 'f', 2);
    const QString english =
        QStringLiteral("%1 duplicate%2 removed from total %3 records (%4%).")
            .arg(QString::number(removed), removed > 1 ? QStringLiteral("s") : QString(),
                 QString::number(total), percent);
    // The Chinese sentence names the total first, so the arguments come in a different order from
    // the English ones.
    const QString chinese = QString::fromUtf8("已从 %1 条记录中删除 %2 条重复项 (%3%)")
                                .arg(QString::number(total), QString::number(removed), percent);
    return L(english, chinese);
}

QString DupRemovalResult::statusText() const
{
    // An error wins over the count: after a partly failed removal the text names the failure, even
    // though removed may be above zero.
    if (error.isError())
        return errorText(deleteFailed ? QStringLiteral("delRecord") : QStringLiteral("delDupRec"),
                         error.description, error.number);
    return removed > 0 ? dupRemovalText(removed, total) : QString();
}

DeleteResult deleteInSets(const ConnectionState &conn, const QList<qint32> &ids)
{
    DeleteResult result;
    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    constexpr qsizetype kSet = 500;
    // Rounds up so that a last, shorter set is included: 1201 IDs give (1201 + 499) / 500 = 3
    // sets, of 500, 500 and 201. An empty list gives no sets.
    const qsizetype sets = (ids.size() + kSet - 1) / kSet;
    const QString table = quoteIdentifier(conn.table);
    auto params = [&](int set) {
        QVariantList values;
        for (const qint32 id : ids.mid(set * kSet, kSet))
            values << id;
        return values;
    };
    // One placeholder per value, so the statement text always matches the number of values bound;
    // the last set usually needs fewer.
    auto marks = [](const QVariantList &values) {
        return QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','));
    };
    // Rows deleted by each set; a set redone after the engine ended the
    // transaction counts once.
    QList<int> removed(sets, 0);
    // The set last retried row by row. It may since have succeeded, so it is compared with
    // batch.done before being used.
    int failedSet = -1;
    const BatchResult batch = runBatch(db, int(sets), [&](int set) {
        const QVariantList values = params(set);
        if (db.exec(QStringLiteral("DELETE FROM %1 WHERE ID IN (%2)").arg(table, marks(values)),
                    values)) {
            // Assigned, not added, so that a repeated run of this set overwrites its earlier
            // count.
            removed[set] = db.changes();
            return true;
        }
        // Without a transaction the single deletes below would not belong to the batch, so the set
        // is handed back to runBatch as failed.
        if (!db.inTransaction())
            return false;
        // One row refuses: the rows before it go, as they would one by one.
        failedSet = set;
        // The failed statement removed nothing that counts; the row-by-row pass starts again from
        // zero.
        removed[set] = 0;
        for (const QVariant &id : values) {
            if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(table), {id}))
                return false;
            removed[set] += db.changes();
        }
        return true;
    });
    // Only finished sets are summed here; the entry of a set that failed is left out.
    for (int set = 0; set < batch.done; ++set)
        result.deleted += removed.at(set);
    result.error = batch.error;
    // batch.done is also the index of the first unfinished set. Equality means the batch stopped
    // in the set that was retried row by row, not in a later one.
    if (batch.error.isError() && failedSet == batch.done) {
        // What of the failed set is gone was committed with the sets before.
        const QVariantList values = params(failedSet);
        Statement left(
            db,
            QStringLiteral("SELECT count(*) FROM %1 WHERE ID IN (%2)").arg(table, marks(values)),
            values);
        if (left.next())
            result.deleted += int(values.size() - left.integer(0));
    }
    return result;
}

DupRemovalResult delDupRec(const ConnectionState &conn)
{
    DupRemovalResult result;
    QList<qint32> duplicates;
    {
        // The inner block closes this reading connection before deleteInSets opens its own to
        // write.
        Connection db(conn.connString);
        if (!db.isOpen()) {
            result.error = db.error();
            return result;
        }
        // ID last makes the survivor of records stamped in the same second the
        // older one, so repeated runs agree on which copy stays.
        Statement rows(db, QStringLiteral("SELECT ID, ZTMD5 FROM %1 ORDER BY ZTMD5 ASC, ZTDATE, ID")
                               .arg(quoteIdentifier(conn.table)));
        QString previous;
        while (rows.next()) {
            ++result.total;
            const QString digest = rows.text(1); // null reads as empty
            // The sort puts equal digests side by side, so comparing with the previous row is
            // enough. Digests A, A, A, B with IDs 4, 7, 9, 2 put 7 and 9 on the list and keep 4
            // and 2.
            if (!previous.isEmpty() && digest == previous)
                duplicates.append(qint32(rows.integer(0)));
            previous = digest;
        }
        // next() ends the loop on an error as well as at the last row. Nothing is deleted on the
        // strength of an incomplete scan.
        if (!rows.isValid() || rows.hasError()) {
            result.error = db.error();
            return result;
        }
    }
    if (duplicates.isEmpty())
        return result;
    const DeleteResult deleted = deleteInSets(conn, duplicates);
    // The search index forgets them in the background.
    requestSearchIndexBuild(conn.connString, conn.table);
    // Only what delRecord really removed is reported; a failed delete must not
    // read as a successful clean-up.
    result.removed = deleted.deleted;
    if (deleted.error.isError()) {
        result.error = deleted.error;
        result.deleteFailed = true;
    }
    return result;
}

QString BatchRepairResult::statusText() const
{
    if (!error.isError())
        return {};
    return errorText(operation, failedId, error.description, error.number);
}

namespace
{

// Both batch repairs walk the listed records on one connection and write one
// column each, in one transaction with the outcome of one commit per record:
// after a failure the records before it keep their new values.
template <typename NewValue>
BatchRepairResult repairListed(const ConnectionState &conn, const QList<qint32> &ids,
                               const QString &operation, const QString &column, NewValue newValue)
{
    BatchRepairResult result;
    result.operation = operation;
    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.failedId = ids.isEmpty() ? 0 : ids.first();
        result.error = db.error();
        return result;
    }
    // The column name goes in unquoted, so callers must pass a fixed name and never outside input.
    // Text and ID are bound, so quotes in a text need no escaping.
    const QString update =
        QStringLiteral("UPDATE %1 SET %2=? WHERE ID=?").arg(quoteIdentifier(conn.table), column);
    const BatchResult batch = runBatch(db, int(ids.size()), [&](int i) {
        const RecordText record = getRecText(db, conn.table, ids.at(i));
        if (record.error.isError()) {
            // getRecText returns its error inside the record; this puts it on the connection,
            // where a failed exec leaves its own.
            db.setError(record.error.number, record.error.description);
            return false;
        }
        return db.exec(update, {newValue(record.text), ids.at(i)});
    });
    result.updated = batch.done;
    // Requested before the error check, because records written ahead of a failure have changed
    // too.
    requestSearchIndexBuild(conn.connString, conn.table);
    if (batch.error.isError()) {
        result.error = batch.error;
        // batch.done is the index of the record that failed: with IDs 7, 9, 12 and one record
        // done, failedId is 9. If all records were done and the error came afterwards, no record
        // is to blame and it is 0.
        result.failedId = batch.done < ids.size() ? ids.at(batch.done) : 0;
    }
    return result;
}

// The value a quoted literal stores: quoteSql doubles single quotes, which the
// SQL literal turns back into one; the outer blanks quoteSql trims stay trimmed.
QString unquoteSql(const QString &quoted)
{
    QString value = quoted;
    // Pairs are consumed from left to right, so four quotes in a row become two, not one.
    value.replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

// SQL function of one argument, registered by trimTitles. It returns NULL both for NULL and for
// text that toStoredDate turns into nothing, which lets the WHERE clause there skip such rows.
void storedDateFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text must be fetched before its byte count: this call may convert the value to UTF-16,
    // and the count then refers to the converted form.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    const QString stored =
        toStoredDate(QString::fromUtf16(text, bytes / qsizetype(sizeof(char16_t))));
    if (stored.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    // The length is in bytes, and SQLITE_TRANSIENT makes SQLite take its own copy, since stored is
    // gone once this function returns.
    sqlite3_result_text16(context, stored.utf16(), int(stored.size() * sizeof(char16_t)),
                          SQLITE_TRANSIENT);
}

// The same repair for an engine without the program's SQL functions: the
// titles are read, tested here and written back in one transaction.
TrimTitlesResult trimTitlesHere(Connection &db, const QString &table)
{
    TrimTitlesResult result;
    QList<std::pair<qint32, QString>> changes; // ID, title
    // Runs parallel to changes: entry i of both lists belongs to the same record, so they must be
    // appended to together.
    QStringList dates;
    {
        Statement rows(db, QStringLiteral("SELECT ID, ZTHEAD FROM %1 WHERE length(ZTHEAD) >= 12")
                               .arg(quoteIdentifier(table)));
        while (rows.next()) {
            const QString head = rows.text(1);
            // "240131094500 Report" gives "2024-01-31 09:45:00". Position 12 holds the separator,
            // whatever it is, so the title proper starts at 13.
            const QString date = QStringLiteral("20%1-%2-%3 %4:%5:%6")
                                     .arg(head.mid(0, 2), head.mid(2, 2), head.mid(4, 2),
                                          head.mid(6, 2), head.mid(8, 2), head.mid(10, 2));
            const QString stored = toStoredDate(date);
            // Titles that do not begin with a valid date are ordinary titles and stay untouched.
            if (stored.isEmpty())
                continue;
            changes.append({qint32(rows.integer(0)), head.mid(13)});
            dates.append(stored);
        }
        if (!rows.isValid() || rows.hasError()) {
            result.error = db.error();
            return result;
        }
    }
    const QString update =
        QStringLiteral("UPDATE %1 SET ZTHEAD=?, ZTDATE=? WHERE ID=?").arg(quoteIdentifier(table));
    if (!db.begin()) {
        result.error = db.error();
        return result;
    }
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // The bound order follows the statement: title, date, then the ID, although the pair holds
        // the ID first.
        if (!db.exec(update, {changes.at(i).second, dates.at(i), changes.at(i).first})) {
            result.error = db.error();
            db.rollback();
            return result;
        }
    }
    if (!db.commit()) {
        result.error = db.error();
        db.rollback();
        return result;
    }
    // Set only after the commit, so a failed run, which is rolled back, reports no changes.
    result.changed = int(changes.size());
    return result;
}

} // namespace

// Writes the ZTMD5 values by which delDupRec later groups records.
BatchRepairResult batSetMd5(const ConnectionState &conn, const QList<qint32> &ids)
{
    return repairListed(conn, ids, QStringLiteral("batSetMd5"), QStringLiteral("ZTMD5"),
                        [](const QString &text) { return clsMD5().MD5(text); });
}

// The text is cleaned in its quoted form. cleanCtrlChars only puts in spaces and question marks,
// so the doubled quotes survive it and unquoteSql can undo them.
BatchRepairResult fixErrors(const ConnectionState &conn, const QList<qint32> &ids)
{
    return repairListed(
        conn, ids, QStringLiteral("fixErrors"), QStringLiteral("ZTTEXT"),
        [](const QString &text) { return unquoteSql(cleanCtrlChars(quoteSql(text))); });
}

QString TrimTitlesResult::statusText() const
{
    return error.isError() ? trimTitlesErrorText(error.description, error.number) : QString();
}

TrimTitlesResult trimTitles(const ConnectionState &conn)
{
    TrimTitlesResult result;
    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    if (db.isServer())
        return trimTitlesHere(db, conn.table);
    // The date is assigned in its stored, sortable form whatever spelling the
    // date test accepted.
    const int rc = sqlite3_create_function_v2(db.handle(), "ZTSTOREDDATE", 1,
                                              SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                              storedDateFunction, nullptr, nullptr, nullptr);
    // The registration returns its code directly instead of going through the connection, so the
    // error is recorded there first to be read back like the others.
    if (rc != SQLITE_OK) {
        db.setErrorFromEngine(rc);
        result.error = db.error();
        return result;
    }
    // substr counts from 1 where mid counts from 0, so these are the same pieces as in
    // trimTitlesHere, and substr(ZTHEAD,14) below equals mid(13).
    const QString date = QStringLiteral(
        "'20' || substr(ZTHEAD,1,2) || '-' || substr(ZTHEAD,3,2) || '-' || substr(ZTHEAD,5,2)"
        " || ' ' || substr(ZTHEAD,7,2) || ':' || substr(ZTHEAD,9,2) || ':' || substr(ZTHEAD,11,2)");
    // An UPDATE evaluates its right-hand sides on the old row, so ZTDATE still sees the full title
    // although ZTHEAD is assigned first.
    const QString sql = QStringLiteral("UPDATE %1 SET ZTHEAD=substr(ZTHEAD,14), "
                                       "ZTDATE=ZTSTOREDDATE(%2) "
                                       "WHERE ISDATE(%2) AND ZTSTOREDDATE(%2) IS NOT NULL")
                            .arg(quoteIdentifier(conn.table), date);
    if (!db.exec(sql)) {
        result.error = db.error();
        return result;
    }
    result.changed = db.changes();
    requestSearchIndexBuild(conn.connString, conn.table);
    return result;
}

} // namespace zettors
