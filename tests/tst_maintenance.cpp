/*
 * Runs the maintenance operations on real database files in a temporary folder: removing
 * duplicates, refilling digests, repairing control characters, turning dated titles into dates,
 * and compacting. init() builds a new database for each test and leaves its connection data in
 * m_conn and its path in m_dbPath. Tests plant rows, call one operation, then read the rows back
 * and check both the counts in the result and the text shown to the user. Program folder and
 * language are global application settings, so init() sets them anew each time. The compaction
 * tests also compare file contents and look for temporary files left behind.
 */
#include "maintenance_fixture.h"

#include "startup/appstate.h"
#include "store/clsmd5.h"
#include "store/maintenance.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Two different digests, used as plain values. Planted rows need not hold text that hashes to
// them, because duplicate removal is tested on the stored column.
const QString kDigestA = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
const QString kDigestB = QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f");

// Every row's columns in ID order, to compare a table before and after.
QStringList tableDump(const ConnectionState &conn)
{
    QStringList rows;
    Connection db(conn.connString);
    // Sorting by ID makes two dumps comparable even if the rows are stored in another physical
    // order afterwards.
    Statement query(
        db, QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(quoteIdentifier(conn.table)));
    while (query.next()) {
        QStringList fields;
        // NULL gets its own marker so that a NULL turned into an empty string shows up as a
        // difference.
        for (int c = 0; c < query.columnCount(); ++c)
            fields << (query.isNull(c) ? QStringLiteral("<null>") : query.text(c));
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// One digest row: digest ("" = empty, "-" = NULL) and date; the expected
// survivors are given by their position in the row list.
struct DigestRow {
    QString digest;
    QString date;
};
// Lets addColumn and QFETCH carry the list as a test column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(QList<DigestRow>)

class TestMaintenance : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    // Describes the database made by init(). Tests that need a wrong table name change a copy of
    // it.
    ConnectionState m_conn;
    QString m_dbPath;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // compactDb() puts its temporary copy in this folder, so the tests point it into their own
        // environment. The database lives in the same folder by default.
        app().programFolder = m_env->path(QStringLiteral("program"));
        QDir().mkpath(app().programFolder);
        app().chinese = false;
        m_dbPath = m_env->path(QStringLiteral("program/Zettors.mdb"));
        // A failed check in init() makes Qt skip the test function, so no test runs on a half-made
        // database.
        QVERIFY(makeSnippetDatabase(m_dbPath, QStringLiteral("Memo"), m_conn));
    }

    void cleanup()
    {
        app().chinese = false;
        m_env.reset();
    }

    void removesDuplicates_data()
    {
        // The survivors are positions in rows, not IDs, since IDs are known only after planting.
        // An empty status means that nothing was removed and there is nothing to report.
        QTest::addColumn<QList<DigestRow>>("rows");
        QTest::addColumn<QList<int>>("survivors");
        QTest::addColumn<QString>("status");

        const auto d = [](const QString &digest, const char *date) {
            return DigestRow{digest, QString::fromLatin1(date)};
        };
        // Inserted newest first, so the oldest is not simply the lowest ID.
        QTest::newRow("three dates, oldest survives")
            << QList<DigestRow>{d(kDigestA, "2021-03-01 10:00:00"),
                                d(kDigestA, "2019-05-02 08:00:00"),
                                d(kDigestA, "2020-01-01 00:00:00")}
            << QList<int>{1} << "2 duplicates removed from total 3 records (66.67%).";

        // Seven distinct digests made of the letters a to g, then a second, newer "c" row.
        // Position 7 must go, and 1 of 8 is 12.50%.
        QList<DigestRow> eight;
        for (int i = 0; i < 7; ++i)
            eight << d(QString(32, QLatin1Char('a' + i)), "2020-01-01 00:00:00");
        eight << d(QString(32, QLatin1Char('c')), "2022-01-01 00:00:00");
        QTest::newRow("one among eight") << eight << QList<int>{0, 1, 2, 3, 4, 5, 6}
                                         << "1 duplicate removed from total 8 records (12.50%).";

        // Two NULLs or two empty strings would look like equal digests, but they mean that no
        // digest is known, so deleting such rows would lose unrelated records.
        QTest::newRow("null and empty digests are never duplicates")
            << QList<DigestRow>{d("-", "2020-01-01 00:00:00"), d("-", "2020-01-02 00:00:00"),
                                d("", "2020-01-03 00:00:00"), d("", "2020-01-04 00:00:00"),
                                d(kDigestB, "2020-01-05 00:00:00")}
            << QList<int>{0, 1, 2, 3, 4} << QString();

        // With equal dates the ID decides, and the row inserted first stays.
        QTest::newRow("same date: the older record survives")
            << QList<DigestRow>{d(kDigestB, "2020-06-01 12:00:00"),
                                d(kDigestB, "2020-06-01 12:00:00")}
            << QList<int>{0} << "1 duplicate removed from total 2 records (50.00%).";

        // The first digest is at positions 0 and 2, where 2 is older; the second is at 1 and 3,
        // where 3 is older. Position 4 has no partner, so 2 of 5 rows go, which is 40.00%.
        QTest::newRow("two groups and a loner")
            << QList<DigestRow>{d(kDigestA, "2020-01-02 00:00:00"),
                                d(kDigestB, "2020-01-05 00:00:00"),
                                d(kDigestA, "2020-01-01 00:00:00"),
                                d(kDigestB, "2020-01-04 00:00:00"),
                                d(QString(32, QLatin1Char('f')), "2020-01-03 00:00:00")}
            << QList<int>{2, 3, 4} << "2 duplicates removed from total 5 records (40.00%).";

        // A total of zero must give an empty status rather than a percentage of nothing.
        QTest::newRow("empty table") << QList<DigestRow>{} << QList<int>{} << QString();
    }

    void removesDuplicates()
    {
        QFETCH(QList<DigestRow>, rows);
        QFETCH(QList<int>, survivors);
        QFETCH(QString, status);

        QList<qint64> ids;
        for (const DigestRow &row : rows) {
            // Translates the "-" marker into a null variant, which is stored as NULL, while an
            // empty string stays an empty string.
            const QVariant digest =
                row.digest == QLatin1String("-") ? QVariant() : QVariant(row.digest);
            // The values are positional: title first, text second, date fourth and digest last.
            // The two others play no part here.
            ids << plantRow(m_conn, {QStringLiteral("t"), QStringLiteral("body"), QString(),
                                     row.date, QString(), digest});
            QVERIFY(ids.last() > 0);
        }
        const DupRemovalResult result = delDupRec(m_conn);
        QVERIFY2(!result.error.isError(), qPrintable(result.statusText()));
        // Turns positions into the IDs handed out above. The list comparison depends on order, so
        // survivors are written in ascending order.
        QList<qint64> expected;
        for (int index : survivors)
            expected << ids.at(index);
        QCOMPARE(idsOf(m_conn), expected);
        QCOMPARE(result.total, int(rows.size()));
        QCOMPARE(result.removed, int(rows.size() - survivors.size()));
        QCOMPARE(result.statusText(), status);
    }

    // Checks the wording and the rounding alone, without a database.
    void dupRemovalTexts_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("text");
        QTest::newRow("plural") << 2 << 3 << false
                                << "2 duplicates removed from total 3 records (66.67%).";
        QTest::newRow("singular") << 1 << 8 << false
                                  << "1 duplicate removed from total 8 records (12.50%).";
        // One record short of everything must read 99.99% and not be rounded up to 100.
        QTest::newRow("all but one")
            << 9999 << 10000 << false
            << "9999 duplicates removed from total 10000 records (99.99%).";
        // The Chinese sentence names the total before the removed count, although the arguments
        // come in the same order as for English.
        QTest::newRow("chinese") << 2 << 3 << true
                                 << QString::fromUtf8("已从 3 条记录中删除 2 条重复项 (66.67%)");
        QTest::newRow("chinese one in three")
            << 1 << 3 << true << QString::fromUtf8("已从 3 条记录中删除 1 条重复项 (33.33%)");
    }

    void dupRemovalTexts()
    {
        QFETCH(int, removed);
        QFETCH(int, total);
        QFETCH(bool, chinese);
        QFETCH(QString, text);
        app().chinese = chinese;
        QCOMPARE(dupRemovalText(removed, total), text);
    }

    void duplicateRemovalReportsErrors()
    {
        // A table that does not exist makes the very first query fail. Changing a copy leaves
        // m_conn usable.
        ConnectionState missing = m_conn;
        missing.table = QStringLiteral("NoSuchTable");
        const DupRemovalResult result = delDupRec(missing);
        QVERIFY(result.error.isError());
        QCOMPARE(result.removed, 0);
        // The error text starts with the name of the failing operation and ends with the error
        // number in parentheses.
        QVERIFY2(result.statusText().startsWith(QStringLiteral("delDupRec - ")),
                 qPrintable(result.statusText()));
        QVERIFY(result.statusText().endsWith(QStringLiteral(" (%1)").arg(result.error.number)));
    }

    void failedDeleteIsNotReportedAsRemoval()
    {
        // Four copies dated 1 to 4 January: the first is the oldest and is to be kept, the other
        // three are to be deleted.
        QList<qint64> ids;
        for (int i = 0; i < 4; ++i)
            ids << plantRow(m_conn, {"t", "same", "", QString("2020-01-0%1 00:00:00").arg(i + 1),
                                     "", kDigestA});
        {
            // The third copy refuses to go, as a locked or damaged row would.
            Connection db(m_conn.connString);
            // The trigger aborts the deletion of one particular ID. The block closes this
            // connection before delDupRec() starts its work.
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON \"Memo\" WHEN "
                                           "old.ID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                .arg(ids.at(2))));
        }
        const DupRemovalResult result = delDupRec(m_conn);
        QVERIFY(result.error.isError());
        QVERIFY(result.deleteFailed);
        QCOMPARE(result.total, 4);
        // The second copy was deleted before the third refused. That deletion stands and is
        // counted, and the fourth copy is no longer tried.
        QCOMPARE(result.removed, 1);
        // The prefix names the deleting step here, not delDupRec, which is how a failed delete
        // differs from a failed search.
        QVERIFY2(result.statusText().startsWith(QStringLiteral("delRecord - ")),
                 qPrintable(result.statusText()));
        QVERIFY(!result.statusText().contains(QStringLiteral("removed from total")));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(idsOf(m_conn), (QList<qint64>{ids.at(0), ids.at(2), ids.at(3)}));
    }

    void fillsDigests()
    {
        const QString chinese = QString::fromUtf8("中文 text");
        const qint64 a =
            plantRow(m_conn, {"a", "alpha", "", "2020-01-01 00:00:00", "", QVariant()});
        // This row already has a digest, but one that does not belong to its text. The non-ASCII
        // text also checks that both sides hash the same encoding.
        const qint64 b = plantRow(m_conn, {"b", chinese, "", "2020-01-01 00:00:00", "", kDigestA});
        const qint64 c =
            plantRow(m_conn, {"c", "not listed", "", "2020-01-01 00:00:00", "", QVariant()});
        // Only the listed IDs may be touched; the third row is left out and must keep its NULL.
        const BatchRepairResult result = batSetMd5(m_conn, {qint32(a), qint32(b)});
        QVERIFY2(!result.error.isError(), qPrintable(result.statusText()));
        QCOMPARE(result.updated, 2);
        // Success is silent: the status text is filled only when something went wrong.
        QCOMPARE(result.statusText(), QString());
        QCOMPARE(columnOf(m_conn, a, "ZTMD5"), clsMD5().MD5("alpha"));
        // A stale digest is replaced too, not only a missing one.
        QCOMPARE(columnOf(m_conn, b, "ZTMD5"), clsMD5().MD5(chinese));
        QCOMPARE(columnOf(m_conn, c, "ZTMD5"), QString("<null>"));
    }

    void digestFillingStopsAtAFailure()
    {
        const qint64 a = plantRow(m_conn, {"a", "one", "", "2020-01-01 00:00:00", "", QVariant()});
        const qint64 b = plantRow(m_conn, {"b", "two", "", "2020-01-01 00:00:00", "", QVariant()});
        // No row can have this ID, since b was the last one inserted.
        const qint32 gone = qint32(b + 100);
        // The missing ID sits between two good ones. The row before it keeps its new digest, the
        // row after it is never reached, and the result names the ID that failed.
        const BatchRepairResult result = batSetMd5(m_conn, {qint32(a), gone, qint32(b)});
        QVERIFY(result.error.isError());
        QCOMPARE(result.failedId, gone);
        QCOMPARE(result.updated, 1);
        QVERIFY2(result.statusText().startsWith(QStringLiteral("batSetMd5 - %1 > ").arg(gone)),
                 qPrintable(result.statusText()));
        QCOMPARE(columnOf(m_conn, a, "ZTMD5"), clsMD5().MD5("one"));
        QCOMPARE(columnOf(m_conn, b, "ZTMD5"), QString("<null>"));
    }

    void fixesControlCharacters_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("fixed");
        // Each control character becomes one space, so the text keeps its length.
        QTest::newRow("vertical tab and form feed") << QString("a\vb\fc") << QString("a b c");
        QTest::newRow("tabs and line breaks stay") << QString("a\tb\r\nc") << QString("a\tb\r\nc");
        // The control character already has a blank after it and one before it, so three blanks
        // result. The apostrophes must come back single, not doubled as in an SQL literal.
        QTest::newRow("quotes stay single") << QString("it's \x01 'x'") << QString("it's   'x'");
        // The outer blanks are trimmed before the control character is replaced, which is why the
        // space that takes its place at the end survives. The other order would give "padded".
        QTest::newRow("outer blanks go like any quoted value")
            << QString("  padded\x02  ") << QString("padded ");
        QTest::newRow("nothing to fix")
            << QString::fromUtf8("中文 ok") << QString::fromUtf8("中文 ok");
    }

    void fixesControlCharacters()
    {
        QFETCH(QString, stored);
        QFETCH(QString, fixed);
        const qint64 id = plantRow(m_conn, {"t", stored, "", "2020-01-01 00:00:00", "", kDigestB});
        // Has the same kind of fault but is not listed, to show that the repair is limited to the
        // given IDs.
        const qint64 other =
            plantRow(m_conn, {"u", "x\vy", "", "2020-01-01 00:00:00", "", kDigestB});
        const BatchRepairResult result = fixErrors(m_conn, {qint32(id)});
        QVERIFY2(!result.error.isError(), qPrintable(result.statusText()));
        QCOMPARE(columnOf(m_conn, id, "ZTTEXT"), fixed);
        QCOMPARE(columnOf(m_conn, id, "ZTMD5"), kDigestB);            // not recomputed
        QCOMPARE(columnOf(m_conn, other, "ZTTEXT"), QString("x\vy")); // not listed
    }

    void fixErrorsNamesTheFailingRecord()
    {
        ConnectionState missing = m_conn;
        missing.table = QStringLiteral("NoSuchTable");
        const BatchRepairResult result = fixErrors(missing, {7});
        QVERIFY(result.error.isError());
        // The message names the record being worked on, even though here the whole table is
        // missing.
        QVERIFY2(result.statusText().startsWith(QStringLiteral("fixErrors - 7 > ")),
                 qPrintable(result.statusText()));
    }

    void trimsDatedTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("newTitle");
        QTest::addColumn<QString>("newDate");
        const QString keep = QStringLiteral("2001-01-01 01:01:01"); // the planted date
        // Twelve digits are read as year, month, day, hour, minute and second, two each: 12 04 17
        // 08 30 15. They move into the date column, and the one character after them is dropped.
        QTest::newRow("date prefix") << "120417083015 Report"
                                     << "Report"
                                     << "2012-04-17 08:30:15";
        // The separator is a full-width colon, which takes several bytes but counts as one
        // character.
        QTest::newRow("any separator") << QString::fromUtf8("230101235959：笔记")
                                       << QString::fromUtf8("笔记") << "2023-01-01 23:59:59";
        // With nothing after the digits the title ends up empty. The year 99 is read as 2099, not
        // 1999.
        QTest::newRow("prefix only") << "991231000000"
                                     << ""
                                     << "2099-12-31 00:00:00";
        // Twelve digits alone are not enough; month 99 makes no valid date, so title and date both
        // stay.
        QTest::newRow("all nines") << "999999999999 Report"
                                   << "999999999999 Report" << keep;
        // 30 February fits the digit ranges but not the calendar, so the row must be left alone.
        QTest::newRow("day out of range") << "120230083015 Feb"
                                          << "120230083015 Feb" << keep;
        QTest::newRow("letters") << "12041708abcd Notes"
                                 << "12041708abcd Notes" << keep;
        QTest::newRow("short") << "Report"
                               << "Report" << keep;
        QTest::newRow("empty") << ""
                               << "" << keep;
    }

    void trimsDatedTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, newTitle);
        QFETCH(QString, newDate);
        const qint64 id =
            plantRow(m_conn, {title, "body", "", "2001-01-01 01:01:01", "", kDigestA});
        const TrimTitlesResult result = trimTitles(m_conn);
        QVERIFY2(!result.error.isError(), qPrintable(result.statusText()));
        // The expected count follows from the date column: rows that expect the planted date are
        // those that must not change, and no converted title yields that date.
        QCOMPARE(result.changed, newDate == QLatin1String("2001-01-01 01:01:01") ? 0 : 1);
        QCOMPARE(columnOf(m_conn, id, "ZTHEAD"), newTitle);
        QCOMPARE(columnOf(m_conn, id, "ZTDATE"), newDate);
    }

    void trimTitlesErrorForm()
    {
        ConnectionState missing = m_conn;
        missing.table = QStringLiteral("NoSuchTable");
        const TrimTitlesResult result = trimTitles(missing);
        QVERIFY(result.error.isError());
        // This prefix has no blank before the dash, unlike those of the other operations, and the
        // test holds it to exactly that form.
        QVERIFY2(result.statusText().startsWith(QStringLiteral("trimTitles- ")),
                 qPrintable(result.statusText()));
    }

    void kilobytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("one") << qint64(1024) << "1.00";
        QTest::newRow("half") << qint64(1536) << "1.50";
        // 1234567 / 1024 is 1205.6318, shown with two decimals and a comma between the thousands.
        QTest::newRow("thousands") << qint64(1234567) << "1,205.63";
        QTest::newRow("millions") << qint64(1073741824) << "1,048,576.00";
    }

    void kilobytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(kilobytesText(bytes), text);
    }

    void compactionTexts_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        // Sizes are passed in bytes and shown in kilobytes: 2048 becomes 2.00KB and 1024 becomes
        // 1.00KB. The path and the details are the same in both languages.
        QTest::newRow("english")
            << false << "Database file compacted:\r\n/d/Zettors.mdb\r\n2.00KB -> 1.00KB."
            << "Database file not compacted:\r\n/d/Zettors.mdb\r\ndisk full";
        QTest::newRow("chinese")
            << true
            << QString::fromUtf8("数据库文件整理完毕:\r\n/d/Zettors.mdb\r\n2.00KB -> 1.00KB.")
            << QString::fromUtf8("数据库文件整理失败:\r\n/d/Zettors.mdb\r\ndisk full");
    }

    void compactionTexts()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, success);
        QFETCH(QString, failure);
        app().chinese = chinese;
        QCOMPARE(compactSuccessText("/d/Zettors.mdb", 2048, 1024), success);
        QCOMPARE(compactFailureText("/d/Zettors.mdb", "disk full"), failure);
    }

    void compactsAndKeepsContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mdb") << "Zettors.mdb";
        // The file extension must be recognised regardless of case.
        QTest::newRow("accdb in capitals") << "Notes.ACCDB";
    }

    void compactsAndKeepsContent()
    {
        QFETCH(QString, name);
        const QString path = m_env->path("data/" + name);
        QDir().mkpath(m_env->path("data"));
        ConnectionState conn;
        QVERIFY(makeSnippetDatabase(path, QStringLiteral("Memo"), conn));
        // Long texts make the file large enough for the later shrinking to be measurable: 200 rows
        // of about 4000 characters each.
        const QString filler(4000, QLatin1Char('x'));
        QList<qint64> ids;
        for (int i = 0; i < 200; ++i)
            ids << plantRow(conn, {QString("title %1").arg(i), filler + QString::number(i), "",
                                   "2020-01-01 00:00:00", "/some/link", kDigestA});
        {
            Connection db(conn.connString);
            // Keeps every tenth ID, 20 of the 200 rows. The block closes the connection, so the
            // file is at rest when it is measured and compacted.
            QVERIFY(db.exec(QStringLiteral("DELETE FROM \"Memo\" WHERE ID % 10 <> 0")));
        }
        const QStringList before = tableDump(conn);
        QCOMPARE(before.size(), 20);
        const qint64 sizeBefore = QFileInfo(path).size();

        const CompactResult result = compactDb(path);
        QVERIFY(result.attempted);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.before, sizeBefore);
        QCOMPARE(result.after, QFileInfo(path).size());
        // Nine tenths of the rows are gone, so a file that has not shrunk by at least half still
        // carries their space.
        QVERIFY(result.after < result.before / 2);
        QCOMPARE(result.message, compactSuccessText(path, result.before, result.after));
        // Compares every column of every remaining row, IDs included, with the state before
        // compaction.
        QCOMPARE(tableDump(conn), before);
        QVERIFY(!QFileInfo::exists(QDir(app().programFolder).filePath("temp.cdb")));
        // The compacted file is an ordinary, writable database.
        QVERIFY(plantRow(conn, {"after", "compaction", "", "2020-01-01 00:00:00", "", kDigestB}) >
                0);
    }

    void compactsAcrossFileSystems()
    {
        // The program folder may sit on another file system than the data;
        // the copy then cannot simply be renamed into place.
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/zettors-test-XXXXXX"));
        if (!elsewhere.isValid())
            QSKIP("no /dev/shm to stand for a second file system");
        // The keyword struct is required because a function of the same name hides the type.
        struct stat here {
        }, there{};
        // st_dev identifies the file system a path lies on. If both are equal, the copy across
        // systems would not be exercised, so the test is skipped.
        if (::stat(QFile::encodeName(m_dbPath).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
            here.st_dev == there.st_dev)
            QSKIP("/dev/shm is on the same file system as the test folder");
        // From here on the temporary copy is made on the other file system, while the database
        // stays where it was.
        app().programFolder = elsewhere.path();
        for (int i = 0; i < 50; ++i)
            plantRow(m_conn, {QString("t%1").arg(i), QString(3000, QLatin1Char('y')), "",
                              "2020-01-01 00:00:00", "", kDigestA});
        {
            Connection db(m_conn.connString);
            QVERIFY(db.exec(QStringLiteral("DELETE FROM \"Memo\" WHERE ID > 5")));
        }
        const QStringList before = tableDump(m_conn);
        const CompactResult result = compactDb(m_dbPath);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(tableDump(m_conn), before);
        QCOMPARE(QFileInfo(m_dbPath).size(), result.after);
        QVERIFY(result.after < result.before);
        QVERIFY(!QFileInfo::exists(elsewhere.filePath("temp.cdb")));
        // Hidden files are listed too, since an intermediate copy beside the database may have a
        // name starting with a dot. Nothing but the database itself may remain.
        QCOMPARE(QDir(QFileInfo(m_dbPath).absolutePath())
                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Zettors.mdb")});
    }

    void leftoversOfAKilledCompactionAreRemoved()
    {
        // An interrupted run can leave files in two places: the temporary copy in the program
        // folder and a hidden one beside the database.
        const QString temp = QDir(app().programFolder).filePath("temp.cdb");
        const QString sibling = m_env->path("program/.Zettors.mdb.compacted");
        writeTestFile(temp, "half a copy");
        writeTestFile(sibling, "half a copy");
        // Same file name in an unrelated folder; the cleanup must go by the full path and not
        // touch it.
        const QString other = m_env->path("elsewhere/temp.cdb");
        writeTestFile(other, "not a leftover");
        removeCompactionLeftovers(app().programFolder, m_dbPath);
        QVERIFY(!QFileInfo::exists(temp));
        QVERIFY(!QFileInfo::exists(sibling));
        QVERIFY(QFileInfo::exists(m_dbPath));
        QCOMPARE(fileBytes(other), QByteArray("not a leftover"));
        // A folder or a link of that name is not the program's: left alone.
        QVERIFY(QDir().mkpath(temp));
        removeCompactionLeftovers(app().programFolder, m_dbPath);
        QVERIFY(QFileInfo(temp).isDir());
    }

    void compactionLeavesOtherSourcesAlone_data()
    {
        QTest::addColumn<QString>("path");
        // An empty path stands for a connection that has no file to compact.
        QTest::newRow("server connection") << "";
        QTest::newRow("no extension") << "notes/Zettors";
        QTest::newRow("other extension") << "notes/Zettors.db";
    }

    void compactionLeavesOtherSourcesAlone()
    {
        QFETCH(QString, path);
        QString full;
        QByteArray bytes;
        if (!path.isEmpty()) {
            QDir().mkpath(m_env->path("notes"));
            full = m_env->path(path);
            // The copy is a proper database, so its name is the only ground for leaving it alone.
            QVERIFY(QFile::copy(m_dbPath, full));
            bytes = fileBytes(full);
        }
        const CompactResult result = compactDb(full);
        // Not attempted is a different outcome from failed: there is no message, so the user is
        // not told of an error.
        QVERIFY(!result.attempted);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QString());
        if (!full.isEmpty())
            QCOMPARE(fileBytes(full), bytes);
        QVERIFY(!QFileInfo::exists(QDir(app().programFolder).filePath("temp.cdb")));
    }

    void compactionFailureLeavesTheFile_data()
    {
        // The strings select the branch that sets up each failure in the test below.
        QTest::addColumn<QString>("failure");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("temporary file cannot be replaced") << "temp is a folder";
        QTest::newRow("program folder missing") << "no program folder";
        QTest::newRow("file missing") << "missing";
        QTest::newRow("another connection is writing") << "busy";
    }

    void compactionFailureLeavesTheFile()
    {
        QFETCH(QString, failure);
        QString path = m_dbPath;
        // Gives the database a record, so that damage to the file would mean lost content.
        plantRow(m_conn, {"kept", "record", "", "2020-01-01 00:00:00", "", kDigestA});
        if (failure == "garbage") {
            path = m_env->path("program/Broken.mdb");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The length is given explicitly because the text contains NUL bytes, at which a plain
            // C string would end.
            file.write(QByteArray("Standard Jet DB\0\0\0 not an engine file", 36).repeated(200));
        } else if (failure == "temp is a folder") {
            // The inner folder keeps temp.cdb from being empty, so it can neither be overwritten
            // by a file nor removed as an empty folder.
            QVERIFY(QDir().mkpath(QDir(app().programFolder).filePath("temp.cdb/inner")));
        } else if (failure == "no program folder") {
            app().programFolder = m_env->path("gone");
        } else if (failure == "missing") {
            path = m_env->path("program/Absent.mdb");
        }
        // A writer in the middle of a transaction: its commit must not be lost
        // by replacing the file under it, so compaction gives up.
        std::unique_ptr<Connection> writer;
        // The timeout is a static setting shared by all connections, so the old value is kept and
        // put back later.
        const int timeout = Connection::busyTimeout();
        if (failure == "busy") {
            // A short wait, so that compaction gives up on the locked file quickly.
            Connection::setBusyTimeout(50);
            writer = std::make_unique<Connection>(m_conn.connString);
            // Begins a transaction and leaves it open with a pending change, so the writer still
            // holds its lock when compactDb() runs.
            QVERIFY(writer->begin());
            QVERIFY(writer->exec(QStringLiteral("DELETE FROM \"Memo\"")));
        }
        // Read after the writer has started, so that a difference later can come only from the
        // compaction.
        const QByteArray bytes = fileBytes(path);
        const CompactResult result = compactDb(path);
        // Restored before the checks below, because a failing check returns from the function at
        // once.
        Connection::setBusyTimeout(timeout);
        // Has to be read before the writer commits, as the commit itself changes the file.
        const QByteArray bytesAfter = fileBytes(path);
        if (writer) {
            // The writer's commit lands in the one file that stays.
            QVERIFY(writer->commit());
            // Closes the writer before the rows are read through a new connection. An empty list
            // proves that its delete reached the file.
            writer.reset();
            QCOMPARE(idsOf(m_conn), QList<qint64>{});
        }
        QVERIFY(result.attempted);
        QVERIFY(!result.ok);
        const QString prefix = QStringLiteral("Database file not compacted:\r\n") + path + "\r\n";
        QVERIFY2(result.message.startsWith(prefix), qPrintable(result.message));
        // The fixed part and the path are not enough; some reason has to follow them.
        QVERIFY2(result.message.size() > prefix.size(), "the message says why");
        QCOMPARE(bytesAfter, bytes);
        // A failed compaction must not create the missing database either.
        QCOMPARE(QFileInfo::exists(path), failure != "missing");
        // In the excepted case the folder of that name was made by the test itself and is expected
        // to stay.
        if (failure != "temp is a folder")
            QVERIFY(!QFileInfo::exists(QDir(app().programFolder).filePath("temp.cdb")));
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
