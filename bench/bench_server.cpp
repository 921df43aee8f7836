// The store on a PostgreSQL server over its Unix socket against the same
// records in a notebook file: --copy-table of the corpus notebook to the
// server, the search in the real main window (getRecSet and the first paint)
// for the store benchmark's keywords with full text on and titles only, and
// a folder import of small files. The file is searched with its trigram index
// built. The server is a private one in a temporary folder (initdb, fsync
// off, otherwise its default settings). Prints a table; asserts nothing.
//
//   bench_server [--records 100000] [--short-bodies] [--runs 5] [--files 10000] [--no-file]
//                [--server "<connection string>"]
//
// --no-file leaves the notebook file's own search out (its index takes long
// to build at ten million records); the copy still reads it. --server uses
// a running server's database instead of a private one; a table Memo there
// that already holds the corpus's number of records is searched as it is.

#include "common/corpus.h"
#include "common/smallfiles.h"
#include "common/timing.h"
#include "common/windowsearch.h"
#include "support/testserver.h"

#include "browse/fielddiscovery.h"
#include "browse/titlelist_ui.h"
#include "browse/titlequery.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "store/copytable.h"
#include "store/engine.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"
#include "transfer/importer.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace zettors;
using namespace zettors::bench;

namespace
{

int g_runs = 5;

// The defaults also mark a figure that was not measured: -1 cannot be a real row count, so the gap
// shows in the final table.
struct Timing {
    int rows = -1;
    double windowMs = 0; // getRecSet and the first paint
    double storeMs = 0;  // the store's title query alone
};

// figure -> timing, per engine
using Timings = std::map<QString, Timing>;

// The string is both the printed label and the map key. searchInWindow and the final table have to
// build it alike, or the figures of file and server would not meet in one row.
QString figureName(bool fullText, const CorpusKeyword &keyword)
{
    return QStringLiteral("getRecSet, %1, %2")
        .arg(fullText ? QStringLiteral("full text on") : QStringLiteral("titles only"),
             QString::fromLatin1(keyword.label));
}

// Every keyword with full text on and off in a main window on app().conn.
Timings searchInWindow()
{
    // The window works on app().conn, so the caller sets that first. If the field list cannot be
    // read the map stays empty and the program goes on; the table then shows dashes for the file,
    // or -1 rows for the server.
    Timings timings;
    frmMain window;
    window.resize(1000, 700);
    window.show();
    TitleList &list = WindowCommands::attach(window).titleList();
    if (!list.getFieldList()) {
        std::fprintf(stderr, "cannot read the table\n");
        return timings;
    }
    for (bool fullText : {true, false}) {
        bench::chooseFullText(window, list, fullText);
        for (const CorpusKeyword &keyword : corpusKeywords()) {
            // Entering the keyword stays outside the clock. The query returned is the one timed
            // alone below, so both figures ask the same question.
            const TitleQuery query = bench::typeKeyword(window, list, keyword.text);
            QList<double> shown, store;
            int rows = 0;
            for (int run = 0; run < g_runs; ++run) {
                QElapsedTimer timer;
                // Pending events are handled and the list is repainted synchronously before the
                // clock is read, so work that getRecSet leaves to the event loop still counts.
                timer.start();
                list.getRecSet();
                QCoreApplication::processEvents();
                window.lstHeads->viewport()->repaint();
                shown.append(double(timer.nsecsElapsed()) / 1e6);
                rows = window.lstHeads->model()->rowCount();
                timer.restart();
                dbQuery(app().conn, query);
                store.append(double(timer.nsecsElapsed()) / 1e6);
            }
            // The two medians are taken separately and may come from different runs; the row count
            // is that of the last run.
            timings[figureName(fullText, keyword)] = {rows, median(shown), median(store)};
        }
    }
    return timings;
}

// Takes the list by value because it sorts it. The element at size / 2 is the median of an odd
// count and the slower of two runs. The list must not be empty, which the caller's minimum of one
// round ensures.
void printImport(const char *engine, QList<FolderImportRun> runs)
{
    std::sort(runs.begin(), runs.end(),
              [](const FolderImportRun &a, const FolderImportRun &b) { return a.seconds < b.seconds; });
    const FolderImportRun &m = runs.at(runs.size() / 2);
    // The shares refer to the importer's own total, so 600 ms of database work in a total of 1,000
    // ms prints 60.0%.
    const double total = double(m.result.totalNs);
    std::printf("folder import, %-6s %6d files %6d records %5d duplicates %8.3f s %8.0f files/s  "
                "(inserts+commit %4.1f%%, duplicate removal %4.1f%%)\n",
                engine, m.result.files, m.result.records, m.result.duplicates.removed, m.seconds,
                m.result.files / m.seconds, 100.0 * double(m.result.databaseNs) / total,
                100.0 * double(m.result.duplicatesNs) / total);
}

void benchImport(int files, const QString &serverConn, QTemporaryDir &work)
{
    const QString tree = work.filePath(QStringLiteral("smallfiles"));
    writeSmallFileTree(tree, files);
    QList<FolderImportRun> onFile, onServer;
    // The default of five runs gives two rounds here. Each imports the same tree into the file and
    // then into the server.
    for (int run = 0; run < std::max(1, g_runs / 2); ++run) {
        const QString folder = work.filePath(QStringLiteral("importdb"));
        // Without this the second round would meet the notebook and settings left by the first.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const CreateDatabaseResult created =
            createDatabase(QStringLiteral("bench.mdb"), folder, QStringLiteral("103"), false);
        ConnectionState file;
        file.connString = connStringFor(created.path);
        file.table = created.table;
        file.dbFolder = folder;
        onFile.append(runFolderImport(file, tree, folder + QStringLiteral("/bench.ini")));

        ConnectionState server;
        server.connString = serverConn;
        server.table = QStringLiteral("imported");
        server.dbFolder = folder;
        {
            // Dropping the table does for the server what the fresh folder does for the file:
            // records of the last round would otherwise still be there. The connection closes
            // before the import opens its own.
            Connection db(serverConn);
            db.exec(QStringLiteral("DROP TABLE IF EXISTS imported"));
            ensureSnippetTable(db, server.table);
        }
        onServer.append(runFolderImport(server, tree, folder + QStringLiteral("/bench.ini")));
    }
    printImport("file", onFile);
    printImport("server", onServer);
}

qint64 serverRecords(const ConnectionState &conn)
{
    // A count that yields no row is returned as -1. main asks for at least 1,000 records, so -1
    // cannot pass for a filled table.
    Connection db(conn.connString);
    Statement count(db, QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(conn.table));
    return count.next() ? count.integer(0) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // An existing setting is respected, so naming another platform there makes the window visible.
    // This has to happen before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CorpusParameters params;
    params.records = 100000;
    int files = 10000;
    bool withFile = true;
    QString serverConn;
    const QStringList args = application.arguments();
    // ++i consumes an option's value; an option that lacks its value as the last argument is
    // ignored. Values below a limit are raised to it: --records 50 becomes 1,000, and so does text
    // that is not a number, which reads as 0.
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args.at(i) == u"--records" && hasValue)
            params.records = std::max(1000, args.at(++i).toInt());
        else if (args.at(i) == u"--runs" && hasValue)
            g_runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == u"--files" && hasValue)
            files = std::max(0, args.at(++i).toInt());
        else if (args.at(i) == u"--short-bodies")
            params.maxBodyLength = 400;
        else if (args.at(i) == u"--no-file")
            withFile = false;
        else if (args.at(i) == u"--server" && hasValue)
            serverConn = args.at(++i);
    }
    // Line buffering brings out each progress line at once, even when the output goes to a file or
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // No question may wait for an answer while the clock runs.
    ScriptedPrompt prompt;
    QTemporaryDir work;
    app().logFile = work.filePath(QStringLiteral("bench.log"));
    app().programFolder = benchDataFolder();

    // Declared outside the branch so that a private server lasts until the end of main. With
    // --server it is not started, and the check before stop() then leaves the given server alone.
    test::TestServer server;
    if (serverConn.isEmpty()) {
        if (!server.start()) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
            return 1;
        }
        serverConn = server.connString(QStringLiteral("bench"));
    }
    std::printf("== %d records (%s), server over its Unix socket, medians of %d runs\n",
                params.records, params.maxBodyLength > 0 ? "titles and short bodies" : "full bodies",
                g_runs);

    QElapsedTimer timer;
    timer.start();
    QString error;
    const QString cached = cachedCorpus(params, error);
    if (cached.isEmpty()) {
        std::fprintf(stderr, "corpus: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("corpus notebook %s: ready in %.1f s\n", qPrintable(QFileInfo(cached).fileName()),
                double(timer.elapsed()) / 1000);

    ConnectionState onServer;
    onServer.connString = serverConn;
    onServer.table = corpusTable();
    // Equal record counts are the whole test for reuse; the contents are not compared. A table
    // with another count is dropped and copied anew, also in a database named by --server.
    if (serverRecords(onServer) == params.records) {
        std::printf("the server's table %s holds the corpus already\n",
                    qPrintable(onServer.table));
    } else {
        {
            Connection db(onServer.connString);
            db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(onServer.table));
        }
        // Restarted after the drop, so the figure holds the copy alone.
        timer.restart();
        const CopyTableResult copied = copyTable({connStringFor(cached), corpusTable(),
                                                  onServer.connString, onServer.table, false, 1000});
        const double copySeconds = double(timer.elapsed()) / 1000;
        if (copied.error.isError()) {
            std::fprintf(stderr, "copy: %s\n", qPrintable(copied.error.description));
            return 1;
        }
        std::printf("--copy-table notebook -> server: %lld records in %.2f s (%.0f records/s, "
                    "indexes and statistics included)\n",
                    qlonglong(copied.copied), copySeconds, double(copied.copied) / copySeconds);
    }

    Timings fileTimes;
    if (withFile) {
        // A working copy named by the corpus keeps its search index between runs.
        const QString path = QDir(benchDataFolder())
                                 .filePath(QStringLiteral("server-file-") + params.key() +
                                           QStringLiteral(".mdb"));
        // A file left by an earlier run is used together with the index it already has, so the
        // wait below can be short.
        if (!QFileInfo::exists(path) && !copyCorpus(cached, path, error)) {
            std::fprintf(stderr, "copy of the corpus: %s\n", qPrintable(error));
            return 1;
        }
        app().conn.connString = connStringFor(path);
        app().conn.table = corpusTable();
        timer.restart();
        // The wait has to come before the search, or the first figures would be measured without
        // the finished index. It lasts an hour at most, 3600 * 1000 ms.
        discoverFields(app().conn);
        waitForSearchIndexBuilds(3600 * 1000);
        std::printf("notebook file's search index: ready in %.1f s\n",
                    double(timer.elapsed()) / 1000);
        fileTimes = searchInWindow();
        // Ends background work on the notebook before the server is measured, so that it takes no
        // time from those figures.
        stopSearchIndexBuilds();
    }
    app().conn = onServer;
    const Timings serverTimes = searchInWindow();

    std::printf("%-40s %8s %10s %10s %12s  %s\n", "figure", "rows", "file ms", "server ms",
                "server store", "notes");
    std::printf("%s\n", QByteArray(110, '-').constData());
    for (bool fullText : {true, false}) {
        for (const CorpusKeyword &keyword : corpusKeywords()) {
            const QString name = figureName(fullText, keyword);
            // Binding the conditional's temporary to the reference keeps it alive for the loop
            // body. A missing server figure prints as -1 rows and 0.00 ms.
            const Timing &s = serverTimes.count(name) ? serverTimes.at(name) : Timing{};
            const bool hasFile = fileTimes.count(name) > 0;
            const Timing f = hasFile ? fileTimes.at(name) : Timing{};
            QString notes;
            if (hasFile && f.rows != s.rows)
                notes = QStringLiteral("ROWS DIFFER: file %1").arg(f.rows);
            std::printf("%-40s %8d %10s %10.2f %12.2f  %s\n", name.toUtf8().constData(), s.rows,
                        hasFile ? QByteArray::number(f.windowMs, 'f', 2).constData() : "-",
                        s.windowMs, s.storeMs, notes.toUtf8().constData());
        }
    }
    std::printf("(%d records; file and server ms: getRecSet and the first paint; server store: "
                "the store's title query alone)\n",
                params.records);
    std::fflush(stdout);

    // --files 0 skips the import, which needs the server and therefore comes before stop().
    if (files > 0)
        benchImport(files, onServer.connString, work);
    if (server.isRunning())
        server.stop();
    return 0;
}
