// Full-text search speed: the program's LIKE against SQLite's built-in one on
// the same file and the same query.
//
//   bench_like [records=20000] [folder=<temporary>]
//
// Prints, per pattern, the median of 5 runs for each and their ratio.

#include "store/engine.h"
#include "store/likepattern.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zettors;

namespace
{

// Compares two LIKE implementations at two levels: whole queries over a table of generated
// records, and the bare matchers over one long text. main builds the corpus when the file does not
// exist yet, measures what merely reading the columns costs, then times each pattern through
// runOurs() and runBuiltIn() on the same file and SQL. Patterns are chosen against these word
// lists, so some are common and some never occur. Each figure is the median of five runs.
const char *const kWords[] = {
    "the",     "of",       "and",     "to",       "in",      "record",  "note",    "search",
    "program", "database", "window",  "quickly",  "between", "table",   "import",  "folder",
    "letter",  "morning",  "evening", "project",  "market",  "science", "history", "garden",
    "river",   "mountain", "coffee",  "meeting",  "report",  "summary", "digital", "archive",
    "Monday",  "Friday",   "London",  "Shanghai", "Berlin",  "Paris",   "engine",  "journal",
};
const char *const kChinese[] = {"数据", "笔记", "搜索", "记录", "文件", "中国", "今天",
                                "会议", "报告", "项目", "历史", "科学", "市场", "花园"};

QString makeText(QRandomGenerator &random, int words)
{
    QString text;
    // Seven units per word is only an estimate; the string grows if the words turn out longer.
    text.reserve(words * 7);
    for (int i = 0; i < words; ++i) {
        // One word in five is Chinese on average, so the matchers meet multi-byte characters
        // throughout the text.
        if (random.bounded(5) == 0)
            text += QString::fromUtf8(kChinese[random.bounded(int(std::size(kChinese)))]);
        else
            text += QString::fromLatin1(kWords[random.bounded(int(std::size(kWords)))]);
        text += (i % 12 == 11) ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return text;
}

bool buildCorpus(const QString &conn, int records)
{
    Connection db(conn);
    // A single transaction spans all the inserts, which spares a commit for each record. When an
    // insert fails the function returns before the commit, so the corpus counts as built only if
    // it is complete.
    if (!db.begin())
        return false;
    // The fixed seed gives the same corpus for the same number of records, so timings from
    // different runs can be compared.
    QRandomGenerator random(42);
    for (int i = 0; i < records; ++i) {
        // Bodies have 200 to 899 words and titles 4 to 9. simplified() turns the line breaks in a
        // title into spaces and removes the trailing separator.
        const QString body = makeText(random, 200 + random.bounded(700));
        const QString title = makeText(random, 4 + random.bounded(6)).simplified();
        // Years run from 2010 to 2024, and days stop at 28 so that every month has them. Month and
        // day are padded to two digits, so sorting the text sorts by date.
        const QString date = QStringLiteral("20%1-%2-%3 10:00:00")
                                 .arg(10 + random.bounded(15))
                                 .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                                 .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'));
        if (!db.exec(QStringLiteral("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                                    "ZTMD5) VALUES (?, ?, '', ?, ?, '')"),
                     {title, body, date, QStringLiteral("/home/user/notes/%1.txt").arg(i)}))
            return false;
    }
    return db.commit();
}

QString searchSql(const QString &pattern)
{
    QString quoted = pattern;
    // Quotes are doubled so that the pattern stays inside its SQL literal: it's becomes it''s. The
    // wildcards % and _ are left as they are.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    // One arg() call replaces all three markers at once and does not look at the inserted text
    // again, so a pattern that itself contains %1, such as %notes/12%, comes through intact.
    return QStringLiteral("SELECT ID, ZTHEAD FROM Memo WHERE (ZTHEAD LIKE '%1' OR ZTTEXT LIKE "
                          "'%1' OR ZTLINK LIKE '%1') ORDER BY ZTTYPE DESC, ZTDATE DESC, ID DESC "
                          "LIMIT 32767")
        .arg(quoted);
}

// One run on a plain SQLite connection (its own LIKE); returns ms and rows.
double runBuiltIn(const QString &path, const QString &sql, int &rows)
{
    sqlite3 *db = nullptr;
    // A connection opened directly through SQLite has none of the program's functions registered,
    // so LIKE here is the built-in one. Opening is left out of the time, as in runOurs().
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    rows = 0;
    // The rows have to be stepped through for the search to run to its end; the count also lets
    // main compare the two results.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(stmt);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

double runOurs(const QString &conn, const QString &sql, int &rows)
{
    Connection db(conn);
    QElapsedTimer timer;
    timer.start();
    // Preparing the statement happens after the clock has started, matching the prepare call in
    // runBuiltIn().
    Statement query(db, sql);
    rows = 0;
    while (query.next())
        ++rows;
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value. With five runs this is index 2, the third fastest.
    return values[values.size() / 2];
}

// Both LIKEs on one long in-memory text, without the table around them.
void matcherAlone()
{
    const char *const words[] = {"привет ", "мир ",    "записка ", "Москва ", "история ",
                                 "день ",   "garden ", "数据 ",    "café ",   "Straße "};
    std::string text;
    // 7 and 10 have no common factor, so the index visits all ten words before it repeats: 0, 7,
    // 4, 1 and so on. Ten words take 100 bytes in UTF-8, which makes 20 MB in all.
    for (int i = 0; i < 2000000; ++i)
        text += words[(i * 7) % std::size(words)];
    std::printf("\nmatcher alone on %.0f MB of text:\n", text.size() / 1e6);
    std::printf("%-22s %10s %10s\n", "pattern", "ours GB/s", "sqlite GB/s");
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    int matches = 0; // printed, so the calls cannot be left out
    // None of these occurs in the text, so neither matcher can stop early at a hit. Some come
    // close again and again: the text has привет followed by a space, never by ы, and a single é
    // in café.
    for (const char *pattern : {"%ПРИВЕТЫ%", "%приветы%", "%éé%", "%elephant%", "%数据数据%"}) {
        // The pattern is compiled once, outside the timing, just as preparing and binding are left
        // out for SQLite.
        const LikePattern compiled(pattern);
        std::vector<double> ours, builtIn;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            matches += compiled.matches(text) ? 1 : 0;
            ours.push_back(timer.nsecsElapsed() / 1e9);
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, "SELECT ? LIKE ?", -1, &stmt, nullptr);
            // SQLITE_STATIC makes SQLite use the buffers without copying them. That is allowed
            // because text and pattern outlive the statement.
            sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, pattern, -1, SQLITE_STATIC);
            // Restarted after the binding, so only the evaluation of the LIKE expression is timed.
            timer.restart();
            sqlite3_step(stmt);
            builtIn.push_back(timer.nsecsElapsed() / 1e9);
            sqlite3_finalize(stmt);
        }
        // Bytes divided by seconds and by 1e9: 20 MB in 0.01 s prints as 2.00 GB/s.
        std::printf("%-22s %10.2f %10.2f\n", pattern, text.size() / median(ours) / 1e9,
                    text.size() / median(builtIn) / 1e9);
    }
    sqlite3_close(db);
    std::printf("(%d of the runs found a match)\n", matches);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString path = folder + QStringLiteral("/Zettors.mdb");
    const QString conn = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;

    QElapsedTimer timer;
    timer.start();
    // A database already in the folder is used as it stands, so repeated runs can skip building
    // the corpus.
    if (!QFile::exists(path)) {
        const CreateDatabaseResult created =
            createDatabase(QString(), folder, QStringLiteral("103"), false);
        if (created.table.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(created.messageText()));
            return 1;
        }
        if (!buildCorpus(conn, records)) {
            std::fprintf(stderr, "corpus failed\n");
            return 1;
        }
    }
    const double mb = QFileInfo(path).size() / 1e6;
    std::printf("corpus: %d records, %.1f MB file, ready in %.1f s\n", records, mb,
                timer.elapsed() / 1000.0);

    // zebra, elephant and tangerine are not in the word lists, so those searches find nothing. An
    // underscore stands for exactly one character: report_summary matches the two words with a
    // space between them but not across a line break, which is two. With 20,000 new records,
    // notes/12 matches the links 12, 120 to 129, 1200 to 1299 and 12000 to 12999, 1111 in all.
    const QStringList patterns = {
        QStringLiteral("%garden%"),         QStringLiteral("%GARDEN%"),
        QStringLiteral("%zebra%"),          QStringLiteral("%elephant%"),
        QStringLiteral("%tangerine%"),      QStringLiteral("%coffee%meeting%"),
        QString::fromUtf8("%数据%"),        QString::fromUtf8("%笔记%报告%"),
        QStringLiteral("%report_summary%"), QStringLiteral("%"),
        QStringLiteral("%notes/12%"),       QStringLiteral("%qu_ck%"),
    };
    // What handing every title, body and link to a function costs without
    // any matching: the floor under both LIKEs.
    {
        std::vector<double> fetch;
        for (int run = 0; run < 5; ++run) {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            // The function is registered for one connection only, so each run does it again,
            // before the clock starts.
            sqlite3_create_function_v2(
                db, "touch", 1, SQLITE_UTF8, nullptr,
                [](sqlite3_context *context, int, sqlite3_value **argv) {
                    // Asking for the text makes SQLite load the whole value, overflow pages
                    // included. A length is never negative, so the result is always 0: OR goes on
                    // to the next column, all three are read for every row, and no row is
                    // returned.
                    sqlite3_value_text(argv[0]);
                    sqlite3_result_int(context, sqlite3_value_bytes(argv[0]) < 0);
                },
                nullptr, nullptr, nullptr);
            QElapsedTimer clock;
            clock.start();
            sqlite3_exec(db,
                         "SELECT ID FROM Memo WHERE touch(ZTHEAD) OR touch(ZTTEXT) OR "
                         "touch(ZTLINK)",
                         nullptr, nullptr, nullptr);
            fetch.push_back(clock.nsecsElapsed() / 1e6);
            sqlite3_close(db);
        }
        std::printf("reading all text without matching: %.1f ms\n", median(fetch));
    }
    std::printf("%-22s %10s %10s %8s %8s\n", "pattern", "ours ms", "sqlite ms", "ratio", "rows");
    for (const QString &pattern : patterns) {
        const QString sql = searchSql(pattern);
        std::vector<double> ours, builtIn;
        int ourRows = 0, builtInRows = 0;
        // The two implementations take turns within each pass, so a change in machine load or file
        // cache tends to affect both alike.
        for (int run = 0; run < 5; ++run) {
            ours.push_back(runOurs(conn, sql, ourRows));
            builtIn.push_back(runBuiltIn(path, sql, builtInRows));
        }
        // The ratio is ours divided by SQLite's, so below 1 the program's LIKE is faster: 50 ms
        // against 100 ms prints as 0.50.
        const double o = median(ours), b = median(builtIn);
        // A difference in the number of rows is marked, because the times then belong to searches
        // with different results.
        std::printf("%-22s %10.1f %10.1f %8.2f %8d%s\n", pattern.toUtf8().constData(), o, b, o / b,
                    ourRows, ourRows == builtInRows ? "" : " (built-in differs)");
    }
    matcherAlone();
    return 0;
}
