// Server notebooks in the database menu, through the real window against the
// test's own PostgreSQL: listed beside the files, switched to, their tables
// created, renamed and dropped, records moved between them, and back to the
// file; a server that does not answer does not hold the menu up. The options
// dialog refuses a password in a typed connection string and opens a server
// typed there. A server database without pg_trgm is searched by scanning, and
// the status says so once per connection.

#include "dialogs/frmhelp.h"
#include "menuwindow.h"
#include "startup/serverconnstring.h"
#include "startup/settingskeys.h"
#include "store/serverengine.h"
#include "store/tables.h"
#include "support/silencingrelay.h"
#include "support/silentport.h"
#include "support/testserver.h"
#include "ui/databasecommands.h"
#include "ui/displaywiring.h"
#include "widgets/recordtextbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zettors;
using namespace zettors::test;

namespace
{

const QString kDatabase = QStringLiteral("menu");

QStringList captions(const QList<QAction *> &entries)
{
    QStringList result;
    for (const QAction *entry : entries)
        result.append(entry->text());
    return result;
}

// What the server holds, asked through psql as another program would.
QString ask(const QString &database, const QString &sql)
{
    QString out;
    if (!TestServer::shared().psql(database, sql, &out))
        return QStringLiteral("(psql failed: %1)").arg(TestServer::shared().error());
    return out.trimmed();
}

} // namespace

class tst_servermenu_ui : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(TestServer::shared().isRunning(), qPrintable(TestServer::shared().error()));
    }
    void cleanup()
    {
        closeServerSessions();
        app() = AppState{};
    }
    void serverTablesThroughTheMenu_data();
    void serverTablesThroughTheMenu();
    void silentServerDoesNotHoldUpTheMenu();
    void currentServerGoneSilent();
    void forgetServer_data();
    void forgetServer();
    void optionsDialogConnectionString_data();
    void optionsDialogConnectionString();
    void optionsDialogTakesNoFileString_data();
    void optionsDialogTakesNoFileString();
    void serverWithoutTrigrams_data();
    void serverWithoutTrigrams();

private:
    // The menu database with the snippet tables Alpha (two records) and
    // Beta (one) and a table that is no snippet table.
    static QString prepareServer()
    {
        TestServer &server = TestServer::shared();
        const QString conn = server.connString(kDatabase);
        for (const char *table : {"Alpha", "Beta", "Gamma", "Delta", "Other", "snippets"})
            server.psql(kDatabase, QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
        Connection db(conn);
        if (!db.isOpen())
            qWarning() << db.error().description;
        ensureSnippetTable(db, QStringLiteral("Alpha"));
        ensureSnippetTable(db, QStringLiteral("Beta"));
        db.exec(QStringLiteral("CREATE TABLE \"Other\" (X TEXT)"));
        const QString insert =
            QStringLiteral("INSERT INTO \"%1\" (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                           "VALUES (?, ?, '', ?, '', '0123456789abcdef0123456789abcdef')");
        db.exec(insert.arg("Alpha"), {"one", "one", "2024-01-01 00:00:01"});
        db.exec(insert.arg("Alpha"), {"two", "two", "2024-01-01 00:00:02"});
        db.exec(insert.arg("Beta"), {"three", "three", "2024-01-01 00:00:03"});
        closeServerSessions(); // the window starts with a session of its own
        return conn;
    }
    static int entryIndex(DatabaseCommands &db, const QString &caption)
    {
        return int(captions(db.mnu_availdb).indexOf(caption));
    }
};

void tst_servermenu_ui::serverTablesThroughTheMenu_data()
{
    QTest::addColumn<QString>("kept");
    QTest::newRow("server of dbConn") << "dbConn";
    QTest::newRow("server the options dialog opened") << "serverConns";
}

void tst_servermenu_ui::serverTablesThroughTheMenu()
{
    QFETCH(QString, kept);
    MenuWindow w;
    w.createTable("a.mdb", "Memo");
    w.addRow("a.mdb", "Memo", "local");
    const QString conn = prepareServer();
    // A server that was refused at start-up: dbConn still names it, the
    // window works on the local file.
    writeSetting(kept == "dbConn" ? Setting::dbConn : Setting::serverConns, conn);
    w.use("a.mdb", "Memo");
    frmMain &window = w.open();
    DatabaseCommands &db = w.tree().database();
    const QString server = parseServerConnString(conn).displayName();
    const QStringList expected = {"a.mdb - Memo", server + " - Alpha", server + " - Beta"};
    QTRY_COMPARE(captions(db.mnu_availdb), expected);
    QCOMPARE(db.mnu_availdb.at(1)->data().toString(), conn);
    QCOMPARE(db.checkedEntry(), 0);

    // To the server's first table: its records, the settings, the menus.
    QVERIFY(w.trigger("mnu_availdb_1"));
    QCOMPARE(app().conn.connString, conn);
    QCOMPARE(app().conn.table, QStringLiteral("Alpha"));
    QCOMPARE(readSetting(Setting::dbConn), conn);
    QCOMPARE(readSetting(Setting::dbTable), QStringLiteral("Alpha"));
    QCOMPARE(w.titles(), QStringList({"two", "one"}));
    QCOMPARE(db.checkedEntry(), 1);
    QCOMPARE(captions(db.mnu_avtables), QStringList({"Alpha", "Beta", "Other"}));
    QVERIFY(!db.mnu_avtables.at(0)->isEnabled());
    QVERIFY(w.status().startsWith("2 records found in "));

    // Move to: a record into the other server table.
    w.select({0});
    QVERIFY(w.trigger("mnu_avtables_1"));
    QCOMPARE(w.status(), QStringLiteral("1 record(s) moved to Beta"));
    QCOMPARE(w.titles(), QStringList({"one"}));
    QCOMPARE(ask(kDatabase, "SELECT string_agg(ZTHEAD, ',' ORDER BY ID) FROM \"Beta\""),
             QStringLiteral("three,two"));
    QCOMPARE(ask(kDatabase, "SELECT count(*) FROM \"Alpha\""), QStringLiteral("1"));

    // Create Table: made on the server and switched to.
    w.answerName("Gamma");
    QVERIFY(w.trigger("mnu_dbops_0"));
    QCOMPARE(app().conn.table, QStringLiteral("Gamma"));
    QCOMPARE(app().conn.connString, conn);
    QCOMPARE(ask(kDatabase, "SELECT to_regclass('\"Gamma\"') IS NOT NULL"), QStringLiteral("t"));
    const int gamma = entryIndex(db, server + " - Gamma");
    QVERIFY(gamma > 0);
    QCOMPARE(db.checkedEntry(), gamma);
    QVERIFY(w.titles().isEmpty());

    // Rename Table.
    w.answerName("Delta");
    QVERIFY(w.trigger("mnu_dbops_1"));
    QCOMPARE(app().conn.table, QStringLiteral("Delta"));
    QCOMPARE(db.mnu_availdb.at(gamma)->text(), server + " - Delta");
    QCOMPARE(ask(kDatabase, "SELECT to_regclass('\"Gamma\"') IS NULL AND to_regclass('\"Delta\"') "
                            "IS NOT NULL"),
             QStringLiteral("t"));
    QCOMPARE(readSetting(Setting::dbTable), QStringLiteral("Delta"));

    // Drop Table: gone from the server; the window goes to the first entry,
    // the file.
    w.prompt.enqueue(PromptAnswer::Yes);
    QVERIFY(w.trigger("mnu_dbops_2"));
    QCOMPARE(w.prompt.asked().last().text,
             QStringLiteral("Are you sure to drop table Delta from %1?").arg(server));
    QCOMPARE(ask(kDatabase, "SELECT to_regclass('\"Delta\"') IS NULL"), QStringLiteral("t"));
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
    QCOMPARE(dataSourceOf(app().conn.connString), w.path("a.mdb"));
    QCOMPARE(w.titles(), QStringList({"local"}));
    QCOMPARE(db.checkedEntry(), 0);

    // dbConn names the file now; the server stays in the menu.
    QCOMPARE(dataSourceOf(readSetting(Setting::dbConn)), w.path("a.mdb"));
    QTRY_COMPARE(captions(db.mnu_availdb), expected);
    QVERIFY(!readSetting(Setting::serverConns).isEmpty());

    // And to the server again, then back to the file by the menu.
    QVERIFY(w.trigger("mnu_availdb_2"));
    QCOMPARE(app().conn.table, QStringLiteral("Beta"));
    QCOMPARE(w.titles(), QStringList({"two", "three"}));
    QVERIFY(w.trigger("mnu_availdb_0"));
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
    QCOMPARE(w.titles(), QStringList({"local"}));
    QCOMPARE(window.windowTitle(), QStringLiteral("Zettors - <a.mdb - Memo>"));
}

void tst_servermenu_ui::silentServerDoesNotHoldUpTheMenu()
{
    SilentPort silent;
    QVERIFY(silent.port() > 0);
    MenuWindow w;
    w.createTable("a.mdb", "Memo");
    w.addRow("a.mdb", "Memo", "local");
    const QString conn =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=far;"
                       "User ID=nobody")
            .arg(silent.port());
    writeSetting(Setting::serverConns, conn);
    w.use("a.mdb", "Memo");
    w.open();
    DatabaseCommands &db = w.tree().database();
    const QString name = QStringLiteral("127.0.0.1:%1/far").arg(silent.port());

    // The window is up while the server is still being asked.
    QCOMPARE(db.mnu_availdb.size(), 2);
    QCOMPARE(db.mnu_availdb.at(1)->text(), name + " (asking the server for its tables...)");
    QVERIFY(!db.mnu_availdb.at(1)->isEnabled());
    QCOMPARE(w.titles(), QStringList({"local"}));
    // The file works meanwhile.
    w.answerName("Work");
    QVERIFY(w.trigger("mnu_dbops_0"));
    QCOMPARE(app().conn.table, QStringLiteral("Work"));
    QCOMPARE(captions(db.mnu_availdb).mid(0, 2), QStringList({"a.mdb - Memo", "a.mdb - Work"}));

    // libpq gives up after its connect timeout; the entry says why.
    QTRY_VERIFY_WITH_TIMEOUT(
        db.mnu_availdb.last()->text().startsWith(name + " (cannot be reached:"), 20000);
    QVERIFY2(db.mnu_availdb.last()->text().contains("timeout"),
             qPrintable(db.mnu_availdb.last()->text()));
    QVERIFY(!db.mnu_availdb.last()->isEnabled());
    QCOMPARE(db.checkedEntry(), 1);

    // Opening the menu asks again, and the answer comes as before.
    emit db.mnu_switchto->aboutToShow();
    QCOMPARE(db.mnu_availdb.last()->text(), name + " (asking the server for its tables...)");
    QCOMPARE(db.checkedEntry(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        db.mnu_availdb.last()->text().startsWith(name + " (cannot be reached:"), 20000);
    QCOMPARE(db.checkedEntry(), 1);
}

// The notebook in use is on a server that stops answering under the open
// session: rebuilding the menu and opening it return at once, and the entry
// says so once the background question gives up.
void tst_servermenu_ui::currentServerGoneSilent()
{
    prepareServer();
    SilencingRelay relay(TestServer::shared().socketFolder() + "/.s.PGSQL.5432");
    QVERIFY(relay.port() > 0);
    const QString conn =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=%2;"
                       "User ID=%3")
            .arg(relay.port())
            .arg(kDatabase, TestServer::shared().user());
    MenuWindow w;
    w.createTable("a.mdb", "Memo");
    w.use("a.mdb", "Memo");
    app().conn.connString = conn;
    app().conn.table = QStringLiteral("Alpha");
    writeSetting(Setting::dbConn, conn);
    w.open();
    QCOMPARE(w.titles(), QStringList({"two", "one"}));
    DatabaseCommands &db = w.tree().database();
    const QString name = QStringLiteral("127.0.0.1:%1/%2").arg(relay.port()).arg(kDatabase);
    // The table in use at once, the others when the server has answered.
    db.getDataBaseList();
    QCOMPARE(captions(db.mnu_availdb), QStringList({"a.mdb - Memo", name + " - Alpha"}));
    QTRY_COMPARE(captions(db.mnu_availdb),
                 QStringList({"a.mdb - Memo", name + " - Alpha", name + " - Beta"}));

    relay.setSilent(true);
    QElapsedTimer rebuild;
    rebuild.start();
    db.getDataBaseList();
    emit db.mnu_switchto->aboutToShow();
    // Far below the five seconds a connection waits for its server.
    QVERIFY2(rebuild.elapsed() < 1000, qPrintable(QString::number(rebuild.elapsed())));
    QCOMPARE(captions(db.mnu_availdb),
             QStringList({"a.mdb - Memo", name + " - Alpha", name + " - Beta"}));
    QTRY_VERIFY_WITH_TIMEOUT(
        db.mnu_availdb.last()->text().startsWith(name + " (cannot be reached:"), 20000);
    QVERIFY2(db.mnu_availdb.last()->text().contains("timeout"),
             qPrintable(db.mnu_availdb.last()->text()));
    QCOMPARE(db.mnu_availdb.size(), 2);
    QVERIFY(!db.mnu_availdb.last()->isEnabled());

    // Heard again, the server's tables come back.
    relay.setSilent(false);
    emit db.mnu_switchto->aboutToShow();
    QTRY_COMPARE_WITH_TIMEOUT(captions(db.mnu_availdb),
                              QStringList({"a.mdb - Memo", name + " - Alpha", name + " - Beta"}),
                              20000);
}

void tst_servermenu_ui::forgetServer_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

// Forget Server, below the entries: one entry per server not in use; asked
// first, then out of the settings and the menu.
void tst_servermenu_ui::forgetServer()
{
    QFETCH(bool, chinese);
    SilentPort silent;
    QVERIFY(silent.port() > 0);
    const QString conn = prepareServer();
    const QString far =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=far;"
                       "User ID=nobody")
            .arg(silent.port());
    MenuWindow w(chinese);
    w.createTable("a.mdb", "Memo");
    w.use("a.mdb", "Memo");
    writeSetting(Setting::serverConns, conn + QLatin1Char('|') + far);
    w.open();
    DatabaseCommands &db = w.tree().database();
    const QString server = parseServerConnString(conn).displayName();
    const QString farName = QStringLiteral("127.0.0.1:%1/far").arg(silent.port());
    QTRY_COMPARE(captions(db.mnu_availdb).mid(0, 3),
                 QStringList({"a.mdb - Memo", server + " - Alpha", server + " - Beta"}));
    QCOMPARE(captions(db.mnu_forgetserver->actions()), QStringList({server, farName}));
    QCOMPARE(db.mnu_switchto->actions().last(), db.mnu_forgetserver->menuAction());
    QCOMPARE(db.mnu_forgetserver->title(),
             chinese ? QString::fromUtf8("移除服务器(&F)") : QStringLiteral("&Forget Server"));

    // Declined: nothing changes.
    w.prompt.enqueue(PromptAnswer::No);
    QVERIFY(w.trigger("mnu_forgetserver_0"));
    QCOMPARE(w.prompt.asked().size(), 1);
    QVERIFY(w.prompt.asked().first().text.contains(server));
    QCOMPARE(readSetting(Setting::serverConns), conn + QLatin1Char('|') + far);

    w.prompt.enqueue(PromptAnswer::Yes);
    QVERIFY(w.trigger("mnu_forgetserver_0"));
    QCOMPARE(readSetting(Setting::serverConns), far);
    QCOMPARE(captions(db.mnu_availdb),
             QStringList({"a.mdb - Memo", farName + (chinese ? QString::fromUtf8(
                                                                   " (正在向服务器读取数据表...)")
                                                             : " (asking the server for its "
                                                               "tables...)")}));
    QCOMPARE(captions(db.mnu_forgetserver->actions()), QStringList({farName}));
    QCOMPARE(db.checkedEntry(), 0);
    QCOMPARE(w.status(), chinese ? server + QString::fromUtf8(" 已从菜单中移除。")
                                 : server + " is no longer in the menu.");

    // The last one forgotten, the menu has no Forget Server.
    w.prompt.enqueue(PromptAnswer::Yes);
    QVERIFY(w.trigger("mnu_forgetserver_0"));
    QCOMPARE(readSetting(Setting::serverConns), QString());
    QCOMPARE(captions(db.mnu_availdb), QStringList({"a.mdb - Memo"}));
    QVERIFY(!db.mnu_switchto->actions().contains(db.mnu_forgetserver->menuAction()));
}

void tst_servermenu_ui::optionsDialogConnectionString_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("attribute");
    QTest::newRow("English") << false << "Password=s3cret";
    QTest::newRow("Chinese") << true << "Password=s3cret";
    QTest::newRow("Pwd, any letter case") << false << "PWD=s3cret";
}

void tst_servermenu_ui::optionsDialogConnectionString()
{
    QFETCH(bool, chinese);
    QFETCH(QString, attribute);
    MenuWindow w(chinese);
    w.createTable("a.mdb", "Memo");
    w.addRow("a.mdb", "Memo", "local");
    const QString conn = prepareServer();
    w.use("a.mdb", "Memo");
    frmMain &window = w.open();
    const QString fileConn = app().conn.connString;
    QFile::remove(app().settingsFile);

    // First OK: the password is refused and the dialog stays with the text.
    // Second OK: without it, the server notebook opens.
    const QString typed = conn + QLatin1Char(';') + attribute;
    QString afterRefusal;
    bool stayedOpen = false;
    QString settingsAfterRefusal;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<frmHelp *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        dialog->txtCnnStr1->setPlainText(typed);
        QTest::mouseClick(dialog->cmdOptOps[0], Qt::LeftButton);
        stayedOpen = dialog->isVisible();
        afterRefusal = dialog->txtCnnStr1->toPlainText();
        QFile ini(app().settingsFile);
        if (ini.open(QIODevice::ReadOnly))
            settingsAfterRefusal = QString::fromUtf8(ini.readAll());
        dialog->txtCnnStr1->setPlainText(conn);
        QTest::mouseClick(dialog->cmdOptOps[0], Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    showOptionsDialog(window, 0);

    QCOMPARE(w.prompt.asked().size(), 1);
    const QString refusal = w.prompt.asked().first().text;
    QCOMPARE(refusal, passwordRefusedText());
    QVERIFY(refusal.contains("~/.pgpass"));
    QVERIFY(refusal.contains("~/.pg_service.conf"));
    QVERIFY(chinese ? refusal.contains(QString::fromUtf8("密码文件"))
                    : refusal.contains("password file"));
    QCOMPARE(w.prompt.asked().first().icon, PromptIcon::Exclamation);
    QVERIFY(stayedOpen);
    QCOMPARE(afterRefusal, typed);
    // Nothing stored by the refused OK: no setting at all, no password anywhere.
    QCOMPARE(settingsAfterRefusal, QString());

    // The corrected string opened the server's first snippet table.
    QCOMPARE(app().conn.connString, conn);
    QCOMPARE(app().conn.table, QStringLiteral("Alpha"));
    QCOMPARE(w.titles(), QStringList({"two", "one"}));
    QCOMPARE(readSetting(Setting::dbConn), conn);
    QCOMPARE(readSetting(Setting::serverConns), conn);
    DatabaseCommands &db = w.tree().database();
    const QString server = parseServerConnString(conn).displayName();
    QCOMPARE(db.mnu_availdb.at(db.checkedEntry())->text(), server + " - Alpha");
    QFile ini(app().settingsFile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains("s3cret"));
    QVERIFY(fileConn != conn);
}

void tst_servermenu_ui::optionsDialogTakesNoFileString_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a file's string") << "Provider=SQLite;Data Source=/elsewhere/b.mdb" << false;
    QTest::newRow("no string at all") << "hello" << false;
    QTest::newRow("as it was, with blanks around") << "  %1\n" << true;
}

// The box takes server strings only; a file is the folder box's business.
// A refusal keeps the dialog open and stores nothing.
void tst_servermenu_ui::optionsDialogTakesNoFileString()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    MenuWindow w;
    w.createTable("a.mdb", "Memo");
    w.use("a.mdb", "Memo");
    frmMain &window = w.open();
    const QString before = app().conn.connString;
    QFile::remove(app().settingsFile);
    window.state().startTab = 0;
    frmHelp dialog(window);
    dialog.openServerNotebook = [](const QString &, QString &) {
        qWarning() << "a file string was taken for a server";
        return false;
    };
    dialog.txtCnnStr1->setPlainText(typed.contains("%1") ? typed.arg(before) : typed);
    dialog.cmdOptOps_Click(0);
    QCOMPARE(dialog.result() == QDialog::Accepted, taken);
    QCOMPARE(QFile::exists(app().settingsFile), taken); // OK stores the display settings
    QCOMPARE(app().conn.connString, before);
    if (taken) {
        QVERIFY(w.prompt.asked().isEmpty());
    } else {
        QCOMPARE(w.prompt.asked().size(), 1);
        QVERIFY(w.prompt.asked().first().text.startsWith(
            "Only the connection string of a server notebook is taken from this box"));
        QCOMPARE(dialog.txtCnnStr1->toPlainText(), typed);
    }
}

void tst_servermenu_ui::serverWithoutTrigrams_data()
{
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("role that may not add pg_trgm") << false << false;
    QTest::newRow("role that may not add pg_trgm, Chinese") << false << true;
    QTest::newRow("owner adds it") << true << false;
}

void tst_servermenu_ui::serverWithoutTrigrams()
{
    QFETCH(bool, owner);
    QFETCH(bool, chinese);
    TestServer &server = TestServer::shared();
    // A fresh database each time: once added, pg_trgm stays.
    const QString database = owner ? QStringLiteral("trgmowner") : QStringLiteral("notrgm");
    server.psql(QStringLiteral("postgres"),
                QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
    server.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(database));
    // The database belongs to the superuser; "plain" may make tables in its
    // schema but not add extensions to it (that needs CREATE on the database).
    QVERIFY(server.psql(QStringLiteral("postgres"),
                        "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'plain') "
                        "THEN CREATE ROLE plain LOGIN; END IF; END$$"));
    QVERIFY(server.psql(database, "GRANT USAGE, CREATE ON SCHEMA public TO plain"));
    QString conn = server.connString(database);
    if (!owner)
        conn.replace(QStringLiteral("User ID=zettors"), QStringLiteral("User ID=plain"));
    QCOMPARE(ask(database, "SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"),
             QStringLiteral("0"));

    MenuWindow w(chinese);
    app().conn.connString = conn;
    app().conn.table = QStringLiteral("snippets");
    frmMain &window = w.open();
    const QString notice =
        chinese ? QString::fromUtf8("服务器没有 pg_trgm 扩展: 搜索逐条扫描数据表。")
                : QStringLiteral("The server has no pg_trgm: searches scan the table.");
    QCOMPARE(w.status().endsWith(notice), !owner);
    QCOMPARE(ask(database, "SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"),
             QString(owner ? "1" : "0"));
    // One per searched column, one each for the folded title and link.
    QCOMPARE(ask(database, "SELECT count(*) FROM pg_indexes WHERE tablename = 'snippets' AND "
                           "indexdef LIKE '%gin_trgm_ops%'"),
             QString(owner ? "5" : "0"));

    // Searching works all the same; the notice is not repeated.
    QVERIFY(server.psql(database, "INSERT INTO snippets (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                                  "ZTMD5) VALUES ('Grüße', 'Grüße aus Köln', '', "
                                  "'2024-01-01 00:00:00', '', ''), ('other', 'nothing', '', "
                                  "'2024-01-01 00:00:00', '', '')"));
    window.txtKey->setText(QString::fromUtf8("grüß"));
    QTest::keyClick(window.txtKey, Qt::Key_Return);
    QCOMPARE(w.titles(), QStringList({QString::fromUtf8("Grüße")}));
    QVERIFY(!w.status().contains(notice));
    QVERIFY2(
        w.status().startsWith(chinese ? QString::fromUtf8("搜索到 1 条记录") : "1 record found in"),
        qPrintable(w.status()));

    // A new connection says it again.
    closeServerSessions();
    window.txtKey->clear();
    QTest::keyClick(window.txtKey, Qt::Key_Return);
    QCOMPARE(w.titles().size(), 2);
    QCOMPARE(w.status().endsWith(notice), !owner);
}

QTEST_MAIN(tst_servermenu_ui)
#include "tst_servermenu_ui.moc"
