// Import and search on real text: a folder made by scripts/realtext-corpus
// from this machine's documentation and rendered manual pages. Each figure of
// the program stands beside its reference from the same run: SQLite's
// readfile() load, a bulk FTS5 trigram build, an FTS5 trigram table with
// positions, ripgrep on one core, memmem over the concatenated text. Prints
// tables; asserts nothing.
//
//   bench_realtext --folder DIR [--runs 5] [--work DIR]

#include "common/corpus.h"
#include "common/rawsqlite.h"
#include "common/timing.h"

#include "browse/titlequery.h"
#include "startup/appstate.h"
#include "store/engine.h"
#include "store/searchindex.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"
#include "transfer/importer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace zettors;
using namespace zettors::bench;

namespace
{

// Set once from --runs in main, before the first measurement, and read by timeMs.
int g_runs = 5;

// Times a single run, for work that cannot be repeated on the same file, such as creating a table
// or importing the folder.
double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Calls the work once untimed and then takes the median of g_runs timed calls. Work that stores a
// count must therefore assign it, not add to it.
double timeMs(const std::function<void()> &work)
{
    work(); // warm the page cache
    return medianMs(g_runs, work);
}

double mb(qint64 bytes)
{
    return double(bytes) / 1e6;
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// The sqlite3 shell, for its readfile() and fsdir(); false when it failed.
bool shell(const QString &db, const QString &sql)
{
    QProcess process;
    // The database path is the only argument, so the shell reads its SQL from standard input.
    // Closing the write channel gives it the end of input, without which it would wait for more
    // and the unlimited wait below would not return.
    process.start(QStringLiteral("sqlite3"), {db});
    process.write(sql.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        std::fprintf(stderr, "sqlite3: %s\n", errors.constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Returns the first column of the first row as an integer. -1 stands both for SQL that does not
// prepare, such as a query on a table this SQLite lacks, and for a result without rows.
qint64 scalar(sqlite3 *db, const QString &sql, const QString &param = QString())
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    // A null param leaves the placeholder unbound, while an empty one is bound as an empty text.
    // The length is in bytes, two per UTF-16 unit, and SQLITE_TRANSIENT makes SQLite take its own
    // copy.
    if (!param.isNull())
        sqlite3_bind_text16(stmt, 1, param.utf16(), int(param.size() * 2), SQLITE_TRANSIENT);
    const qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return value;
}

struct Keyword {
    const char *label;
    QString text;
    // Printed beside the measured time and not enforced. A negative value means there is no goal
    // and prints as a dash.
    double goalMs;
};

// The lengths matter as much as the frequency: the two Chinese entries are shorter than the three
// characters a trigram needs, so they cannot be answered from trigrams alone.
QList<Keyword> keywords()
{
    return {{"rare word", QStringLiteral("palindrome"), 15},
            {"medium word", QStringLiteral("deprecated"), 60},
            {"two-character Chinese word", QStringLiteral("文件"), 20},
            {"one Chinese character", QStringLiteral("档"), -1}};
}

QByteArray concatenated(const QString &folder, int &files)
{
    QByteArray all;
    files = 0;
    QDirIterator it(folder, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            all += file.readAll();
            // The line break keeps memmem from finding a match that runs from the end of one file
            // into the next. It adds one byte per file to the text size used in the percentages.
            all += '\n';
            ++files;
        }
    }
    return all;
}

// Counts occurrences that do not overlap, because the search resumes behind each hit: "aa" in
// "aaaa" gives 2. The needle must not be empty, or p would not advance and the loop would not end.
int memmemCount(const QByteArray &text, const QByteArray &needle)
{
    int hits = 0;
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const void *found = memmem(p, size_t(end - p), needle.constData(), size_t(needle.size()));
        if (!found)
            break;
        ++hits;
        p = static_cast<const char *>(found) + needle.size();
    }
    return hits;
}

// With -l ripgrep prints one path per matching file, so the line breaks in its output count files,
// not hits. -i ignores case, -F takes the word literally and -j1 keeps it to one thread. The time
// measured around this call includes starting the process.
int ripgrepFiles(const QString &folder, const QString &word)
{
    QProcess rg;
    rg.start(QStringLiteral("rg"), {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-F"),
                                    QStringLiteral("-j1"), word, folder});
    rg.waitForFinished(-1);
    return int(rg.readAllStandardOutput().count('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString folder, workRoot = benchDataFolder();
    const QStringList args = application.arguments();
    // Options are read as name and value pairs, two arguments at a time. A last name without a
    // value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--folder")
            folder = args[i + 1];
        else if (args[i] == u"--runs")
            g_runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--work")
            workRoot = args[i + 1];
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "bench_realtext: --folder names no folder (scripts/realtext-corpus "
                             "makes one)\n");
        return 1;
    }
    // The reference file, the program's database, the log and the settings all go in here, and the
    // folder is removed when main returns.
    QTemporaryDir work(QDir(workRoot).filePath(QStringLiteral("realtext-XXXXXX")));
    app().logFile = work.filePath(QStringLiteral("bench.log"));
    app().settingsFile = work.filePath(QStringLiteral("bench.ini"));

    int files = 0;
    // Held in memory for the whole run: its size is the base of the percentages, and memmem
    // searches it later.
    const QByteArray text = concatenated(folder, files);
    std::printf("corpus: %d files, %.1f MB of text\n\n", files, mb(text.size()));

    // ---- references -------------------------------------------------------
    const QString refPath = work.filePath(QStringLiteral("reference.db"));
    // Doubling single quotes keeps a folder name such as it's inside the SQL literal, as it''s.
    const double loadRef = seconds([&] {
        shell(refPath, QStringLiteral("CREATE TABLE t(name TEXT, body TEXT);\n"
                                      "INSERT INTO t SELECT name, CAST(readfile(name) AS TEXT) "
                                      "FROM fsdir('%1') WHERE (mode & 61440) = 32768;\n")
                           .arg(QString(folder).replace(QLatin1Char('\''), QStringLiteral("''"))));
    });
    // The three reference sizes come from one growing file, so each has to be read right after its
    // own step. Sizes of 100, 130 and 190 MB give 100 for the text, 30 for the first index and 60
    // for the second.
    const qint64 refPlain = fileSize(refPath);
    // content='' keeps the text itself out of the index, so the growth is index alone. detail=none
    // also leaves out the positions within a text.
    const double trigramRef = seconds([&] {
        shell(refPath,
              QStringLiteral("CREATE VIRTUAL TABLE g USING fts5(body, content='', "
                             "tokenize='trigram case_sensitive 0', detail=none);\n"
                             "INSERT INTO g(rowid, body) SELECT rowid, body FROM t;\n"));
    });
    const qint64 refTrigram = fileSize(refPath) - refPlain;
    // Positions are what lets FTS5 match a phrase. A keyword of ten letters is a phrase of eight
    // trigrams, so the MATCH query further down needs this table and not the one before.
    const double positionsRef = seconds([&] {
        shell(refPath, QStringLiteral("CREATE VIRTUAL TABLE p USING fts5(body, content='', "
                                      "tokenize='trigram case_sensitive 0');\n"
                                      "INSERT INTO p(rowid, body) SELECT rowid, body FROM t;\n"));
    });
    const qint64 refPositions = fileSize(refPath) - refPlain - refTrigram;
    std::printf("reference: SQLite readfile() load %.1f s (file %.1f MB); bulk FTS5 trigram build "
                "%.1f s (+%.1f MB, %.0f%% of the text); trigram with positions build %.1f s "
                "(+%.1f MB, %.0f%%)\n",
                loadRef, mb(refPlain), trigramRef, mb(refTrigram),
                100.0 * double(refTrigram) / double(text.size()), positionsRef, mb(refPositions),
                100.0 * double(refPositions) / double(text.size()));
    std::fflush(stdout);

    // ---- the program's import ---------------------------------------------
    const QString dbFolder = work.filePath(QStringLiteral("db"));
    QDir().mkpath(dbFolder);
    const CreateDatabaseResult created =
        createDatabase(QStringLiteral("bench.mdb"), dbFolder, QStringLiteral("103"), false);
    ConnectionState conn;
    conn.connString = connStringFor(created.path);
    conn.table = created.table;
    conn.dbFolder = dbFolder;
    FolderImportResult imported;
    // The importer is built and destroyed inside the timed block, so its setup and clean-up count
    // as import time.
    const double importSeconds = seconds([&] {
        Importer importer(conn, dbFolder + QStringLiteral("/bench.ini"), {});
        imported = importer.importFolder(folder);
    });
    // Read before the wait below. The catch-up may already be running, so this size can include
    // some of its work.
    const qint64 afterImport = fileSize(created.path);
    // The importer asked for the catch-up when it ended.
    const double catchUpSeconds = seconds([&] { waitForSearchIndexBuilds(24 * 3600 * 1000); });
    const qint64 afterIndex = fileSize(created.path);
    RawConnection raw(created.path);
    // dbstat has one row per page, so the sum of pgsize is the space used in bytes. Both prefixes
    // are six characters long, and comparing them with substr avoids LIKE, where the underscore
    // would match any character.
    const qint64 indexBytes =
        scalar(raw.handle(), QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE "
                                            "substr(name, 1, 6) IN ('ztfts_', 'ztcjk_')"));
    const qint64 freePages = scalar(raw.handle(), QStringLiteral("PRAGMA freelist_count"));
    bool complete = false;
    {
        Connection db(conn.connString);
        complete = searchIndexComplete(db, conn.table);
    }
    std::printf("import: %d files, %d records, %d duplicates removed in %.1f s (%.2fx the "
                "reference load; goal 2x); file %.1f MB\n",
                imported.files, imported.records, imported.duplicates.removed, importSeconds,
                importSeconds / loadRef, mb(afterImport));
    std::printf("index catch-up in the background: %.1f s (%.2fx the bulk trigram build; goal "
                "1x)%s; file %.1f MB = %.2fx the text (goal 1.4x), %lld free pages; index "
                "%.1f MB = %.0f%% of the text (goal 40%%)\n\n",
                catchUpSeconds, catchUpSeconds / trigramRef, complete ? "" : " NOT COMPLETE",
                mb(afterIndex), double(afterIndex) / double(text.size()), qlonglong(freePages),
                mb(indexBytes), 100.0 * double(indexBytes) / double(text.size()));
    std::fflush(stdout);

    // ---- searches -----------------------------------------------------------
    RawConnection reference(refPath);
    std::printf("%-28s %9s %7s %9s %7s %10s %10s %8s %9s %7s\n", "keyword (ms)", "program",
                "goal", "scan", "rows", "positions", "LIKE", "rg -j1", "memmem", "index");
    for (const Keyword &keyword : keywords()) {
        TitleQuery q;
        q.columns = {QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT"), QStringLiteral("ZTLINK")};
        q.keyword = searchKeyword(keyword.text);
        int rows = 0;
        bool usedIndex = false;
        // The same query is timed with the ready flag on and then off, giving an index figure and
        // a scan figure. The two row counts are compared after the table line, and usedIndex
        // records what the first query really did.
        setSearchIndexReady(created.path, conn.table, true);
        const double program = timeMs([&] {
            const TitleQueryResult result = dbQuery(conn, q, &usedIndex);
            rows = int(result.rows.size());
        });
        setSearchIndexReady(created.path, conn.table, false);
        int scanRows = 0;
        const double scan = timeMs([&] { scanRows = int(dbQuery(conn, q).rows.size()); });
        setSearchIndexReady(created.path, conn.table, true);
        // Inside an FTS5 string a double quote is written twice, so a"b becomes a""b before the
        // outer quotes are added.
        QString phrase = keyword.text;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        double positions = -1;
        // A shorter keyword holds no whole trigram and could not match, so the figure stays at -1
        // and prints as a dash.
        if (keyword.text.size() >= 3)
            positions = timeMs([&] {
                scalar(reference.handle(),
                       QStringLiteral("SELECT count(*) FROM p WHERE p MATCH ?"),
                       QLatin1Char('"') + phrase + QLatin1Char('"'));
            });
        // Measured by a single call without the warm-up that timeMs makes, unlike the other
        // columns.
        const double like = medianMs(1, [&] {
            scalar(reference.handle(), QStringLiteral("SELECT count(*) FROM t WHERE body LIKE ?"),
                   QLatin1Char('%') + keyword.text + QLatin1Char('%'));
        });
        int rgFiles = 0;
        const double rg = timeMs([&] { rgFiles = ripgrepFiles(folder, keyword.text); });
        // The corpus is held as file bytes, so the keyword has to be in UTF-8 to match. The
        // comparison is exact, so this count can be lower than a search that ignores case would
        // give.
        const QByteArray needle = keyword.text.toUtf8();
        int hits = 0;
        const double mem = timeMs([&] { hits = memmemCount(text, needle); });
        // Returns a QByteArray by value. The temporaries live until the printf statement ends, so
        // the constData() pointers passed to it stay valid.
        auto cell = [](double ms) {
            return ms < 0 ? QByteArray("-") : QByteArray::number(ms, 'f', 1);
        };
        std::printf("%-28s %9s %7s %9s %7d %10s %10s %8s %9s %7s\n", keyword.label,
                    cell(program).constData(), cell(keyword.goalMs).constData(),
                    cell(scan).constData(), rows, cell(positions).constData(),
                    cell(like).constData(), cell(rg).constData(), cell(mem).constData(),
                    usedIndex ? "yes" : "no");
        if (scanRows != rows)
            std::printf("  !! the scan lists %d rows, the index %d\n", scanRows, rows);
        std::printf("  (%s: rg lists %d files, memmem finds %d case-sensitive occurrences)\n",
                    qPrintable(keyword.text), rgFiles, hits);
        std::fflush(stdout);
    }
    // Called while the application object and the work folder still exist, as both are destroyed
    // when main returns.
    stopSearchIndexBuilds();
    return 0;
}
