// Times the title query on a generated table (default 100,000 records with
// bodies of about 3.3 KB, a fifth of them Chinese) and the batched record
// statements. Usage: bench_titlequery [records]

#include "common/timing.h"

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

class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint32 next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint64 m_state;
};

QString word(Random &random, bool chinese)
{
    static const char *latin[] = {"note",  "meeting", "plan",   "report", "budget", "draft",
                                  "memo",  "idea",    "review", "design", "travel", "recipe",
                                  "photo", "invoice", "letter", "summary"};
    static const char *han[] = {"会议", "计划", "报告", "预算", "草稿", "笔记", "想法", "设计"};
    if (chinese)
        return QString::fromUtf8(han[random.below(8)]);
    QString w = QString::fromLatin1(latin[random.below(16)]);
    if (random.below(4) == 0)
        w += QString::number(random.below(1000));
    return w;
}

QString sentence(Random &random, bool chinese, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts.append(word(random, chinese));
    return parts.join(chinese ? QString() : QStringLiteral(" "));
}

void fill(Connection &db, const QString &table, int records)
{
    Random random(20240101);
    db.begin();
    const QString sql = QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                                       "ZTMD5) VALUES (?, ?, ?, ?, ?, ?)")
                            .arg(quoteIdentifier(table));
    const QDateTime start(QDate(2015, 1, 1), QTime(0, 0));
    for (int i = 0; i < records; ++i) {
        const bool chinese = random.below(5) == 0;
        QString body;
        const int lines = 20 + random.below(30);
        for (int l = 0; l < lines; ++l)
            body += sentence(random, chinese, 8 + random.below(8)) + QStringLiteral("\r\n");
        const QString link = random.below(3) == 0
                                 ? QStringLiteral("/home/user/docs/%1.txt").arg(word(random, false))
                                 : QString();
        const QString type = random.below(200) == 0 ? QStringLiteral("20240101120000") : QString();
        db.exec(sql, {sentence(random, chinese, 4), body, type,
                      toStoredDate(start.addSecs(qint64(i) * 997)), link,
                      QStringLiteral("0123456789abcdef0123456789abcdef")});
    }
    db.commit();
}

void report(const char *what, const ConnectionState &conn, const TitleQuery &query)
{
    int rows = 0;
    const double ms = medianMs(5, [&] { rows = int(dbQuery(conn, query).rows.size()); });
    std::printf("  %-44s %8.1f ms  (%d rows)\n", what, ms, rows);
}

void searches(const ConnectionState &conn)
{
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
    const int records = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    ConnectionState conn;
    conn.connString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.mdb");
    conn.table = "Memo";
    {
        Connection db(conn.connString, Connection::Mode::Create);
        db.exec("CREATE TABLE Memo (ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT "
                "TEXT, ZTTYPE TEXT, ZTDATE TEXT NOT NULL, ZTLINK TEXT, ZTMD5 VARCHAR(32))");
        QElapsedTimer timer;
        timer.start();
        fill(db, conn.table, records);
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
    for (qint32 id = 2; doomed.size() < 9129 && id <= records; id += 10)
        doomed.append(id);
    timer.restart();
    const DeleteResult deleted = delRecord(conn, doomed);
    std::printf("delRecord of %d records: %.1f ms\n", deleted.deleted,
                double(timer.nsecsElapsed()) / 1e6);
    return 0;
}
