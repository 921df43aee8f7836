/*
 * Copies a snippet table between two connections, for the command line or for a direct caller. The
 * arguments become a request; copyTable opens and counts the source, opens or creates the target
 * table, moves the rows in batches and then finishes the target. Both ends go through Connection
 * and Statement, so a file and a server take the same path except when the table is created and
 * finished. Each batch is a transaction of its own, so a failure leaves the earlier batches in the
 * target and the result says how many records they held.
 */
#include "store/copytable.h"

#include "startup/serverconnstring.h"
#include "store/dialect.h"
#include "store/servertables.h"
#include "store/tables.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <limits>

namespace zettors
{

namespace
{

// The order counts: copyRows reads ID as column 0 and these as columns 1 to 6, so its loop bound
// has to change together with this list.
const QString kColumns = QStringLiteral("ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5");
const QStringList kColumnList = kColumns.split(QStringLiteral(", "));

// created: the table is new, made here. A new server table gets its
// indexes after the copy (finishTarget): building them once is many times
// faster than keeping them up to date row by row.
bool openTarget(Connection &db, const QString &table, bool &created, EngineError &error)
{
    created = false;
    if (!db.isOpen()) {
        error = db.error();
        return false;
    }
    if (db.tables().contains(table))
        return true;
    // Set before the table is made, so it is also true when creating it fails; the value is of use
    // only after a return of true.
    created = true;
    if (db.isServer()) {
        serverHasTrigrams(db);
        if (!db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(quoteIdentifier(table), db.dialect().snippetTableColumns()))) {
            error = db.error();
            return false;
        }
        return true;
    }
    if (!ensureSnippetTable(db, table)) {
        error = db.error();
        return false;
    }
    if (!db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                     .arg(quoteIdentifier(table), db.dialect().snippetTableColumns()))) {
        error = db.error();
        return false;
    }
    if (!ensureSearchIndexes(db, table)) {
        error = db.error();
        return false;
    }
    return true;
}

// A server table's indexes, when it is new, and fresh statistics: the
// planner judges the searches by them, and a bulk load leaves them stale.
// The vacuum marks the pages all-visible, which index-only scans need.
bool finishTarget(Connection &db, const QString &table, bool created, EngineError &error)
{
    // A file's search indexes were already made in openTarget.
    if (!db.isServer())
        return true;
    bool indexed = true;
    if (created) {
        // The trigram indexes build many times faster with room to sort in
        // than with the server's default of 64 MB.
        db.exec(QStringLiteral("SET maintenance_work_mem = '512MB'"));
        indexed = ensureServerIndexes(db, table);
        // Taken before the RESET, because exec clears the connection's error when it starts.
        error = db.error();
        // Runs after a failure too: the session is shared, and the setting would otherwise outlive
        // this copy.
        db.exec(QStringLiteral("RESET maintenance_work_mem"));
    }
    if (!indexed)
        return false;
    // PostgreSQL refuses VACUUM inside a transaction block, so this has to come after the last
    // batch was committed or rolled back.
    if (!db.exec(QStringLiteral("VACUUM (ANALYZE) %1").arg(quoteIdentifier(table)))) {
        error = db.error();
        return false;
    }
    return true;
}

// count(*) gives one row even for an empty table, so no row means the query failed. Callers test
// the error, not the -1.
qint64 rowCount(Connection &db, const QString &table, EngineError &error)
{
    Statement count(db, QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
    if (!count.next()) {
        error = db.error();
        return -1;
    }
    return count.integer(0);
}

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Pages by ID instead of by offset: with a batch size of 2 and the IDs 3, 7 and 9, the first round
// reads 3 and 7, the second asks for IDs above 7 and reads 9, and the third finds nothing and ends
// the copy.
void copyRows(Connection &source, Connection &target, const CopyTableRequest &request,
              CopyTableResult &result, const std::function<void(qint64, qint64)> &progress)
{
    const QString read = QStringLiteral("SELECT ID, %1 FROM %2 WHERE ID > ? ORDER BY ID LIMIT ?")
                             .arg(kColumns, quoteIdentifier(request.sourceTable));
    qint64 lastId = std::numeric_limits<qint32>::min(); // IDs are 32-bit
    for (;;) {
        QList<QVariantList> rows;
        {
            // The inner block ends this statement before the target is written: when both tables
            // are in one file, a read still open would keep the other connection from committing.
            // A batch size below 1 becomes 1, as LIMIT 0 would look like the end of the table.
            Statement batch(source, read, {lastId, qMax(1, request.batchSize)});
            while (batch.next()) {
                lastId = batch.integer(0);
                QVariantList row;
                // NULL travels as an invalid QVariant, so it does not turn into an empty text in
                // the target.
                for (int column = 1; column <= 6; ++column)
                    row.append(batch.isNull(column) ? QVariant() : QVariant(batch.text(column)));
                rows.append(row);
            }
            // next() returns false at the end and on a failure alike; without this test a failed
            // read would pass for a complete copy.
            if (!batch.isValid() || batch.hasError()) {
                result.error = source.error();
                return;
            }
        }
        if (rows.isEmpty())
            return;
        // If a later step of the three fails, the transaction is still open; the rollback drops
        // this batch alone, and copied keeps counting committed rows.
        if (!target.begin() || !target.insertRows(request.targetTable, kColumnList, rows) ||
            !target.commit()) {
            result.error = target.error();
            target.rollback();
            return;
        }
        result.copied += rows.size();
        if (progress)
            progress(result.copied, result.total);
    }
}

} // namespace

CopyTableResult copyTable(const CopyTableRequest &request,
                          const std::function<void(qint64, qint64)> &progress)
{
    CopyTableResult result;
    Connection source(request.sourceConn);
    if (!source.isOpen()) {
        result.error = source.error();
        return result;
    }
    // Opening and counting the source comes first, so a wrong source never creates a target file.
    // The total only serves the progress: records added behind the last ID read are copied as
    // well, and copied can then exceed it.
    result.total = rowCount(source, request.sourceTable, result.error);
    if (result.error.isError())
        return result;

    // Only a file target may be created; a server's database must exist.
    const bool file = !isServerConnString(request.targetConn);
    Connection target(request.targetConn,
                      file && !QFileInfo::exists(dataSourceOf(request.targetConn))
                          ? Connection::Mode::Create
                          : Connection::Mode::ReadWrite);
    bool created = false;
    if (!openTarget(target, request.targetTable, created, result.error))
        return result;
    const qint64 present = rowCount(target, request.targetTable, result.error);
    if (result.error.isError())
        return result;
    if (present > 0 && !request.append) {
        result.error = {kErrTableExists,
                        QStringLiteral("The target table %1 holds %2 records; give --append to "
                                       "add to them.")
                            .arg(request.targetTable)
                            .arg(present)};
        return result;
    }

    copyRows(source, target, request, result, progress);
    // Runs even after a failed copy, so that the batches already committed get their indexes and
    // statistics. The copy's own error takes precedence over one from here.
    EngineError finished;
    if (!finishTarget(target, request.targetTable, created, finished) && !result.error.isError())
        result.error = finished;
    return result;
}

// Has three outcomes: nothing, a request with usage set, which is not filled in and must not be
// run, and a complete request with usage empty.
std::optional<CopyTableRequest> copyTableCommand(const QStringList &arguments, QString &usage)
{
    usage.clear();
    if (arguments.isEmpty() || arguments.first() != QLatin1String("--copy-table"))
        return std::nullopt;
    QStringList rest = arguments.mid(1);
    CopyTableRequest request;
    // The switch may stand anywhere and be repeated; it is taken out before the four positions are
    // counted.
    request.append = rest.removeAll(QStringLiteral("--append")) > 0;
    if (rest.size() != 4 || rest.at(1).isEmpty() || rest.at(3).isEmpty()) {
        usage = QStringLiteral("usage: zettors --copy-table \"<source connection string>\" "
                               "<table> \"<target connection string>\" <table> [--append]");
        return request;
    }
    request.sourceConn = rest.at(0);
    request.sourceTable = rest.at(1);
    request.targetConn = rest.at(2);
    request.targetTable = rest.at(3);
    return request;
}

// The exit status is 0 for a complete copy, 1 for an error, even when some batches were committed,
// and 2 for wrong arguments.
std::optional<int> runCopyTableCommand(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    QString usage;
    const std::optional<CopyTableRequest> request = copyTableCommand(arguments, usage);
    if (!request)
        return std::nullopt;
    if (!usage.isEmpty()) {
        print(stderr, usage);
        return 2;
    }
    const CopyTableResult result = copyTable(*request, [](qint64 copied, qint64 total) {
        print(stdout, QStringLiteral("%1 of %2 records copied").arg(copied).arg(total));
    });
    if (result.error.isError()) {
        print(stderr, QStringLiteral("copy-table: %1 (%2); %3 records were copied.")
                          .arg(result.error.description)
                          .arg(result.error.number)
                          .arg(result.copied));
        return 1;
    }
    // Both names are filled in by one arg call, so a source table named "a%3" is printed as it is
    // and not taken for a place marker.
    print(stdout, QStringLiteral("%1 records copied from %2 to %3.")
                      .arg(result.copied)
                      .arg(request->sourceTable, request->targetTable));
    return 0;
}

} // namespace zettors
