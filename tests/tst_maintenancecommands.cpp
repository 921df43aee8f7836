/*
 * Triggers the maintenance commands of the menu on a small database and then checks rows, title
 * list, status text and questions asked. A test creates the table t.mdb / Memo, fills it over a
 * connection of its own, and only then selects it with use() and opens the window, so the list
 * starts out with the finished data. The window works on the global app() state, which is replaced
 * after each test.
 */
#include "menuwindow.h"

#include "browse/titlelist_ui.h"
#include "editing/windowcommands_ui.h"

#include <QFile>
#include <QLineEdit>

using namespace zettors;
using test::MenuWindow;

class tst_maintenancecommands : public QObject
{
    Q_OBJECT

private slots:
    // The MenuWindow is local to the test function, so it is already gone when the state under it
    // is replaced.
    void cleanup() { app() = AppState{}; }
    void removeDuplicates_data();
    void removeDuplicates();
    void noDuplicates();
    void fixErrorsOnListedRecords();
    void trimTitles();
    void compactData();
    void compactServerConnection();
    void toolsFailing();

private:
    // Written with SQL so that the digest can be chosen freely: rows with the same ZTMD5 count as
    // duplicates even if their titles and texts differ. The ID is asked from the connection that
    // did the insert.
    static qint32 addWithDigest(MenuWindow &w, const QString &title, const QString &date,
                                const QString &digest)
    {
        Connection db(w.connString("t.mdb"));
        db.exec("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                "VALUES (?, ?, '', ?, '', ?)",
                {title, title, date, digest});
        return qint32(db.lastInsertId());
    }
    // 32 characters, the length of an MD5 digest in hexadecimal.
    static QString digest(char c) { return QString(32, QLatin1Char(c)); }
};

void tst_maintenancecommands::removeDuplicates_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("status");
    // Three rows share a digest and one of them stays, so 2 of 4 rows are removed: 50.00%.
    QTest::newRow("en") << false << "2 duplicates removed from total 4 records (50.00%).";
    QTest::newRow("zh") << true << QString::fromUtf8("已从 4 条记录中删除 2 条重复项 (50.00%)");
}

void tst_maintenancecommands::removeDuplicates()
{
    QFETCH(bool, chinese);
    MenuWindow w(chinese);
    w.createTable("t.mdb", "Memo");
    addWithDigest(w, "newest copy", "2024-03-01 00:00:00", digest('a'));
    // The oldest by date is the second of the three inserted, so keeping the lowest or the highest
    // ID would remove the wrong row.
    const qint32 oldest = addWithDigest(w, "oldest copy", "2024-01-01 00:00:00", digest('a'));
    addWithDigest(w, "middle copy", "2024-02-01 00:00:00", digest('a'));
    addWithDigest(w, "other", "2024-01-15 00:00:00", digest('b'));
    w.use("t.mdb", "Memo");
    w.open();
    QCOMPARE(w.titles().size(), 4);

    // At once, without asking.
    QVERIFY(w.trigger("mnu_remdups"));
    QVERIFY(w.prompt.asked().isEmpty());
    QTEST(w.status(), "status");
    QCOMPARE(w.count("t.mdb", "Memo"), 2);
    QVERIFY(w.value("t.mdb", "Memo", oldest, "ID").isValid());
    // The list was reloaded as well and went from four titles to two.
    QCOMPARE(w.titles(), QStringList({"other", "oldest copy"}));
}

void tst_maintenancecommands::noDuplicates()
{
    MenuWindow w;
    w.createTable("t.mdb", "Memo");
    addWithDigest(w, "one", "2024-01-01 00:00:00", digest('a'));
    addWithDigest(w, "two", "2024-01-02 00:00:00", digest('b'));
    w.use("t.mdb", "Memo");
    w.open();
    QVERIFY(w.trigger("mnu_remdups"));
    // The refreshed list, then what the removal found.
    QCOMPARE(w.statusHistory().mid(w.statusHistory().size() - 2),
             QStringList({"2 records found in t.mdb - Memo.", "No duplicates found."}));
    QCOMPARE(w.count("t.mdb", "Memo"), 2);
}

void tst_maintenancecommands::fixErrorsOnListedRecords()
{
    MenuWindow w;
    w.createTable("t.mdb", "Memo");
    Connection db(w.connString("t.mdb"));
    // The literals are split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be one character instead of two.
    db.exec("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) VALUES "
            "('listed', ?, '', '2024-01-01 00:00:00', '', ?), "
            "('hidden', ?, '', '2024-01-01 00:00:00', '', ?)",
            {QStringLiteral("a\x01"
                            "b\x07"
                            "c"),
             digest('a'),
             QStringLiteral("x\x01"
                            "y"),
             digest('b')});
    w.use("t.mdb", "Memo");
    frmMain &window = w.open();
    // Only the listed records are repaired.
    window.txtKey->setText(QStringLiteral("listed"));
    // Runs the search with the key just entered, so that the list, and with it the command's
    // reach, shrinks to the first row.
    w.tree().commands().titleList().getRecSet();
    QCOMPARE(w.titles(), QStringList({"listed"}));
    QVERIFY(w.trigger("mnu_fixerrors"));
    // Each control character turns into one space, so a, 01, b, 07, c becomes "a b c". The digest
    // is made up and stays as it was: the repair does not compute it anew.
    QCOMPARE(w.value("t.mdb", "Memo", 1, "ZTTEXT").toString(), QStringLiteral("a b c"));
    QCOMPARE(w.value("t.mdb", "Memo", 1, "ZTMD5").toString(), digest('a'));
    QCOMPARE(w.value("t.mdb", "Memo", 2, "ZTTEXT").toString(), QStringLiteral("x\x01"
                                                                              "y"));
    QVERIFY(w.prompt.asked().isEmpty());
}

void tst_maintenancecommands::trimTitles()
{
    MenuWindow w;
    w.createTable("t.mdb", "Memo");
    // Twelve leading digits are read as year, month, day, hour, minute and second: 12 04 17 08 30
    // 15 becomes 2012-04-17 08:30:15. They move from the title into ZTDATE.
    const qint32 dated = w.addRow("t.mdb", "Memo", "120417083015 Report");
    // Also twelve digits, but month 99 makes no date, so the title has to stay whole.
    const qint32 nines = w.addRow("t.mdb", "Memo", "999999999999 Nines");
    w.use("t.mdb", "Memo");
    w.open();
    const QStringList before = w.titles();
    const QString status = w.status();
    QVERIFY(w.trigger("mnu_trimtitles"));
    QCOMPARE(w.value("t.mdb", "Memo", dated, "ZTHEAD").toString(), QStringLiteral("Report"));
    QCOMPARE(w.value("t.mdb", "Memo", dated, "ZTDATE").toString(),
             QStringLiteral("2012-04-17 08:30:15"));
    QCOMPARE(w.value("t.mdb", "Memo", nines, "ZTHEAD").toString(),
             QStringLiteral("999999999999 Nines"));
    // Nothing is shown and the list is not refreshed.
    QCOMPARE(w.titles(), before);
    QCOMPARE(w.status(), status);
    QVERIFY(w.prompt.asked().isEmpty());
}

void tst_maintenancecommands::compactData()
{
    MenuWindow w(true);
    w.createTable("t.mdb", "Memo");
    for (int i = 0; i < 200; ++i)
        w.addRow("t.mdb", "Memo", QStringLiteral("row %1").arg(i), "2024-01-01 00:00:00", "",
                 QString(500, QLatin1Char('x')));
    // The temporary connection is destroyed at the end of this statement. The size is taken after
    // the deletion, so a smaller file later on is the work of the compacting.
    Connection(w.connString("t.mdb")).exec("DELETE FROM Memo WHERE ID > 10");
    const qint64 before = QFileInfo(w.path("t.mdb")).size();
    w.use("t.mdb", "Memo");
    w.open();
    QVERIFY(w.trigger("mnu_shrinkdata"));
    QCOMPARE(w.prompt.asked().size(), 1);
    const PromptQuestion asked = w.prompt.asked().first();
    QCOMPARE(asked.icon, PromptIcon::Information);
    QCOMPARE(asked.title, QStringLiteral("Zettors"));
    // Heading, path and sizes. The sizes depend on the database file, so only their form "... KB
    // -> ... KB." is checked.
    const QStringList lines = asked.text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QString::fromUtf8("数据库文件整理完毕:"));
    QCOMPARE(lines.at(1), w.path("t.mdb"));
    QVERIFY2(lines.at(2).endsWith("KB."), qPrintable(lines.at(2)));
    QVERIFY(lines.at(2).contains("KB -> "));
    QVERIFY(QFileInfo(w.path("t.mdb")).size() < before);
    QCOMPARE(w.count("t.mdb", "Memo"), 10);
    // The working copy must not stay behind next to the database.
    QVERIFY(!QFile::exists(w.path("temp.cdb")));
}

// The window opens on a normal file first; the connection text is exchanged afterwards, so only
// the command meets the server source.
void tst_maintenancecommands::compactServerConnection()
{
    MenuWindow w;
    w.createTable("t.mdb", "Memo");
    w.use("t.mdb", "Memo");
    w.open();
    // A data source that is no file: nothing to compact, nothing shown.
    app().conn.connString = QStringLiteral("Provider=SQLOLEDB;Data Source=server01");
    QVERIFY(w.trigger("mnu_shrinkdata"));
    QVERIFY(w.prompt.asked().isEmpty());
}

void tst_maintenancecommands::toolsFailing()
{
    MenuWindow w;
    w.createTable("t.mdb", "Memo");
    w.addRow("t.mdb", "Memo", "one");
    w.use("t.mdb", "Memo");
    w.open();
    // With the table renamed behind the window's back, the commands fail on their SQL. trigger()
    // still returns true, and the error goes to the status line, led by the name of the routine
    // that failed. Each command overwrites the status, so it is checked after every step.
    Connection(w.connString("t.mdb")).exec("ALTER TABLE Memo RENAME TO Elsewhere");
    QVERIFY(w.trigger("mnu_remdups"));
    QVERIFY2(w.status().startsWith("delDupRec - "), qPrintable(w.status()));
    QVERIFY(w.trigger("mnu_trimtitles"));
    QVERIFY2(w.status().startsWith("trimTitles- "), qPrintable(w.status()));
    QVERIFY(w.trigger("mnu_fixerrors"));
    QVERIFY2(w.status().startsWith("fixErrors - "), qPrintable(w.status()));
}

QTEST_MAIN(tst_maintenancecommands)
#include "tst_maintenancecommands.moc"
