// The start of the main window: the database chosen for the run, the first
// search, Order by Title from the settings, and the /add command line.

#include "browse/titlelist_ui.h"
#include "editing/windowcommands_ui.h"
#include "snippetfixture.h"
#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "support/testenvironment.h"
#include "ui/frmmain.h"
#include "ui/mainwindowstart.h"
#include "widgets/prompt.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

using namespace zettors;
using namespace zettors::test;

// Starts the window as the program does: settleDatabase picks the connection into the global
// application state, then a window is created, then initialiseMainWindow fills it from that state.
// Settings and clipboard have to be in place before the step that reads them, so the tests write
// them first.
class TestMainWindowStart : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The program folder must exist before anything is
    // written, as the settings and hand-over files lie in it.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        app() = AppState{};
        app().programFolder = m_env->path("prog");
        QVERIFY(QDir().mkpath(app().programFolder));
        app().settingsFile = m_env->path("prog/Zettors.ini");
        app().handOverFile = m_env->path("prog/snippet.tmp");
    }
    void cleanup()
    {
        // The state goes first, so that it no longer names files of the environment when that is
        // destroyed.
        app() = AppState{};
        m_env.reset();
    }

    void firstStartCreatesTheDefaultDatabase()
    {
        // Made before the start so that it records a question asked there; no answer is queued,
        // and the last check wants none asked.
        ScriptedPrompt prompt;
        settleDatabase();
        QVERIFY(QFile::exists(app().programFolder + "/Zettors.mdb"));
        QVERIFY(!app().conn.table.isEmpty());
        frmMain window;
        initialiseMainWindow(window, {});
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("Zettors - <Zettors.mdb - %1>").arg(app().conn.table));
        QCOMPARE(window.ucStatusLeft->Caption(),
                 QStringLiteral("0 records found in Zettors.mdb - %1.").arg(app().conn.table));
        QVERIFY(prompt.asked().isEmpty());
    }

    void orderByTitleComesFromTheSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        // An empty value stands for a setting that is not written at all, which tests the default.
        QTest::newRow("absent") << "" << false;
    }
    void orderByTitleComesFromTheSettings()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        if (!stored.isEmpty())
            writeSetting(Setting::obTitle, stored);
        settleDatabase();
        frmMain window;
        initialiseMainWindow(window, {});
        QCOMPARE(WindowCommands::attach(window).titleList().mnu_SortOnTitle->isChecked(), checked);
    }

    void addTakesTheClipboard_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("link"); // empty: no record
        QTest::newRow("link") << QStringList{"/add", "http://example.org/page"} << "clip text"
                              << "http://example.org/page";
        // The quotes span two arguments: they are joined again with a blank and lose the quotes,
        // giving /home/me/a b.txt. This row also covers the --add spelling.
        QTest::newRow("quoted link with a blank")
            << QStringList{"--add", "\"/home/me/a", "b.txt\""} << "clip text"
            << "/home/me/a b.txt";
        QTest::newRow("no text on the clipboard") << QStringList{"/add", "x"} << QString() << "";
        QTest::newRow("upper case is not the switch") << QStringList{"/ADD", "x"} << "clip"
                                                      << "";
    }
    void addTakesTheClipboard()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, clipboard);
        QFETCH(QString, link);
        // A null text means an empty clipboard rather than a clipboard holding an empty text.
        if (clipboard.isNull())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(clipboard);
        settleDatabase();
        frmMain window;
        QStringList handed;
        initialiseMainWindow(window, arguments,
                             [&](const FirstStartPlan &plan) { handed = plan.paths; });
        // The import work sees the arguments after a recognised switch.
        QCOMPARE(handed, arguments.first() == "/ADD" ? arguments : arguments.mid(1));

        const TitleListModel &list = *window.lstHeadsModel;
        if (link.isEmpty()) {
            QCOMPARE(list.count(), 0);
            return;
        }
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.title(0), clipboard);
        // Reads the row over a separate connection, so the check covers what was written and not
        // what the list shows.
        Connection db(app().conn.connString);
        // A table name cannot be bound as a parameter, so it is quoted into the statement; the ID
        // is bound.
        Statement row(db,
                      QStringLiteral("SELECT ZTLINK, ZTTEXT FROM %1 WHERE ID=?")
                          .arg(quoteIdentifier(app().conn.table)),
                      {list.id(0)});
        QVERIFY(row.next());
        QCOMPARE(row.text(0), link);
        QCOMPARE(row.text(1), clipboard);
    }

    void tableUsedLastIsOpened()
    {
        SnippetFixture db(QStringLiteral("Kept"));
        db.addRow("remembered", "body");
        // Both settings are needed: the connection finds the file and the table name picks the
        // table in it.
        writeSetting(Setting::dbConn, db.conn().connString);
        writeSetting(Setting::dbTable, QStringLiteral("Kept"));
        settleDatabase();
        QCOMPARE(app().conn.table, QStringLiteral("Kept"));
        frmMain window;
        initialiseMainWindow(window, {});
        QCOMPARE(window.lstHeadsModel->count(), 1);
        QCOMPARE(window.lstHeadsModel->title(0), QStringLiteral("remembered"));
        // The first record of the list is also the one shown.
        QCOMPARE(window.state().currentRecordId(), window.lstHeadsModel->id(0));
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_MAIN(TestMainWindowStart)
#include "tst_mainwindowstart.moc"
