/*
 * Checks pinning and releasing of records against a fixture database. Pinning writes the current
 * time into ZTTYPE as a 14-digit stamp; releasing empties that column and, where the source is an
 * existing file, sets ZTDATE to the file's modification time. Both calls take a list of ids and
 * return a count, an error and a status text. Stamps are read back directly, while the order of
 * pins is read through the title query. Tests that compare stamps set the clock before they pin.
 */
#include "browse/sticky.h"
#include "browse/titlequery.h"
#include "snippetfixture.h"
#include "startup/appstate.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zettors;
using zettors::test::SnippetFixture;

namespace
{

// Gives the stamp 20250304050607; the one-digit month, day, hour, minute and second also show that
// each is padded with a zero.
const QDateTime kNow(QDate(2025, 3, 4), QTime(5, 6, 7));

// Returns the titles in the order the query yields them. No sort order is set here, so the tests
// see the query's default one.
QStringList listed(const SnippetFixture &db)
{
    TitleQuery q;
    q.columns = {"ZTHEAD", "ZTLINK"};
    QStringList titles;
    for (const TitleRow &row : dbQuery(db.conn(), q).rows)
        titles.append(row.title);
    return titles;
}

} // namespace

class TestSticky : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and data row. The language flag is shared
    // application state, and the status texts below are compared in English.
    void init() { app().chinese = false; }

    void pinStoresTheStamp()
    {
        SnippetFixture db;
        db.setNow(kNow);
        const qint32 a = db.addRow("a"), b = db.addRow("b");
        const StickyResult r = setStickyRecs(db.conn(), {a, b});
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QCOMPARE(r.done, 2);
        QCOMPARE(r.statusText(), QString());
        QCOMPARE(db.value(a, "ZTTYPE").toString(), QString("20250304050607"));
        QCOMPARE(db.value(b, "ZTTYPE").toString(), QString("20250304050607"));
    }

    void laterPinsListFirst()
    {
        SnippetFixture db;
        db.setNow(kNow);
        // By date alone the order would be newest, first, second. The expected lists differ from
        // that, so they can only come from the pins.
        const qint32 first = db.addRow("first", "", "2024-01-02 00:00:00");
        const qint32 second = db.addRow("second", "", "2024-01-01 00:00:00");
        db.addRow("newest", "", "2024-06-01 00:00:00");
        QVERIFY(!setStickyRecs(db.conn(), {first}).error.isError());
        // Stamps hold whole seconds, so the clock has to move between pins or two of them could be
        // equal and leave the order undecided.
        db.advance(1);
        QVERIFY(!setStickyRecs(db.conn(), {second}).error.isError());
        QCOMPARE(listed(db), (QStringList{"second", "first", "newest"}));
        // Pinning again moves a record back to the top.
        db.advance(1);
        QVERIFY(!setStickyRecs(db.conn(), {first}).error.isError());
        QCOMPARE(listed(db), (QStringList{"first", "second", "newest"}));
    }

    void eachRecordTakesTheTimeAnew()
    {
        SnippetFixture db;
        QDateTime now = kNow;
        // Each reading moves the clock on by 600 ms: the three records get 07.000, 07.600 and
        // 08.200, stored as 07, 07 and 08. One reading for the whole batch would give 07 three
        // times.
        Clock::setSource([&now] {
            const QDateTime t = now;
            now = now.addMSecs(600);
            return t;
        });
        const qint32 a = db.addRow("a"), b = db.addRow("b"), c = db.addRow("c");
        QVERIFY(!setStickyRecs(db.conn(), {a, b, c}).error.isError());
        QCOMPARE(db.value(a, "ZTTYPE").toString(), QString("20250304050607"));
        QCOMPARE(db.value(b, "ZTTYPE").toString(), QString("20250304050607"));
        QCOMPARE(db.value(c, "ZTTYPE").toString(), QString("20250304050608"));
    }

    void releaseRestoresTheFileDate()
    {
        SnippetFixture db;
        const QString file = db.path("source.txt");
        {
            // The inner block closes the file, so the content is written out before the
            // modification time is set; a later write would replace that time.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        const QDateTime fileTime(QDate(2021, 7, 8), QTime(9, 10, 11));
        {
            QFile f(file);
            // setFileTime works only on an open file, and ReadWrite opens it without truncating.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(fileTime, QFileDevice::FileModificationTime));
        }
        QDir(db.path("")).mkdir("folder");
        // The date that must survive for each record whose source is not an existing file: a
        // missing path, a folder, a web address and no source.
        const QString keep = "2024-05-05 05:05:05";
        const qint32 withFile = db.addRow("file", "", keep, "20240101000000", file);
        const qint32 gone = db.addRow("gone", "", keep, "20240101000000", db.path("gone.txt"));
        const qint32 folder = db.addRow("folder", "", keep, "20240101000000", db.path("folder"));
        const qint32 web = db.addRow("web", "", keep, "20240101000000", "https://example.org/");
        const qint32 none = db.addRow("none", "", keep, "20240101000000", QVariant());
        // No row has the id 777, yet it raises no error and is counted, which is why done is 6 for
        // five rows.
        const StickyResult r = ClearStickyRecs(db.conn(), {withFile, gone, folder, web, none, 777});
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QCOMPARE(r.done, 6);
        for (qint32 id : {withFile, gone, folder, web, none})
            QCOMPARE(db.value(id, "ZTTYPE").toString(), QString(""));
        QCOMPARE(db.value(withFile, "ZTDATE").toString(), QString("2021-07-08 09:10:11"));
        for (qint32 id : {gone, folder, web, none})
            QCOMPARE(db.value(id, "ZTDATE").toString(), keep);
    }

    void nothingSelected_data()
    {
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("status");
        QTest::newRow("pin") << true << "setStickyRecs - No record is selected. (9)";
        QTest::newRow("release") << false << "ClearStickyRecs - No record is selected. (9)";
    }
    void nothingSelected()
    {
        QFETCH(bool, pin);
        QFETCH(QString, status);
        SnippetFixture db;
        // The marker T lets the test see that an empty selection changes no row: pinning would
        // replace it with a stamp, releasing would blank it.
        const qint32 a = db.addRow("a", "", "2024-01-01 00:00:00", "T");
        const StickyResult r = pin ? setStickyRecs(db.conn(), {}) : ClearStickyRecs(db.conn(), {});
        QCOMPARE(r.statusText(), status);
        QCOMPARE(db.value(a, "ZTTYPE").toString(), QString("T"));
    }

    void failureStopsTheBatch_data()
    {
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("pin") << true << "setStickyRecs - ";
        QTest::newRow("release") << false << "ClearStickyRecs - ";
    }
    void failureStopsTheBatch()
    {
        QFETCH(bool, pin);
        QFETCH(QString, prefix);
        SnippetFixture db;
        db.setNow(kNow);
        // The starting value is the opposite of what the call writes, blank before a pin and a
        // stamp before a release, so a changed row can be told from an untouched one.
        const QString before = pin ? "" : "20200101000000";
        const qint32 a = db.addRow("a", "", "2024-01-01 00:00:00", before);
        const qint32 b = db.addRow("b", "", "2024-01-01 00:00:00", before);
        const qint32 c = db.addRow("c", "", "2024-01-01 00:00:00", before);
        // The trigger aborts the update of b alone, placing the failure in the middle of the
        // batch.
        db.exec(QStringLiteral("CREATE TRIGGER lockb BEFORE UPDATE ON Memo WHEN old.ID=%1 "
                               "BEGIN SELECT RAISE(ABORT, 'locked record'); END")
                    .arg(b));
        const StickyResult r =
            pin ? setStickyRecs(db.conn(), {a, b, c}) : ClearStickyRecs(db.conn(), {a, b, c});
        QVERIFY(r.error.isError());
        // The work done before the failure stays: a is written and counted, b keeps its old value,
        // and c is not reached.
        QCOMPARE(r.done, 1);
        QCOMPARE(r.statusText(),
                 prefix + r.error.description + " (" + QString::number(r.error.number) + ")");
        QVERIFY(r.error.description.contains("locked record"));
        QCOMPARE(db.value(a, "ZTTYPE").toString(), pin ? QString("20250304050607") : QString(""));
        QCOMPARE(db.value(b, "ZTTYPE").toString(), before);
        QCOMPARE(db.value(c, "ZTTYPE").toString(), before);
    }

    void missingTable()
    {
        SnippetFixture db;
        db.conn().table = "Nope";
        // The id is immaterial, as the statement fails on the missing table before any row
        // matters.
        const StickyResult r = setStickyRecs(db.conn(), {1});
        QCOMPARE(r.error.number, kErrNoSuchTable);
        QVERIFY(r.statusText().startsWith("setStickyRecs - "));
    }

    void hostileTableName()
    {
        // The name holds a closing bracket, both kinds of quote, a semicolon and non-ASCII
        // characters. Put into SQL without proper quoting, it would end the identifier early, so
        // pin and release must both quote it.
        SnippetFixture db(QString::fromUtf8("p]\"in'; 置顶"));
        db.setNow(kNow);
        const qint32 a = db.addRow("a");
        QVERIFY(!setStickyRecs(db.conn(), {a}).error.isError());
        QCOMPARE(db.value(a, "ZTTYPE").toString(), QString("20250304050607"));
        QVERIFY(!ClearStickyRecs(db.conn(), {a}).error.isError());
        QCOMPARE(db.value(a, "ZTTYPE").toString(), QString(""));
    }
};

// No widgets are used, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSticky)
#include "tst_sticky.moc"
