// Full-text search with and without the trigram index: SQLite's built-in LIKE,
// the program's LIKE and the index, per keyword of the store benchmark; the
// whole search as the window runs it (query, list fill, first paint); building
// the index, the file's growth, and import throughput with and without it.
// Prints tables; asserts nothing.
//
//   bench_searchindex [--sizes 10000,100000,1000000] [--runs 5] [--imports 50000]
//
// The largest corpus has titles and short bodies (40 to 240 characters).

#include "common/corpus.h"
#include "common/rawsqlite.h"
#include "common/timing.h"

#include "browse/titlequery.h"
#include "startup/appstate.h"
#include "store/engine.h"
#include "store/records.h"
#include "store/searchindex.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"
#include "widgets/titlelistmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>

using namespace zettors;
using namespace zettors::bench;

namespace
{

int g_runs = 5;

// One untimed call comes before the timed ones, so work must be repeatable and reset its own
// counters. The default argument is evaluated at each call, so a value set by --runs takes effect
// here.
double timeMs(const std::function<void()> &work, int runs = g_runs)
{
    work(); // warm the cache and the prepared pattern
    return medianMs(runs, work);
}

struct Keyword {
    const char *label;
    QString text;
};

QList<Keyword> keywords()
{
    return {{"empty keyword", QString()},
            {"rare word", QString::fromUtf8(CorpusWords::rare)},
            {"common word", QString::fromUtf8(CorpusWords::common)},
            {"two words", QString::fromUtf8(CorpusWords::first) + QLatin1Char(' ') +
                              QString::fromUtf8(CorpusWords::second)},
            {"chinese word (2 chars)", QString::fromUtf8(CorpusWords::chinese)},
            {"absent word", QStringLiteral("zyxwvut")}};
}

// A new QFileInfo per call reads the size from disk again; the figures before and after the index
// build depend on that.
qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// memmem over every body held in memory: the floor of an unindexed scan.
double memmemMs(const QList<QByteArray> &bodies, const QByteArray &needle, int &hits)
{
    // Adds 1 per body that holds the needle, however often it occurs there. Bytes are compared
    // exactly, without case folding. The caller keeps an empty needle away, which would match
    // every body.
    return timeMs([&] {
        // The work runs more than once per timing; without the reset, 40 matching bodies would
        // count as 80 after two calls.
        hits = 0;
        for (const QByteArray &body : bodies)
            hits += memmem(body.constData(), size_t(body.size()), needle.constData(),
                           size_t(needle.size())) != nullptr;
    });
}

QList<QByteArray> loadBodies(const QString &path)
{
    QList<QByteArray> bodies;
    RawConnection db(path);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT ZTTEXT FROM Memo", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        bodies.append(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                                 sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return bodies;
}

// The fill on the worker thread while the window keeps saving records: how
// long the fill takes and how long a save waits for the worker's chunks.
void benchBackgroundFill(const QString &cached, const QString &folder)
{
    // Uses a copy of its own, since the caller has already filled the index in its working file
    // and little would be left to build.
    const QString path = QDir(folder).filePath(QStringLiteral("background.mdb"));
    QString error;
    if (!copyCorpus(cached, path, error))
        return;
    ConnectionState conn;
    conn.connString = connStringFor(path);
    conn.table = corpusTable();
    {
        // The new index is committed and the connection closed before the worker is asked to fill
        // it; uncommitted, it would be invisible to the worker's connection.
        Connection db(conn.connString);
        db.begin();
        ensureSearchIndex(db, conn.table);
        db.commit();
    }
    QElapsedTimer fill;
    fill.start();
    requestSearchIndexBuild(conn.connString, conn.table);
    QList<double> waits;
    QString handOver;
    // Each wait of up to 100 ms that ends with the fill still running is followed by one save, so
    // a fill of 2 s allows about 20 saves at most.
    while (!waitForSearchIndexBuilds(100)) {
        QElapsedTimer save;
        save.start();
        insertRecord(conn, QStringLiteral("saved while filling %1").arg(waits.size()), QString(),
                     QString(), handOver);
        waits.append(double(save.nsecsElapsed()) / 1e6);
    }
    const double seconds = double(fill.nsecsElapsed()) / 1e9;
    // A fill that ends within the first wait leaves waits empty. max_element would then return
    // end(), which must not be dereferenced, so the slowest save is given as 0.0.
    std::printf("background fill: %.1f s; %lld saves meanwhile, median %.1f ms, slowest %.1f ms; "
                "ready: %s\n",
                seconds, qlonglong(waits.size()), median(waits),
                waits.isEmpty() ? 0.0 : *std::max_element(waits.begin(), waits.end()),
                searchIndexReady(path, conn.table) ? "yes" : "no");
    QFile::remove(path);
}

// Measures one corpus size. The index build comes first because the indexed queries further down
// read what it filled. A corpus or copy that fails is reported on stderr and ends this size, while
// main goes on with the next.
void benchCorpus(int records, const QString &folder)
{
    CorpusParameters params;
    params.records = records;
    // From one million records on, bodies are capped at 240 characters. The heading printed below
    // calls them short whenever the cap is above 0.
    if (records >= 1000000)
        params.maxBodyLength = 240;
    QString error;
    QElapsedTimer generating;
    generating.start();
    const QString cached = cachedCorpus(params, error);
    if (cached.isEmpty()) {
        std::fprintf(stderr, "corpus: %s\n", qPrintable(error));
        return;
    }
    const QString work = QDir(folder).filePath(QStringLiteral("search-%1.mdb").arg(records));
    if (!copyCorpus(cached, work, error)) {
        std::fprintf(stderr, "copy: %s\n", qPrintable(error));
        return;
    }
    ConnectionState conn;
    conn.connString = connStringFor(work);
    conn.table = corpusTable();
    // Has to be read before the index exists, as the growth figure is the difference between this
    // size and the one after the fill.
    const qint64 before = fileSize(work);

    // Building the index for the whole notebook at once.
    QElapsedTimer building;
    building.start();
    {
        Connection db(conn.connString);
        db.begin();
        ensureSearchIndex(db, conn.table);
        db.commit();
    }
    const IndexFillResult fill = fillSearchIndex(conn.connString, conn.table, 0);
    const double buildSeconds = double(building.nsecsElapsed()) / 1e9;
    const qint64 after = fileSize(work);
    std::printf("\n== %d records (%s), corpus %.1f MB ==\n", records,
                params.maxBodyLength > 0 ? "short bodies" : "full bodies", double(before) / 1e6);
    // Growth is relative to the size before, so 50 MB growing to 80 MB prints +60.0%. The rate
    // divides the rows added by the whole build time, creation and commit of the index included.
    std::printf("index build: %.1f s for %lld rows (%.0f rows/s)%s; file %.1f MB -> %.1f MB "
                "(+%.1f%%)\n",
                buildSeconds, qlonglong(fill.added), double(fill.added) / buildSeconds,
                fill.complete ? "" : " INCOMPLETE", double(before) / 1e6, double(after) / 1e6,
                100.0 * double(after - before) / double(before));

    if (records <= 100000)
        benchBackgroundFill(cached, folder);

    const QList<QByteArray> bodies = loadBodies(work);
    // Two connections to the same file run the same SQL, one with the program's LIKE and one with
    // SQLite's. Both stay open over all searches, unlike in the end-to-end figures.
    Connection program(conn.connString);
    RawConnection builtin(work);
    TitleListModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(300, 800);
    view.show();
    // Handles the pending show and layout events now, so that they do not fall into the first
    // end-to-end timing.
    QCoreApplication::processEvents();

    std::printf("%-24s %10s %10s %10s %10s %10s %10s %8s %8s\n", "keyword (full text)", "built-in",
                "faster", "index", "memmem", "e2e scan", "e2e index", "rows", "x b-in");
    QList<std::pair<Keyword, QStringList>> searches;
    const QStringList allColumns = {QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT"),
                                    QStringLiteral("ZTLINK")};
    for (const Keyword &keyword : keywords())
        searches.append({keyword, allColumns});
    searches.append({{"rare word, titles only", QString::fromUtf8(CorpusWords::rare)},
                     {QStringLiteral("ZTHEAD"), QStringLiteral("ZTLINK")}});
    for (const auto &[keyword, columns] : searches) {
        TitleQuery q;
        q.columns = columns;
        q.keyword = searchKeyword(keyword.text);
        const QString pattern = likePattern(q.keyword);
        const QString plainSql = titleQuerySql(conn.table, q);
        const SearchIndexPlan plan = searchIndexPlan(pattern);
        // rowsIndex stays at -1 when no indexed query runs, which keeps that case apart from an
        // index that finds 0 rows.
        int rowsBuiltin = 0, rowsFaster = 0, rowsIndex = -1;
        const double tBuiltin =
            timeMs([&] { rowsBuiltin = runRows(builtin.handle(), plainSql, {pattern}); });
        const double tFaster =
            timeMs([&] { rowsFaster = runRows(program.handle(), plainSql, {pattern}); });
        double tIndex = -1;
        // Without an index plan tIndex stays at -1, the index column shows a dash and the last
        // column falls back to the scan. The indexed query binds two values, the pattern first and
        // the plan's match expression second.
        if (plan.kind != SearchIndexKind::None) {
            const QString indexedSql = indexedTitleQuerySql(conn.table, q, plan.kind);
            tIndex = timeMs([&] {
                rowsIndex = runRows(program.handle(), indexedSql, {pattern, plan.match});
            });
        }
        // The literal run as the body holds it (the corpus words are lower case).
        QByteArray needle = q.keyword.section(QLatin1Char('%'), 0, 0).toUtf8();
        // An empty keyword leaves no needle, and the column shows a dash. The needle ends at the
        // first percent sign, so a%b looks for a alone and asks a simpler question than the query
        // does.
        double tMemmem = -1;
        int memmemHits = 0;
        if (!needle.isEmpty())
            tMemmem = memmemMs(bodies, needle, memmemHits);
        // The whole search as the window runs it: own connection, list fill, first paint.
        auto endToEnd = [&](bool ready) {
            // The flag is set outside the timed work and stays as it is afterwards, so each
            // measurement has to set it for itself.
            setSearchIndexReady(work, conn.table, ready);
            return timeMs([&] {
                const TitleQueryResult result = dbQuery(conn, q);
                QList<TitleListModel::Item> items;
                items.reserve(result.rows.size());
                for (const TitleRow &row : result.rows)
                    items.append({row.title, row.id});
                model.setItems(std::move(items));
                view.scrollToTop();
                // repaint() paints at once, where update() would only schedule the painting and
                // leave it outside the timed work.
                view.viewport()->repaint();
            });
        };
        const double eScan = endToEnd(false);
        const double eIndex = endToEnd(true);
        auto cell = [](double ms) {
            return ms < 0 ? QByteArray("-") : QByteArray::number(ms, 'f', 2);
        };
        // The last column divides the built-in time by the index time, or by the scan's if no
        // indexed query ran: 120 ms against 4 ms gives 30.0x.
        std::printf("%-24s %10s %10s %10s %10s %10s %10s %8d %8s\n", keyword.label,
                    cell(tBuiltin).constData(), cell(tFaster).constData(), cell(tIndex).constData(),
                    cell(tMemmem).constData(), cell(eScan).constData(), cell(eIndex).constData(),
                    rowsFaster,
                    (QByteArray::number(tBuiltin / (tIndex > 0 ? tIndex : tFaster), 'f', 1) + 'x')
                        .constData());
        // The index may speed up a search but not change its result, so its count has to equal
        // that of the program's scan. A difference is printed under the row and does not stop the
        // run.
        if (rowsIndex >= 0 && rowsIndex != rowsFaster)
            std::printf("  !! index rows %d differ from scan rows %d\n", rowsIndex, rowsFaster);
        if (rowsBuiltin != rowsFaster)
            std::printf("  (built-in LIKE finds %d: it folds ASCII letters only)\n", rowsBuiltin);
    }
    std::fflush(stdout);
    QFile::remove(work);
}

QString importBody(int i)
{
    return QStringLiteral("Imported note %1\r\nSome body text that is long enough to look like a "
                          "note, with a second line about the harbour.\r\nAnd a third one %2.")
        .arg(i)
        .arg(i * 7919);
}

// Imports count small records in one transaction, as a folder import does:
// through insertRecord or as plain INSERT statements. Neither touches the
// index (its triggers only look at rows below the watermark); "caught up"
// adds the time the background catch-up then takes.
double importSeconds(const ConnectionState &conn, int count, bool plainInserts)
{
    // The connection is open before the clock starts, while the commit lies inside the timed part,
    // so writing the transaction out is included.
    Connection db(conn.connString);
    QElapsedTimer timer;
    timer.start();
    db.begin();
    QString handOver;
    const QString insert =
        QStringLiteral("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                       "VALUES (?, ?, '', '2024-01-01 00:00:00', '/import/f.txt', '')");
    for (int i = 0; i < count; ++i) {
        // The plain path binds title and body itself and leaves the digest empty, so the gap
        // between the two paths is what insertRecord does beyond an INSERT.
        if (plainInserts)
            db.exec(insert, {QStringLiteral("Imported note %1").arg(i), importBody(i)});
        else
            insertRecord(db, conn.table, importBody(i), QString(), QStringLiteral("/import/f.txt"),
                         handOver);
    }
    db.commit();
    return double(timer.nsecsElapsed()) / 1e9;
}

void benchImport(int count, const QString &folder)
{
    std::printf("\n== import of %d small records, one transaction ==\n", count);
    struct Variant {
        const char *label;
        bool withIndex;
        bool fillAtEnd;
        bool plainInserts;
    };
    // The first four variants form two pairs that differ in withIndex alone. The last repeats the
    // indexed import and adds the fill.
    for (const Variant &variant : {Variant{"insertRecord, no index", false, false, false},
                                   Variant{"insertRecord, with index", true, false, false},
                                   Variant{"plain INSERTs, no index", false, false, true},
                                   Variant{"plain INSERTs, with index", true, false, true},
                                   Variant{"insertRecord, index caught up", true, true, false}}) {
        const QString path = QDir(folder).filePath(QStringLiteral("import.mdb"));
        QFile::remove(path);
        ConnectionState conn;
        conn.connString = connStringFor(path);
        conn.table = QStringLiteral("Memo");
        {
            // The block closes this connection before importSeconds opens its own. Mind the
            // similar names: ensureSearchIndexes runs for all variants, ensureSearchIndex just for
            // those with the trigram index.
            Connection db(conn.connString, Connection::Mode::Create);
            db.exec(QStringLiteral("CREATE TABLE Memo (") + snippetTableColumns() +
                    QLatin1Char(')'));
            ensureSearchIndexes(db, conn.table);
            if (variant.withIndex)
                ensureSearchIndex(db, conn.table);
        }
        double seconds = importSeconds(conn, count, variant.plainInserts);
        // The fill's time is added to the import's: 4 s and 2 s count as 6 s, and 50,000 records
        // then give 8,333 records/s.
        if (variant.fillAtEnd) {
            QElapsedTimer timer;
            timer.start();
            fillSearchIndex(conn.connString, conn.table);
            seconds += double(timer.nsecsElapsed()) / 1e9;
        }
        std::printf("%-32s %8.2f s %10.0f records/s  file %.1f MB\n", variant.label, seconds,
                    count / seconds, double(fileSize(path)) / 1e6);
        QFile::remove(path);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which chooses its platform plugin then. It
    // replaces a value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QList<int> sizes = {10000, 100000, 1000000};
    int imports = 50000;
    const QStringList args = application.arguments();
    // The bound leaves an option without a value unread when it is the last argument. Values are
    // visited too, but match no option name.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            // toInt gives 0 for text that is not a number, and the loop at the end of main passes
            // over sizes that are not above 0.
            for (const QString &size : args.at(i + 1).split(QLatin1Char(',')))
                sizes.append(size.toInt());
        } else if (args.at(i) == QLatin1String("--runs")) {
            g_runs = std::max(1, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--imports")) {
            imports = args.at(i + 1).toInt();
        }
    }
    QTemporaryDir temp(QDir(benchDataFolder()).filePath(QStringLiteral("work-XXXXXX")));
    app().settingsFile = temp.filePath(QStringLiteral("bench.ini"));
    std::printf("times in ms, medians of %d runs; built-in = SQLite's LIKE, faster = the "
                "program's LIKE (scan), index = trigram candidates + the program's LIKE;\n"
                "e2e = dbQuery on its own connection + list fill + first paint\n",
                g_runs);
    if (imports > 0)
        benchImport(imports, temp.path());
    for (const int records : sizes) {
        if (records > 0) // --sizes 0: the import figures only
            benchCorpus(records, temp.path());
    }
    return 0;
}
