// Store benchmarks: the title query, inserts, duplicate removal and
// compaction, each beside a reference measured in the same run on the same
// file. Prints a table; asserts nothing.
//
//   bench_store [--sizes 10000,100000] [--runs 5] [--short-bodies]
//
// --short-bodies generates notebooks of titles and one- or two-line bodies,
// which is how the million-record figures are made.

#include "common/corpus.h"
#include "common/rawsqlite.h"
#include "common/timing.h"

#include "browse/titlequery.h"
#include "startup/appstate.h"
#include "store/engine.h"
#include "store/maintenance.h"
#include "store/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace zettors;
using namespace zettors::bench;

namespace
{

// Timed runs per figure. Batch inserts, duplicate removal and compaction use half of it, rounded
// down but at least 1, so 5 gives 2.
int g_runs = 5;
bool g_shortBodies = false;

// The column widths repeat those in printRow and have to change together with them.
void printHeader()
{
    std::printf("%-8s %-44s %12s %12s %8s  %s\n", "records", "figure", "zettors ms", "reference",
                "ratio", "notes");
    std::printf("%s\n", QByteArray(110, '-').constData());
}

// A reference of 0 means there is none, and its column and the ratio show a dash. Otherwise 30 ms
// as reference against 10 ms prints 3.00x, and 10 ms against 20 ms prints 0.50x. A time of 0 also
// gives a dash, which avoids a division by zero.
void printRow(int records, const QString &figure, double ms, double reference, const QString &notes)
{
    const QByteArray ref = reference > 0 ? QByteArray::number(reference, 'f', 2) : QByteArray("-");
    const QByteArray ratio = reference > 0 && ms > 0
                                 ? QByteArray::number(reference / ms, 'f', 2) + 'x'
                                 : QByteArray("-");
    std::printf("%-8d %-44s %12.2f %12s %8s  %s\n", records, figure.toUtf8().constData(), ms,
                ref.constData(), ratio.constData(), notes.toUtf8().constData());
    std::fflush(stdout);
}

// The reference connections write as the program's engine does, each change
// durable on disk before the next.
constexpr char kDurableWrites[] = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL";

struct SearchedText {
    QString title, body, link;
};

// Every record's searched columns, read once so the scan below times only
// the matching.
QList<SearchedText> loadSearchedText(sqlite3 *db, const QString &table)
{
    QList<SearchedText> texts;
    sqlite3_stmt *stmt = nullptr;
    const QString sql =
        QStringLiteral("SELECT ZTHEAD, ZTTEXT, ZTLINK FROM %1").arg(quoteIdentifier(table));
    // If the statement cannot be prepared the list stays empty, and the scan then reports 0 rows.
    if (sqlite3_prepare16_v2(db, sql.utf16(), -1, &stmt, nullptr) != SQLITE_OK)
        return texts;
    // SQLite counts bytes here while fromUtf16 wants code units, hence the division: a title of 5
    // letters has 10 bytes. A NULL column has 0 bytes and becomes an empty string.
    const auto column = [stmt](int i) {
        return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_text16(stmt, i)),
                                  sqlite3_column_bytes16(stmt, i) / 2);
    };
    while (sqlite3_step(stmt) == SQLITE_ROW)
        texts.append({column(0), column(1), column(2)});
    sqlite3_finalize(stmt);
    return texts;
}

// The words of a keyword in order inside one text, as '%a%b%' asks.
bool containsInOrder(const QString &text, const QStringList &words)
{
    // Each search starts behind the previous match, so words cannot overlap: with ab and b, the
    // text xab matches ab at 1, goes on from 3 and fails, while xabb succeeds. The leftmost match
    // is enough, as it leaves the most text for the words after it. An empty list matches every
    // text.
    qsizetype from = 0;
    for (const QString &word : words) {
        const qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        from = at + word.size();
    }
    return true;
}

// A plain substring scan of the same columns in memory: the floor any
// search of these bodies has to beat without an index.
int scanTexts(const QList<SearchedText> &texts, const QString &keyword)
{
    // A keyword a%b becomes a and b. SkipEmptyParts drops the empty strings that leading, trailing
    // or doubled percent signs would leave.
    const QStringList words = keyword.split(QLatin1Char('%'), Qt::SkipEmptyParts);
    int rows = 0;
    // The or-chain adds 1 at most, so a record that matches in title and body counts once, just as
    // it is one row of the query.
    for (const SearchedText &t : texts)
        rows += containsInOrder(t.title, words) || containsInOrder(t.body, words) ||
                containsInOrder(t.link, words);
    return rows;
}

void benchTitleQuery(int records, const QString &path)
{
    const QString table = corpusTable();
    Connection program(connStringFor(path));
    RawConnection builtin(path, kDurableWrites);
    if (!program.isOpen()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return;
    }
    // Loaded once, before any clock starts. The text of all records stays in memory until the
    // function ends, so the need grows with the corpus.
    const QList<SearchedText> texts = loadSearchedText(builtin.handle(), table);
    for (const CorpusKeyword &keyword : corpusKeywords()) {
        TitleQuery full;
        full.columns = {QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT"),
                        QStringLiteral("ZTLINK")};
        full.keyword = searchKeyword(keyword.text);
        // A copy that differs in its columns alone, so the one pattern below serves both
        // statements.
        TitleQuery titles = full;
        titles.columns = {QStringLiteral("ZTHEAD"), QStringLiteral("ZTLINK")};
        const QString pattern = likePattern(full.keyword);
        const QString fullSql = titleQuerySql(table, full);
        const QString titlesSql = titleQuerySql(table, titles);

        int rows = 0, builtinRows = 0, titleRows = 0;
        // This time is used three times: against the built-in LIKE, against the scan in memory,
        // and as the reference of the titles-only query.
        const double registered =
            medianMs(g_runs, [&] { rows = runRows(program.handle(), fullSql, {pattern}); });
        const double reference =
            medianMs(g_runs, [&] { builtinRows = runRows(builtin.handle(), fullSql, {pattern}); });
        printRow(
            records, QStringLiteral("title query, full text, %1").arg(keyword.label), registered,
            reference,
            QStringLiteral("ref: built-in LIKE; rows %1 (built-in %2)").arg(rows).arg(builtinRows));
        if (!keyword.text.isEmpty()) { // with no word there is nothing to scan for
            int scannedRows = 0;
            const double scan =
                medianMs(g_runs, [&] { scannedRows = scanTexts(texts, full.keyword); });
            printRow(records, QStringLiteral("title query, full text, %1").arg(keyword.label),
                     registered, scan,
                     QStringLiteral("ref: substring scan of the same text in memory; rows %1")
                         .arg(scannedRows));
        }
        // The full-text time is the reference here, so the ratio tells what leaving out the bodies
        // gains: 60 ms with them and 10 ms without prints 6.00x.
        const double noBodies =
            medianMs(g_runs, [&] { titleRows = runRows(program.handle(), titlesSql, {pattern}); });
        printRow(
            records, QStringLiteral("title query, titles only, %1").arg(keyword.label), noBodies,
            registered,
            QStringLiteral("ref: same query with full text; rows %1; target < 50 ms at 100k, >= 5x")
                .arg(titleRows));
    }
    // The whole search as the window runs it, on its own connection.
    ConnectionState conn;
    conn.connString = connStringFor(path);
    conn.table = table;
    TitleQuery common;
    common.columns = {QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT"), QStringLiteral("ZTLINK")};
    common.keyword = searchKeyword(QString::fromUtf8(CorpusWords::common));
    int listed = 0;
    // dbQuery gets connection settings and not an open connection, so opening one is part of the
    // time. The 0 passed to printRow stands for no reference.
    const double whole = medianMs(g_runs, [&] { listed = int(dbQuery(conn, common).rows.size()); });
    printRow(records, QStringLiteral("dbQuery, full text, common word"), whole, 0,
             QStringLiteral("own connection, rows into a list: %1").arg(listed));
}

// The number keeps the bodies distinct: i = 3 gives snippet 3 and a last line ending in 23757.
QString sampleBody(int i)
{
    return QStringLiteral("Benchmark snippet %1\r\nSome body text that is long enough to look "
                          "like a note, with a second line.\r\nAnd a third one %2.")
        .arg(i)
        .arg(i * 7919);
}

// Compares insertRecord with bare SQLite, first with a connection per record, then with 10,000
// records in one transaction. All parts write to the same file, which keeps growing; nothing is
// undone here because the benchmarks after it copy the corpus again.
void benchInserts(int records, const QString &cached, const QString &work)
{
    QString error;
    if (!copyCorpus(cached, work, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    ConnectionState conn;
    conn.connString = connStringFor(work);
    conn.table = corpusTable();
    const QByteArray rawPath = QFile::encodeName(work);
    // Title and body are bound and the rest is constant, so the reference computes no digest or
    // date per record.
    const QString insertSql =
        QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                       "ZTMD5) VALUES (?1, ?2, '', '2024-01-01 00:00:00', '', "
                       "'0123456789abcdef0123456789abcdef')")
            .arg(quoteIdentifier(conn.table));

    constexpr int kSingles = 200;
    // Shared by all four parts and not reset, so no body repeats: the first loop uses 0 to 199,
    // the raw one 200 to 399, and the batches go on from 400.
    int counter = 0;
    QList<double> single;
    for (int i = 0; i < kSingles; ++i) {
        QString handOver;
        QElapsedTimer timer;
        timer.start();
        insertRecord(conn, sampleBody(counter++), QString(), QString(), handOver);
        single.append(double(timer.nsecsElapsed()) / 1e6);
    }
    QList<double> rawSingle;
    for (int i = 0; i < kSingles; ++i) {
        QElapsedTimer timer;
        timer.start();
        RawConnection raw(work, kDurableWrites);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare16_v2(raw.handle(), insertSql.utf16(), -1, &stmt, nullptr);
        const QString body = sampleBody(counter++);
        // The length is in bytes: 20 bytes are 10 UTF-16 units, so the title is the word Benchmark
        // and the space after it. SQLITE_TRANSIENT makes SQLite copy the text during the call, so
        // body need not outlive it.
        sqlite3_bind_text16(stmt, 1, body.utf16(), 20, SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 2, body.utf16(), int(body.size() * 2), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        rawSingle.append(double(timer.nsecsElapsed()) / 1e6);
    }
    printRow(records, QStringLiteral("insertRecord, own connection each"), median(single),
             median(rawSingle),
             QStringLiteral("per record; ref: open, one INSERT, close (FULL sync)"));

    constexpr int kBatch = 10000;
    // Each run adds another 10,000 rows to the same file, so the raw batches afterwards start from
    // a larger one. Opening the connection and committing are part of the time.
    const double batch = medianMs(std::max(1, g_runs / 2), [&] {
        Connection db(conn.connString);
        db.begin();
        for (int i = 0; i < kBatch; ++i) {
            QString handOver;
            insertRecord(db, conn.table, sampleBody(counter++), QString(), QString(), handOver);
        }
        db.commit();
    });
    const double rawBatch = medianMs(std::max(1, g_runs / 2), [&] {
        RawConnection raw(work, kDurableWrites);
        // Takes the write lock at the start of the transaction and not at the first INSERT.
        sqlite3_exec(raw.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare16_v2(raw.handle(), insertSql.utf16(), -1, &stmt, nullptr);
        for (int i = 0; i < kBatch; ++i) {
            const QString body = sampleBody(counter++);
            sqlite3_bind_text16(stmt, 1, body.utf16(), 20, SQLITE_TRANSIENT);
            sqlite3_bind_text16(stmt, 2, body.utf16(), int(body.size() * 2), SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            // A stepped statement has to be reset before new values are bound, or the next bind
            // fails with SQLITE_MISUSE. The old bindings survive the reset, and the next round
            // overwrites both.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw.handle(), "COMMIT", nullptr, nullptr, nullptr);
    });
    // batch is in ms for 10,000 records, so 250 ms gives 40,000 records/s.
    printRow(records, QStringLiteral("insertRecord x 10,000, one transaction"), batch, rawBatch,
             QStringLiteral("%1 records/s; ref: one prepared INSERT reused")
                 .arg(qRound(kBatch / (batch / 1000.0))));
}

void benchDuplicates(int records, const QString &cached, const QString &work)
{
    ConnectionState conn;
    conn.connString = connStringFor(work);
    conn.table = corpusTable();
    QString error;
    DupRemovalResult last;
    const int runs = std::max(1, g_runs / 2);
    // A removal leaves no duplicates for a second run, so the last argument restores the file from
    // the corpus. This also discards the rows that benchInserts added.
    const double program = medianMs(
        runs, [&] { last = delDupRec(conn); }, [&] { copyCorpus(cached, work, error); });
    int rawRemoved = 0;
    const double reference = medianMs(
        runs,
        [&] {
            RawConnection raw(work, kDurableWrites);
            sqlite3_stmt *scan = nullptr;
            // Sorting by digest puts equal records side by side, so comparing with the previous
            // row is enough. Date and ID order the equal ones, so the earliest is met first and
            // stays.
            const QString sql =
                QStringLiteral("SELECT ID, ZTMD5 FROM %1 ORDER BY ZTMD5 ASC, ZTDATE, ID")
                    .arg(quoteIdentifier(conn.table));
            sqlite3_prepare16_v2(raw.handle(), sql.utf16(), -1, &scan, nullptr);
            QList<qint64> ids;
            QByteArray previous;
            while (sqlite3_step(scan) == SQLITE_ROW) {
                const QByteArray digest(
                    reinterpret_cast<const char *>(sqlite3_column_text(scan, 1)),
                    sqlite3_column_bytes(scan, 1));
                // Records without a digest are not taken for duplicates, although they sort
                // together. For the digests empty, empty, a, a, b only the fourth row's ID is
                // collected.
                if (!previous.isEmpty() && digest == previous)
                    ids.append(sqlite3_column_int64(scan, 0));
                previous = digest;
            }
            // The scan ends before the deletes begin, so no row is removed under an open cursor;
            // the IDs wait in memory.
            sqlite3_finalize(scan);
            sqlite3_exec(raw.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt *del = nullptr;
            const QString delSql =
                QStringLiteral("DELETE FROM %1 WHERE ID=?1").arg(quoteIdentifier(conn.table));
            sqlite3_prepare16_v2(raw.handle(), delSql.utf16(), -1, &del, nullptr);
            for (qint64 id : ids) {
                sqlite3_bind_int64(del, 1, id);
                sqlite3_step(del);
                sqlite3_reset(del);
            }
            sqlite3_finalize(del);
            sqlite3_exec(raw.handle(), "COMMIT", nullptr, nullptr, nullptr);
            rawRemoved = int(ids.size());
        },
        [&] { copyCorpus(cached, work, error); });
    printRow(
        records, QStringLiteral("delDupRec"), program, reference,
        QStringLiteral("removed %1 of %2 (raw %3)%4; ref: raw scan + deletes in one transaction; "
                       "target < 1 s at 100k")
            .arg(last.removed)
            .arg(last.total)
            .arg(rawRemoved)
            .arg(last.error.isError() ? QStringLiteral(" ERROR ") + last.statusText() : QString()));
}

void benchCompaction(int records, const QString &cached, const QString &work)
{
    QString error;
    CompactResult last;
    ConnectionState conn;
    conn.connString = connStringFor(work);
    conn.table = corpusTable();
    // Compacted after the duplicate removal, so there are free pages to drop.
    const auto prepare = [&] {
        // Both steps are needed for a run: the copy brings back the uncompacted file, and
        // delDupRec then frees pages in it.
        copyCorpus(cached, work, error);
        delDupRec(conn);
    };
    const int runs = std::max(1, g_runs / 2);
    const double program = medianMs(
        runs, [&] { last = compactDb(work); }, prepare);
    // VACUUM INTO leaves its source unchanged and writes a new file, here beside the work file.
    const QString target = work + QStringLiteral(".vacuumed");
    const double reference = medianMs(
        runs,
        [&] {
            RawConnection raw(work, kDurableWrites);
            sqlite3_stmt *stmt = nullptr;
            // The file name is bound as a parameter, so a quote in the path needs no escaping.
            sqlite3_prepare_v2(raw.handle(), "VACUUM INTO ?1", -1, &stmt, nullptr);
            const QByteArray name = QFile::encodeName(target);
            sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_finalize(stmt);
        },
        [&] {
            // VACUUM INTO fails if the target exists and is not empty, so the file of the previous
            // run has to go first.
            QFile::remove(target);
            prepare();
        });
    QFile::remove(target);
    // The sizes come from the last run of compactDb. A failure does not end the benchmark; its
    // message joins the notes.
    printRow(records, QStringLiteral("compactDb after delDupRec"), program, reference,
             QStringLiteral("%1 -> %2 KB%3; ref: bare VACUUM INTO (no flush, no rename)")
                 .arg(kilobytesText(last.before), kilobytesText(last.after),
                      last.ok ? QString() : QStringLiteral(" FAILED: ") + last.message));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QList<int> sizes{10000, 100000};
    const QStringList args = application.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : args.at(i + 1).split(QLatin1Char(',')))
                sizes.append(size.toInt());
        } else if (args.at(i) == QLatin1String("--runs")) {
            g_runs = std::max(1, args.at(i + 1).toInt());
        }
    }
    // Looked up apart from the loop, which stops before the last argument and would miss the flag
    // there.
    g_shortBodies = args.contains(QLatin1String("--short-bodies"));

    const QString dataFolder = benchDataFolder();
    const QString workFolder = QDir(dataFolder).filePath(QStringLiteral("work"));
    QDir().mkpath(workFolder);
    app().programFolder = workFolder; // compaction's temporary file goes here

    std::printf("store benchmarks: medians of %d runs (destructive figures: %d), data in %s\n",
                g_runs, std::max(1, g_runs / 2), qPrintable(dataFolder));
    std::printf("ratio = reference / zettors (above 1: zettors is faster)%s\n\n",
                g_shortBodies ? "; titles and short bodies" : "");
    printHeader();
    for (const int records : sizes) {
        CorpusParameters params;
        params.records = records;
        // Gives delDupRec something to remove: a fraction of 0.10 of 10,000 records is 1,000.
        params.duplicateFraction = 0.10;
        params.maxBodyLength = g_shortBodies ? 400 : 0; // one or two lines
        QElapsedTimer timer;
        timer.start();
        QString error;
        const QString cached = cachedCorpus(params, error);
        // A corpus that cannot be made or copied ends the program with 1, and the remaining sizes
        // are not measured.
        if (cached.isEmpty()) {
            std::fprintf(stderr, "corpus of %d records failed: %s\n", records, qPrintable(error));
            return 1;
        }
        std::printf("%-8d corpus %s, %s KB, ready in %.1f s\n", records,
                    qPrintable(QFileInfo(cached).fileName()),
                    qPrintable(kilobytesText(QFileInfo(cached).size())), timer.elapsed() / 1000.0);
        const QString work = QDir(workFolder).filePath(QStringLiteral("work-%1.mdb").arg(params.key()));
        QString copyError;
        if (!copyCorpus(cached, work, copyError)) {
            std::fprintf(stderr, "%s\n", qPrintable(copyError));
            return 1;
        }
        // The title query comes first because it reads the copy made just above while that is
        // unchanged. The other three replace the file with fresh copies, so they must run one
        // after another on this shared path.
        benchTitleQuery(records, work);
        benchInserts(records, cached, work);
        benchDuplicates(records, cached, work);
        benchCompaction(records, cached, work);
        QFile::remove(work);
        std::printf("\n");
    }
    return 0;
}
