// Times the title query on a generated table (default 100,000 records with
// bodies of about 3.3 KB, a fifth of them Chinese) and the batched record
// statements. Usage: bench_titlequery [records]

#include "common/timing.h"
#include "common/wordrecords.h"

#include "browse/sticky.h"
#include "browse/titlequery.h"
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

void report(const char *what, const ConnectionState &conn, const TitleQuery &query)
{
    int rows = 0;
    const double ms = medianMs(5, [&] { rows = int(dbQuery(conn, query).rows.size()); });
    std::printf("  %-44s %8.1f ms  (%d rows)\n", what, ms, rows);
}

// Called once before and once after the search indexes are made, with the same lines in the same
// order, so the two listings compare line by line.
void searches(const ConnectionState &conn)
{
    // One query object serves every line, so a setting stays until it is changed: orderByTitle has
    // to be switched off again before the full text searches.
    TitleQuery q;
    q.columns = {"ZTHEAD", "ZTLINK"};
    q.keyword = searchKeyword("");
    report("title+link, empty keyword", conn, q);
    q.keyword = searchKeyword("budget");
    report("title+link, common word", conn, q);
    q.keyword = searchKeyword("invoice 999");
    report("title+link, rare words", conn, q);
    q.orderByTitle = true;
    report("title+link, rare words, by title", conn, q);
    q.keyword = searchKeyword("");
    report("title+link, empty keyword, by title", conn, q);
    q.orderByTitle = false;
    q.columns = {"ZTHEAD", "ZTTEXT", "ZTLINK"};
    q.keyword = searchKeyword("invoice 999");
    report("full text, rare words", conn, q);
    q.keyword = searchKeyword(QString::fromUtf8("预算会议"));
    report("full text, Chinese pair", conn, q);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // atoi gives 0 for text that is no number, which the lower bound turns into 1000 records.
    const int records = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    ConnectionState conn;
    conn.connString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.mdb");
    conn.table = "Memo";
    {
        // The block ends the writing connection before searches runs. The table is made without
        // the search indexes, which the first listing is meant to lack.
        Connection db(conn.connString, Connection::Mode::Create);
        db.exec("CREATE TABLE Memo (ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT "
                "TEXT, ZTTYPE TEXT, ZTDATE TEXT NOT NULL, ZTLINK TEXT, ZTMD5 VARCHAR(32))");
        QElapsedTimer timer;
        timer.start();
        fillWordRecords(db, conn.table, records, {20, 30, 200});
        std::printf("%d records generated in %.1f s\n", records, double(timer.elapsed()) / 1000);
    }
    std::printf("title query without search indexes (median of 5):\n");
    searches(conn);
    {
        Connection db(conn.connString);
        ensureSearchIndexes(db, conn.table);
    }
    std::printf("title query with search indexes (median of 5):\n");
    searches(conn);

    QList<qint32> ids;
    // Ids 1, 38, 75 and so on up to 1 + 999 * 37 = 36964, spread over the table; with fewer
    // records the higher ones match no row.
    for (qint32 id = 1; ids.size() < 1000; id += 37)
        ids.append(id);
    QElapsedTimer timer;
    timer.start();
    setStickyRecs(conn, ids);
    std::printf("setStickyRecs of 1000 records: %.1f ms\n", double(timer.nsecsElapsed()) / 1e6);
    timer.restart();
    ClearStickyRecs(conn, ids);
    std::printf("ClearStickyRecs of 1000 records: %.1f ms\n", double(timer.nsecsElapsed()) / 1e6);

    QList<qint32> doomed;
    // Ids 2, 12, 22 and so on. With 100,000 records the count of 9129 ends the loop at id 91282;
    // with 1000 records the id limit does, after 100 ids.
    for (qint32 id = 2; doomed.size() < 9129 && id <= records; id += 10)
        doomed.append(id);
    timer.restart();
    // Deleting comes last because it shrinks the table that the other figures are measured on.
    const DeleteResult deleted = delRecord(conn, doomed);
    std::printf("delRecord of %d records: %.1f ms\n", deleted.deleted,
                double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
