// Start-up with a server notebook in the settings: taken when the server
// answers, else the local notebook with the server's message.

#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "store/dblocation.h"
#include "store/engine.h"
#include "store/serverengine.h"
#include "support/testenvironment.h"
#include "support/testserver.h"
#include "ui/frmmain.h"
#include "ui/mainwindowstart.h"
#include "ui/passwordprompt.h"
#include "widgets/prompt.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QDir>
#include <QTest>

using namespace zettors;
using zettors::test::TestServer;

// Runs the start-up path against a real PostgreSQL server and checks which notebook ends up in
// use. One test calls chooseDatabase directly with hand-made input; the others write a connection
// string to the settings, let settleDatabase turn it into app().conn, and then build a main window
// on the result. app() and TestServer::shared() outlive a single test, so the window tests reset
// app() at both ends and keep their paths inside a TestEnvironment.
class TestServerStartup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test and each data row; the expected messages below are the
    // English ones.
    void init() { app().chinese = false; }

    void serverChoice_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("dbTable");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("answers, table from the settings") << true << "work"
                                                          << "work"
                                                          << "";
        // An empty table name in the settings becomes "snippets" once the server answers.
        QTest::newRow("answers, default table") << true << ""
                                                << "snippets"
                                                << "";
        // The stored table name belongs to the server, so "work" is not carried over to the local
        // notebook, which opens on "Memo".
        QTest::newRow("gone: the local notebook") << false << "work"
                                                  << "Memo"
                                                  << "No such file or directory";
    }
    void serverChoice()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, dbTable);
        QFETCH(QString, table);
        QFETCH(QString, message);
        test::TestEnvironment env;
        const QString program = env.path("program");
        QVERIFY(QDir().mkpath(program));
        TestServer &server = TestServer::shared();
        QVERIFY(server.isRunning());
        // A Data Source that is an absolute path names a socket folder. Nothing creates
        // "nosocket", so connecting fails at once with the system's message instead of waiting for
        // a timeout.
        const QString conn = reachable ? server.connString()
                                       : "Provider=PostgreSQL;Data Source=" + env.path("nosocket") +
                                             ";Initial Catalog=notes;User ID=zettors";
        DbLocationInput input;
        input.programFolder = program;
        input.dbConn = conn;
        input.dbTable = dbTable;
        const DbLocation location = chooseDatabase(input);
        QCOMPARE(location.state.table, table);
        QCOMPARE(location.state.dbFolder, program);
        if (reachable) {
            QCOMPARE(location.state.connString, conn);
            QVERIFY(location.serverMessage.isEmpty());
            QVERIFY(!location.createdDefault);
        } else {
            // The program folder was made empty above, so falling back also means creating
            // Zettors.mdb in it, and createdDefault reports that.
            QVERIFY(location.state.connString.endsWith(program + "/Zettors.mdb"));
            QVERIFY(location.createdDefault);
            // The message has two parts: a fixed English opening, checked next, and the system's
            // own reason somewhere after it.
            QVERIFY2(location.serverMessage.contains(message), qPrintable(location.serverMessage));
            QVERIFY(location.serverMessage.startsWith("The server notebook could not be opened"));
        }
    }

    // The window on a server table: its records listed, the server named in
    // the status; with the server gone, the local notebook and why.
    void window_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server answers") << true;
        QTest::newRow("server gone") << false;
    }
    void window()
    {
        QFETCH(bool, reachable);
        test::TestEnvironment env;
        app() = AppState{};
        app().programFolder = env.path("prog");
        QVERIFY(QDir().mkpath(app().programFolder));
        app().settingsFile = env.path("prog/Zettors.ini");
        app().handOverFile = env.path("prog/snippet.tmp");
        TestServer &server = TestServer::shared();
        const QString conn = reachable ? server.connString("windows")
                                       : "Provider=PostgreSQL;Data Source=" + env.path("none") +
                                             ";Initial Catalog=windows;User ID=zettors";
        // The database outlasts a single run. Dropping the table here makes the count start at 0,
        // and the block closes this connection before start-up opens its own.
        if (reachable) {
            Connection db(conn);
            QVERIFY(db.exec("DROP TABLE IF EXISTS snippets"));
        }
        writeSetting(Setting::dbConn, conn);
        ScriptedPrompt prompt;
        // Needs the setting written above and must come before the window, which lists whatever
        // app().conn names by then.
        settleDatabase();
        frmMain window;
        initialiseMainWindow(window, {});
        if (reachable) {
            QCOMPARE(app().conn.connString, conn);
            QCOMPARE(window.ucStatusLeft->Caption(),
                     QString("0 records found in %1 - snippets.").arg(server.socketFolder()));
            // Another program's insert shows without a search of its own: the
            // table is watched twice a second. The wait has room for a slow
            // (sanitizer) build on a busy machine; unwatched, it never shows.
            QVERIFY(db_insert(conn));
            QTRY_COMPARE_WITH_TIMEOUT(window.lstHeadsModel->count(), 1, 10000);
            QCOMPARE(window.lstHeadsModel->title(0), QString("x"));
        } else {
            QVERIFY(app().conn.connString.endsWith("/Zettors.mdb"));
            QVERIFY2(window.ucStatusLeft->Caption().contains("No such file or directory"),
                     qPrintable(window.ucStatusLeft->Caption()));
        }
        // Leaves no paths or connection of this test in the shared state. A failed check returns
        // before this line, so the reset at the top is needed as well.
        app() = AppState{};
    }

    // A server that wants a password asks once through the seam; the answer
    // serves the rest of the run.
    void passwordAskedOnce()
    {
        test::TestEnvironment env;
        app() = AppState{};
        app().programFolder = env.path("prog");
        QVERIFY(QDir().mkpath(app().programFolder));
        app().settingsFile = env.path("prog/Zettors.ini");
        TestServer &server = TestServer::shared();
        server.createDatabase("guarded");
        // Roles belong to the whole server, not to one database, and CREATE ROLE has no IF NOT
        // EXISTS of its own, hence the lookup in pg_roles.
        QVERIFY(server.psql("postgres", "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE "
                                        "rolname = 'guest') THEN CREATE ROLE guest LOGIN "
                                        "PASSWORD 'guest-pw'; END IF; END$$"));
        // Gives guest USAGE and CREATE on the schema, so that it can make tables there without
        // owning the database.
        QVERIFY(server.psql("guarded", "GRANT ALL ON SCHEMA public TO guest"));
        QVERIFY(server.requirePasswordFor("guest"));
        // The string carries no password, so it has to come from the prompt.
        const QString conn = QString("Provider=PostgreSQL;Data Source=%1;Initial Catalog=guarded;"
                                     "User ID=guest")
                                 .arg(server.socketFolder());
        writeSetting(Setting::dbConn, conn);
        ScriptedPasswordPrompt passwords;
        // One answer is queued, before start-up makes its first connection.
        passwords.enqueue("guest-pw");
        installServerPasswordPrompt();
        ScriptedPrompt prompt;
        settleDatabase();
        // A failed login would have left the local notebook here, as in the tests above.
        QCOMPARE(app().conn.connString, conn);
        frmMain window;
        initialiseMainWindow(window, {});
        // Counted after both settleDatabase and the window's start, so a second question from
        // either would show.
        QCOMPARE(passwords.asked().size(), 1);
        QVERIFY(passwords.asked().first().contains("guarded"));
        QVERIFY(window.ucStatusLeft->Caption().startsWith("0 records found in"));
        QFile ini(app().settingsFile);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The password must not reach the settings file, although the connection string is stored
        // there.
        QVERIFY(!ini.readAll().contains("guest-pw"));
        // The prompt is set for the whole process; an empty one takes it out again.
        setServerPasswordPrompt({});
        app() = AppState{};
    }

private:
    // The argument is ignored: the database name is fixed and must match the one window() connects
    // to. Returns false when psql fails, which stops the caller's QVERIFY.
    static bool db_insert(const QString &)
    {
        // Another client, as a second program would be.
        return TestServer::shared().psql(
            "windows", "INSERT INTO snippets (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                       "VALUES ('x', 'x', '', '2024-01-01 00:00:00', '', '')");
    }
};

// Builds a QApplication, which the windows need, and runs the slots. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
