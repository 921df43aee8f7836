// A save through the window of a record that another program deleted
// meanwhile: the status says so, the text stays in the pane as unsaved new
// text (flagged, Save enabled), and the next save stores it as a new record.
// On a file the other program is a second connection; on a server, psql.

#include "menuwindow.h"
#include "store/serverengine.h"
#include "store/tables.h"
#include "support/testserver.h"
#include "widgets/recordtextbox.h"

#include <QTest>

using namespace zettors;
using namespace zettors::test;

class tst_deletedelsewhere_ui : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        closeServerSessions();
        app() = AppState{};
    }
    void saveOfDeletedRecord_data();
    void saveOfDeletedRecord();
};

void tst_deletedelsewhere_ui::saveOfDeletedRecord_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("file") << false << false;
    QTest::newRow("file, Chinese") << false << true;
    QTest::newRow("server") << true << false;
    QTest::newRow("server, Chinese") << true << true;
}

void tst_deletedelsewhere_ui::saveOfDeletedRecord()
{
    QFETCH(bool, server);
    QFETCH(bool, chinese);
    MenuWindow w(chinese);
    QString conn;
    if (server) {
        TestServer &pg = TestServer::shared();
        QVERIFY2(pg.isRunning(), qPrintable(pg.error()));
        conn = pg.connString(QStringLiteral("deletedelsewhere"));
        QVERIFY(pg.psql(QStringLiteral("deletedelsewhere"),
                        QStringLiteral("DROP TABLE IF EXISTS \"Memo\"")));
        Connection db(conn);
        QVERIFY2(db.isOpen(), qPrintable(db.error().description));
        QVERIFY(ensureSnippetTable(db, QStringLiteral("Memo")));
    } else {
        w.createTable("a.mdb", "Memo");
        conn = w.connString("a.mdb");
    }
    // The rows go in through a connection of their own, as another program's.
    auto insert = [&conn](const QString &title, const QString &date) {
        Connection db(conn);
        return db.exec(QStringLiteral("INSERT INTO \"Memo\" (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, "
                                      "ZTLINK, ZTMD5) VALUES (?, ?, '', ?, '', '')"),
                       {title, title, date}) &&
               db.lastInsertId() > 0;
    };
    QVERIFY(insert(QStringLiteral("Beta"), QStringLiteral("2024-01-01 00:00:01")));
    QVERIFY(insert(QStringLiteral("Alpha"), QStringLiteral("2024-01-01 00:00:02")));
    app().conn.connString = conn;
    app().conn.table = QStringLiteral("Memo");
    frmMain &window = w.open();
    QCOMPARE(w.titles(), QStringList({"Alpha", "Beta"}));
    const qint32 alpha = window.state().currentRecordId();
    QVERIFY(alpha > 0);

    const QString edited = QStringLiteral("Edited\r\nbody kept");
    window.txtTarget()->setBoxText(edited);
    QVERIFY(window.state().modified);

    // Another program deletes the shown record.
    if (server) {
        QVERIFY(TestServer::shared().psql(QStringLiteral("deletedelsewhere"),
                                          QStringLiteral("DELETE FROM \"Memo\" WHERE ID = %1")
                                              .arg(alpha)));
    } else {
        Connection other(conn);
        QVERIFY(other.exec(QStringLiteral("DELETE FROM \"Memo\" WHERE ID = ?"), {alpha}));
        QCOMPARE(other.changes(), 1);
    }

    QVERIFY(w.trigger("mnu_sqlman_3"));
    const QString said =
        chinese ? QString::fromUtf8("modRecord - 该记录已在别处被删除; 文本作为尚未保存的新记录保留。 (3021)")
                : QStringLiteral("modRecord - The record was deleted elsewhere; the text is kept as "
                                 "a new snippet that is not saved yet. (3021)");
    QCOMPARE(w.status(), said);
    // Nothing lost, nothing taken for saved.
    QCOMPARE(window.txtTarget()->text(), edited);
    QVERIFY(window.state().modified);
    QVERIFY(window.mnu_top[3]->isEnabled());
    QVERIFY(!window.state().showsStoredRecord());
    {
        Connection db(conn);
        Statement rows(db, QStringLiteral("SELECT ZTHEAD FROM \"Memo\" ORDER BY ID"));
        QStringList stored;
        while (rows.next())
            stored << rows.text(0);
        QCOMPARE(stored, QStringList({"Beta"}));
    }

    // The next save keeps the text as a record of its own.
    QVERIFY(w.trigger("mnu_sqlman_3"));
    QVERIFY(!window.state().modified);
    QVERIFY(!window.mnu_top[3]->isEnabled());
    QCOMPARE(window.txtTarget()->text(), edited);
    QCOMPARE(w.titles().first(), QStringLiteral("Edited"));
    Connection db(conn);
    Statement row(db, QStringLiteral("SELECT ID, ZTTEXT FROM \"Memo\" WHERE ZTHEAD = 'Edited'"));
    QVERIFY(row.next());
    QVERIFY(row.integer(0) != alpha);
    QCOMPARE(row.text(1), edited);
    QCOMPARE(window.state().currentRecordId(), qint32(row.integer(0)));
}

QTEST_MAIN(tst_deletedelsewhere_ui)
#include "tst_deletedelsewhere_ui.moc"
