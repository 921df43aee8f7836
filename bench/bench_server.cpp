// The store on a PostgreSQL server over its Unix socket against the same
// records in a notebook file: the title query (titles only and full text),
// a batch of small inserts as a folder import makes them, and --copy-table
// of the file to the server. The server is a private one in a temporary
// folder (initdb, fsync off). Usage: bench_server [records]

#include "common/timing.h"
#include "common/wordrecords.h"
#include "support/testserver.h"

#include "browse/fielddiscovery.h"
#include "browse/titlequery.h"
#include "store/copytable.h"
#include "store/engine.h"
#include "store/records.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace zettors;
using namespace zettors::bench;

namespace
{

// Times one query five times on the file, then five times on the server, and prints the medians.
// The row counts come from the last run on each side; they stand next to each other because the
// times only compare fairly when both sides found the same records.
void report(const char *what, const ConnectionState &file, const ConnectionState &server,
            const TitleQuery &query)
{
    int fileRows = 0, serverRows = 0;
    const double fileMs = medianMs(5, [&] { fileRows = int(dbQuery(file, query).rows.size()); });
    const double serverMs =
        medianMs(5, [&] { serverRows = int(dbQuery(server, query).rows.size()); });
    std::printf("  %-34s file %8.1f ms  server %8.1f ms  (%d / %d rows)\n", what, fileMs, serverMs,
                fileRows, serverRows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The argument is raised to at least 1000, so 50 gives 1000. Text that is not a number also
    // gives 1000, because atoi returns 0 for it; 100000 applies only when no argument is given.
    const int records = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    test::TestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
        return 1;
    }
    QTemporaryDir dir;
    ConnectionState file;
    file.connString = "Provider=SQLite;Data Source=" + dir.filePath("bench.mdb");
    file.table = "Memo";
    ConnectionState onServer;
    onServer.connString = server.connString("bench");
    onServer.table = "snippets";
    {
        // The block closes this connection before copyTable is handed the same connection string.
        // The search indexes are asked for once the records are in, so filling the table does not
        // have to keep them up to date.
        Connection db(file.connString, Connection::Mode::Create);
        db.exec("CREATE TABLE Memo (" + snippetTableColumns() + ")");
        fillWordRecords(db, file.table, records, {4, 0, 0});
        ensureSearchIndexes(db, file.table);
    }
    QElapsedTimer timer;
    timer.start();
    const CopyTableResult copied =
        copyTable({file.connString, file.table, onServer.connString, onServer.table, false, 1000});
    const double copySeconds = double(timer.elapsed()) / 1000;
    if (copied.error.isError()) {
        std::fprintf(stderr, "copy: %s\n", qPrintable(copied.error.description));
        return 1;
    }
    // The rate uses the number of records the copy reports, not the number asked for: 100000
    // copied in 2.5 s prints as 40000 records/s.
    std::printf("%d records (titles and short bodies); --copy-table file -> server: %.2f s "
                "(%.0f records/s)\n",
                records, copySeconds, double(copied.copied) / copySeconds);
    {
        // A freshly loaded PostgreSQL table may have no planner statistics yet. Gathering them
        // here keeps the query times from depending on whether autovacuum has already come by.
        Connection db(onServer.connString);
        db.exec("ANALYZE snippets");
    }
    discoverFields(file);

    std::printf("title query, median of 5, through dbQuery:\n");
    TitleQuery q;
    q.columns = {"ZTHEAD", "ZTLINK"};
    q.keyword = searchKeyword("");
    report("titles, empty keyword", file, onServer, q);
    q.keyword = searchKeyword("budget");
    report("titles, common word", file, onServer, q);
    q.keyword = searchKeyword("invoice 999");
    report("titles, rare words", file, onServer, q);
    // From here on the bodies are searched too. The same q is reused, so the column list stays in
    // force for the reports below and only the keyword changes.
    q.columns = {"ZTHEAD", "ZTTEXT", "ZTLINK"};
    q.keyword = searchKeyword("budget");
    report("full text, common word", file, onServer, q);
    q.keyword = searchKeyword("invoice 999");
    report("full text, rare words", file, onServer, q);
    q.keyword = searchKeyword("recipe123");
    report("full text, rare word", file, onServer, q);
    q.keyword = searchKeyword(QString::fromUtf8("预算会议"));
    report("full text, Chinese pair", file, onServer, q);
    q.keyword = searchKeyword("[xz]ylo");
    report("full text, class, no match", file, onServer, q);

    // A folder import's statements: one transaction, one insert per file.
    const int inserts = 5000;
    // The inserts come after the queries because they add 5000 records to each table, which would
    // change the row counts and times reported above.
    for (const ConnectionState *target : {&file, &onServer}) {
        // Opened before the timer restarts, so connecting is left out. The figure runs from begin
        // to the end of commit, which includes making the whole batch permanent.
        Connection db(target->connString);
        QString none;
        timer.restart();
        db.begin();
        for (int i = 0; i < inserts; ++i)
            insertRecord(db, target->table, QStringLiteral("small file %1\r\nwith a line").arg(i),
                         QStringLiteral("small %1").arg(i), QStringLiteral("/tmp/f%1.txt").arg(i),
                         none);
        db.commit();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("%d small inserts in one transaction (%s): %.0f records/s\n", inserts,
                    target == &file ? "file" : "server", inserts / seconds);
    }
    server.stop();
    return 0;
}
