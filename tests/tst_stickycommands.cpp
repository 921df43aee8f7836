/*
 * Drives the pin and release commands through their menu entries and checks three things: the
 * ZTTYPE stamp in the table, the order of the list, and the status text. Each test fills a table
 * with threeRecords before opening the window, sets a clock where exact stamps matter, selects
 * rows and triggers the entry. Rows move when a pin reorders the list, so record ids are taken
 * beforehand and values are looked up by id.
 */
#include "menuwindow.h"

#include "browse/titlelist_ui.h"
#include "editing/windowcommands_ui.h"

#include <QFile>

using namespace zettors;
using test::MenuWindow;

class tst_stickycommands : public QObject
{
    Q_OBJECT

private slots:
    // The application state is shared by the whole process; resetting it after every test and data
    // row keeps the Chinese row of nothingSelected from affecting what runs next.
    void cleanup() { app() = AppState{}; }
    void pinOneAfterTheOther();
    void pinSelectionAcrossASecond();
    void releaseImportedRecord();
    void nothingSelected_data();
    void nothingSelected();
    void failureKeepsTheList();

private:
    // c (oldest), b, a (newest): listed a, b, c.
    static void threeRecords(MenuWindow &w, const QStringList &links = {"", "", ""})
    {
        w.createTable("t.mdb", "Memo");
        w.addRow("t.mdb", "Memo", "c", "2024-01-01 00:00:00", links.at(2));
        w.addRow("t.mdb", "Memo", "b", "2024-01-02 00:00:00", links.at(1));
        w.addRow("t.mdb", "Memo", "a", "2024-01-03 00:00:00", links.at(0));
        w.use("t.mdb", "Memo");
    }
};

void tst_stickycommands::pinOneAfterTheOther()
{
    MenuWindow w;
    threeRecords(w);
    QDateTime now(QDate(2026, 5, 6), QTime(7, 8, 9));
    Clock::setSource([&now] { return now; });
    w.open();
    QCOMPARE(w.titles(), QStringList({"a", "b", "c"}));
    // Both ids are read while the list is still a, b, c; after the first pin, row 2 holds b and no
    // longer c.
    const qint32 c = w.idAt(2);
    const qint32 b = w.idAt(1);

    w.select({2});
    QVERIFY(w.trigger("mnu_setsticky"));
    QCOMPARE(w.titles(), QStringList({"c", "a", "b"}));
    QCOMPARE(w.value("t.mdb", "Memo", c, "ZTTYPE").toString(), QStringLiteral("20260506070809"));

    // Stamps count whole seconds, so the clock must advance for the later pin to sort first:
    // 20260506070810 for b is listed above 20260506070809 for c.
    now = now.addSecs(1);
    w.select({2});
    QVERIFY(w.trigger("mnu_setsticky"));
    QCOMPARE(w.titles(), QStringList({"b", "c", "a"}));
    QCOMPARE(w.value("t.mdb", "Memo", b, "ZTTYPE").toString(), QStringLiteral("20260506070810"));
    // The refresh keeps the shown record current while it is listed.
    QCOMPARE(w.window().state().currentRecordId(), b);
    QCOMPARE(w.idAt(w.currentRow()), b);
    QCOMPARE(w.status(), QStringLiteral("3 records found in t.mdb - Memo."));

    // Pinning again moves it to the top again.
    now = now.addSecs(1);
    w.select({1});
    QVERIFY(w.trigger("mnu_setsticky"));
    QCOMPARE(w.titles(), QStringList({"c", "b", "a"}));
}

void tst_stickycommands::pinSelectionAcrossASecond()
{
    MenuWindow w;
    threeRecords(w);
    // Every reading of the clock is half a second later than the one before.
    QDateTime now(QDate(2026, 5, 6), QTime(7, 8, 9, 0));
    Clock::setSource([&now] {
        const QDateTime reading = now;
        now = now.addMSecs(500);
        return reading;
    });
    w.open();
    const QList<qint32> ids = {w.idAt(0), w.idAt(1), w.idAt(2)};
    w.select({0, 1, 2});
    // The value the next reading will return, and so the stamp expected of the first record.
    const QDateTime before = now;
    QVERIFY(w.trigger("mnu_setsticky"));
    // One stamp per record, taken when the record is written.
    QStringList stamps;
    for (qint32 id : ids)
        stamps.append(w.value("t.mdb", "Memo", id, "ZTTYPE").toString());
    QCOMPARE(stamps.size(), 3);
    QVERIFY(stamps.at(0) <= stamps.at(1) && stamps.at(1) <= stamps.at(2));
    // Readings t, t + 0.5 s and t + 1 s always fall in two different seconds, so the first and
    // third stamps differ wherever t lies, while the second equals one of them.
    QVERIFY(stamps.at(0) != stamps.at(2));
    QCOMPARE(stamps.at(0), before.toString("yyyyMMddHHmmss"));
}

void tst_stickycommands::releaseImportedRecord()
{
    MenuWindow w;
    const QString existing = w.path("kept.txt");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later write would move the time again
    const QDateTime fileTime(QDate(2021, 2, 3), QTime(4, 5, 6));
    // The time can be set only while the file is open. Releasing a record takes this as its date,
    // whereas b and c, with no file to ask, keep the dates they were added with.
    QVERIFY(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
    file.close();
    // a: an existing file; b: a file that is gone; c: no link.
    threeRecords(w, {existing, w.path("gone.txt"), ""});
    w.open();
    const qint32 a = w.idAt(0), b = w.idAt(1), c = w.idAt(2);
    w.select({0, 1, 2});
    QVERIFY(w.trigger("mnu_setsticky"));
    for (qint32 id : {a, b, c})
        QVERIFY(!w.value("t.mdb", "Memo", id, "ZTTYPE").toString().isEmpty());

    w.select({0, 1, 2});
    QVERIFY(w.trigger("mnu_nosticky"));
    for (qint32 id : {a, b, c})
        QCOMPARE(w.value("t.mdb", "Memo", id, "ZTTYPE").toString(), QString());
    QCOMPARE(w.value("t.mdb", "Memo", a, "ZTDATE").toString(),
             QStringLiteral("2021-02-03 04:05:06"));
    QCOMPARE(w.value("t.mdb", "Memo", b, "ZTDATE").toString(),
             QStringLiteral("2024-01-02 00:00:00"));
    QCOMPARE(w.value("t.mdb", "Memo", c, "ZTDATE").toString(),
             QStringLiteral("2024-01-01 00:00:00"));
    // Listed by date again: the released import is now the oldest.
    QCOMPARE(w.titles(), QStringList({"b", "c", "a"}));
}

void tst_stickycommands::nothingSelected_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("status");
    QTest::newRow("pin") << false << "mnu_setsticky"
                         << "setStickyRecs - No record is selected. (9)";
    QTest::newRow("release") << false << "mnu_nosticky"
                             << "ClearStickyRecs - No record is selected. (9)";
    QTest::newRow("pin zh") << true << "mnu_setsticky"
                            << QString::fromUtf8("setStickyRecs - 没有选中的记录。 (9)");
}

void tst_stickycommands::nothingSelected()
{
    QFETCH(bool, chinese);
    QFETCH(QString, entry);
    MenuWindow w(chinese);
    threeRecords(w);
    w.open();
    w.select({});
    QVERIFY(w.trigger(entry));
    // QTEST compares with the named column of the current row, so the text is checked in the row's
    // language.
    QTEST(w.status(), "status");
    for (int row = 0; row < 3; ++row)
        QCOMPARE(w.value("t.mdb", "Memo", w.idAt(row), "ZTTYPE").toString(), QString());
}

void tst_stickycommands::failureKeepsTheList()
{
    MenuWindow w;
    threeRecords(w);
    w.open();
    w.select({1});
    // Renaming the table from a second connection makes the command fail with kErrNoSuchTable
    // while the window still lists the old rows.
    Connection(w.connString("t.mdb")).exec("ALTER TABLE Memo RENAME TO Elsewhere");
    QVERIFY(w.trigger("mnu_nosticky"));
    // Only the routine's name and the trailing error number are checked, not the words between
    // them.
    QVERIFY2(w.status().startsWith("ClearStickyRecs - "), qPrintable(w.status()));
    QVERIFY(w.status().endsWith(QStringLiteral("(%1)").arg(kErrNoSuchTable)));
    // Not refreshed: the list still shows what it had.
    QCOMPARE(w.titles(), QStringList({"a", "b", "c"}));
}

QTEST_MAIN(tst_stickycommands)
#include "tst_stickycommands.moc"
