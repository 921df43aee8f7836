// The display joined to the real main window: restoring the stored choice
// during the initialisation, the menu tree's "s" entries and keys, and the
// options dialog opened by Help, F1 and Options, with its folder switch.

#include "dialogs/frmhelp.h"
#include "startup/appstate.h"
#include "startup/connstring.h"
#include "startup/settingskeys.h"
#include "store/tables.h"
#include "support/testenvironment.h"
#include "ui/displaysettings.h"
#include "ui/displaywiring.h"
#include "ui/frmmain.h"
#include "ui/menutree.h"
#include "ui/menutree_init.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace zettors;

// Each test builds its own window with open(), after it has written the settings or folders the
// start should find. The application state is shared by the whole process, so init has to rebuild
// it before a window or a settings call reads it.
class TestDisplayWiring : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        // A reference to the shared state, so the assignments below are what the window sees. The
        // default value assigned first wipes what an earlier test left, such as a switched folder.
        AppState &state = app();
        state = AppState{};
        state.portable = true;
        state.programFolder = m_env->root();
        state.programName = QStringLiteral("Zettors");
        state.settingsFile = m_env->path("Zettors.ini");
        state.logFile = m_env->path("Zettors.log");
        state.handOverFile = m_env->path("snippet.tmp");
        state.conn.dbFolder = m_env->root();
        // The database comes before the connection string, which is built from the path returned
        // here. Success is told by the table name: when it is empty, init fails with the message
        // text.
        const CreateDatabaseResult created = createDatabase(
            QStringLiteral("first.mdb"), m_env->root(), QStringLiteral("103"), false);
        QVERIFY2(!created.table.isEmpty(), qPrintable(created.messageText()));
        state.conn.connString = getConnString(created.path, state.conn);
        state.conn.table = created.table;
    }

    void cleanup()
    {
        // The window goes first, since its settings, log and database lie in the environment's
        // folder.
        m_window.reset();
        m_env.reset();
    }

    void startRestoresTheStoredChoice()
    {
        // Both values must be stored before open(), because the choice is restored while the
        // window is initialised.
        writeSetting(Setting::fontSize, QStringLiteral("10"));
        writeSetting(Setting::foreColor, QString::number(255));
        open();
        QCOMPARE(m_window->lstFontSizes->currentRow(), 10);
        QCOMPARE(m_window->txtTarget()->font().pointSizeF(), 13.5);
        // The stored number keeps red in its lowest byte, so 255 (0x0000FF) is red. Read in the
        // order of an RRGGBB value it would be blue.
        QCOMPARE(boxForeColor(m_window->lstHeads), QColor(255, 0, 0));
        QVERIFY(!m_window->windowIcon().isNull());
        // The data location must lie inside the test folder; otherwise the icon would be written
        // among the user's own files.
        const QString icons = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(icons.startsWith(m_env->root()));
        QVERIFY(QFile::exists(icons + "/icons/hicolor/256x256/apps/zettors.png"));

        MenuTree &tree = MenuTree::attach(*m_window);
        QMenu *sizes = tree.menu(QStringLiteral("mnu_fontsizes"));
        QVERIFY(sizes);
        QCOMPARE(sizes->actions().size(), 28);
        QAction *smaller = tree.action(QStringLiteral("mnu_sizes_0"));
        QCOMPARE(sizes->actions().first(), smaller);
        QCOMPARE(smaller->text(), QStringLiteral("&Smaller"));
        QCOMPARE(smaller->shortcut(), QKeySequence(Qt::Key_F7));
        // Four entries come before the sizes in the menu, so list row 10 is entry 10 + 4 = 14.
        QCOMPARE(sizes->actions().at(14)->text(), QStringLiteral("13.5"));
        QVERIFY(sizes->actions().at(14)->isChecked());
        QMenu *fonts = tree.menu(QStringLiteral("mnu_fontfaces"));
        QVERIFY(fonts);
        QCOMPARE(fonts->actions().size(), m_window->lstFontNames->count());

        // A step down moves the list from row 10 to row 9 and stores the new row at once;
        // mnu_sizes_2 is the step back up to 10.
        smaller->trigger();
        QCOMPARE(m_window->lstFontSizes->currentRow(), 9);
        QCOMPARE(readSetting(Setting::fontSize), QStringLiteral("9"));
        tree.action(QStringLiteral("mnu_sizes_2"))->trigger();
        QCOMPARE(m_window->lstFontSizes->currentRow(), 10);
        // Text margins of 1 pixel on every text box.
        QCOMPARE(m_window->txtKey->textMargins().left(), 1);
        QCOMPARE(m_window->txtShowWrap->document()->documentMargin(), 1.0);
    }

    void helpAndOptionsOpenTheDialog()
    {
        open();
        m_window->activateWindow();
        // Focus and keys need an active window, so the test waits for it before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        MenuTree &tree = MenuTree::attach(*m_window);
        QList<int> tabs;
        QList<bool> onTop;
        // The dialog is modal: the call that opens it returns only after it has closed. So this
        // has to be called before each opening; the zero timer then fires inside the dialog's own
        // event loop, notes the tab and the flag, and closes it.
        const auto closeDialog = [&] {
            QTimer::singleShot(0, this, [&] {
                QWidget *active = QApplication::activeModalWidget();
                if (auto *dialog = qobject_cast<frmHelp *>(active)) {
                    tabs << dialog->currentTab();
                    onTop << m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                }
                // Another modal widget is closed as well, so that a wrong dialog shows up as a
                // missing entry in tabs instead of blocking the test.
                if (active)
                    active->close();
            });
        };

        closeDialog();
        m_window->txtShowWrap->setFocus();
        // Only the release is sent, without a press, so the help has to react to the key going up.
        QTest::keyRelease(m_window->txtShowWrap, Qt::Key_F1);
        QCOMPARE(tabs, QList<int>({3}));

        closeDialog();
        tree.action(QStringLiteral("mnu_options"))->trigger();
        QCOMPARE(tabs, QList<int>({3, 0}));

        tree.action(QStringLiteral("mnu_ontop"))->trigger();
        QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        closeDialog();
        tree.action(QStringLiteral("mnu_help"))->trigger();
        QCOMPARE(tabs, QList<int>({3, 0, 3}));
        // The last false was noted while the window was set to stay on top: the flag is off as
        // long as the dialog is open, and the next check finds it restored.
        QCOMPARE(onTop, QList<bool>({false, false, false}));
        QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void okWithAnotherFolderSwitchesToItsFirstDatabase()
    {
        const QString other = m_env->path("other");
        QVERIFY(QDir().mkpath(other));
        const CreateDatabaseResult created =
            createDatabase(QStringLiteral("second.mdb"), other, QStringLiteral("103"), false);
        QVERIFY2(!created.table.isEmpty(), qPrintable(created.messageText()));
        open();
        ScriptedPrompt prompt; // any question the switch asks is answered by default
        optionsDialog([&](frmHelp &dialog) {
            dialog.txtCnnStr0->setText(other);
            dialog.cmdOptOps_Click(0);
        });
        QCOMPARE(app().conn.dbFolder, other);
        QCOMPARE(app().conn.table, created.table);
        // A copy is handed over, so that splitting the string cannot change the state being
        // checked.
        ConnectionState state = app().conn;
        QCOMPARE(splitConnString(app().conn.connString, 3, state), created.path);
    }

    void okWithAFolderWithoutDatabasesStays()
    {
        const QString empty = m_env->path("empty");
        QVERIFY(QDir().mkpath(empty));
        open();
        const QString before = app().conn.connString;
        optionsDialog([&](frmHelp &dialog) {
            dialog.txtCnnStr0->setText(empty);
            dialog.cmdOptOps_Click(0);
        });
        // The folder is taken over although it holds no database, while the connection stays on
        // first.mdb.
        QCOMPARE(app().conn.dbFolder, empty);
        QCOMPARE(app().conn.connString, before);
    }

private:
    void open()
    {
        m_window = std::make_unique<frmMain>();
        InitialisationSteps steps;
        // attachDisplay fills in the steps that initialiseWindow then runs, so it has to come
        // first; the stored choice would not be applied otherwise.
        attachDisplay(*m_window, steps);
        initialiseWindow(*m_window, steps);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Opens the dialog on the Options tab through the menu and hands it to act.
    void optionsDialog(const std::function<void(frmHelp &)> &act)
    {
        // Proves that a frmHelp was reached. Without it, a menu entry that opens nothing would
        // pass, as act and its checks would just not run.
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            QWidget *active = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<frmHelp *>(active)) {
                seen = true;
                act(*dialog);
            }
            // act may have closed the dialog already. One that is still visible must be closed
            // here, or trigger() would not return.
            if (active && active->isVisible())
                active->close();
        });
        MenuTree::attach(*m_window).action(QStringLiteral("mnu_options"))->trigger();
        QVERIFY(seen);
    }

    // Members are destroyed in reverse order, so the window goes before its environment even
    // without cleanup.
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<frmMain> m_window;
};

QTEST_MAIN(TestDisplayWiring)
#include "tst_displaywiring.moc"
