// The edit commands together with the window's search and record commands:
// Paste and Go and Reset run the search through the keys they deliver, and
// the text operations mark the shown record as modified.

#include "browsewindow.h"
#include "editing/textcommands_ui.h"
#include "editing/textpopup_ui.h"
#include "startup/clock.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

using namespace zettors;
using namespace zettors::test;

// Drives a real browse window through its text menu entries and checks what the search list and
// the record editor show afterwards. Qt Test runs init before each test function and each data
// row, so every run starts from a new window with the same three records and cleanup drops that
// window. The paste test goes through choose, which triggers the named menu action, while the text
// operation test calls the command object directly. Both need the window active and the right
// widget focused before the command runs.
class TestTextWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<BrowseWindow> m_w;
    TextPopup *m_popup = nullptr;
    TextCommands *m_commands = nullptr;

    frmMain &win() { return m_w->window(); }

    bool choose(const char *name)
    {
        // The menu is set up again before the lookup because the enabled check below must see the
        // state for the current focus and clipboard. A missing or disabled entry gives false, so
        // the caller's QVERIFY fails instead of a trigger that does nothing.
        m_popup->setTxtPopUpMenu();
        auto *entry = win().findChild<QAction *>(QLatin1String(name));
        if (!entry || !entry->isEnabled())
            return false;
        entry->trigger();
        return true;
    }

    QStringList sortedTitles()
    {
        // Sorting leaves only the question of which records are listed, so these checks don't
        // depend on the list order.
        QStringList titles = m_w->titles();
        titles.sort();
        return titles;
    }

private slots:
    void init()
    {
        m_w = std::make_unique<BrowseWindow>();
        // As the window builds them: after the browsing commands.
        m_commands = new TextCommands(win());
        m_popup = new TextPopup(win());
        m_w->db().addRow(QStringLiteral("first"), QStringLiteral("holds the needle"));
        m_w->db().addRow(QStringLiteral("second"), QStringLiteral("nothing here"));
        // The trailing blanks and the run of empty lines give Trim Text something to remove.
        m_w->db().addRow(QStringLiteral("third"), QStringLiteral("needle again  \r\n\r\n\r\nend"));
        QVERIFY(m_w->open());
        QCOMPARE(m_w->titles().size(), 3);
        win().activateWindow();
        // A widget reports hasFocus only in the active window, so the focus waits in the tests
        // would time out without this.
        QVERIFY(QTest::qWaitForWindowActive(&win()));
    }
    void cleanup()
    {
        // An empty source takes the place of the fixed time that the text operation test installs.
        Clock::setSource({});
        m_w.reset();
    }

    void pasteAndGoRunsTheSearch()
    {
        // With Full Text Search on (and Instant Search off) only Enter searches.
        auto *fullText = win().findChild<QAction *>(QStringLiteral("mnu_AvailFields_2"));
        QVERIFY(fullText);
        fullText->setChecked(true);
        win().txtKey->setFocus(Qt::MouseFocusReason);
        QVERIFY(QTest::qWaitFor([this] { return win().txtKey->hasFocus(); }, 1000));
        QGuiApplication::clipboard()->setText(QStringLiteral("needle"));

        QVERIFY(choose("mnu_txtpaste"));
        QCOMPARE(win().txtKey->text(), QStringLiteral("needle"));
        // A plain paste fills the box but starts no search, so the three records stay listed.
        QCOMPARE(m_w->titles().size(), 3);

        // Emptied first, so that the text found afterwards must come from Paste and Go and not
        // from the paste before it.
        win().txtKey->clear();
        QVERIFY(choose("mnu_txtpastego"));
        QCOMPARE(win().txtKey->text(), QStringLiteral("needle"));
        QCOMPARE(sortedTitles(), (QStringList{"first", "third"}));

        // Reset empties the box and lists everything again.
        QVERIFY(choose("mnu_txtreset"));
        QCOMPARE(win().txtKey->text(), QString());
        QCOMPARE(sortedTitles(), (QStringList{"first", "second", "third"}));
    }

    void textOperationsMarkTheRecordModified_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("Trim Text") << int(TextCommands::TrimText);
        QTest::newRow("Insert Date") << int(TextCommands::InsertDate);
        QTest::newRow("Switch Case") << int(TextCommands::SwitchCase);
        QTest::newRow("Clear Text") << int(TextCommands::ClearText);
    }
    void textOperationsMarkTheRecordModified()
    {
        QFETCH(int, entry);
        Clock::setSource([] { return QDateTime(QDate(2009, 10, 8), QTime(7, 5, 9)); });
        const int row = m_w->titles().indexOf(QStringLiteral("third"));
        QVERIFY(row >= 0);
        m_w->list().setCurrentItem(row);
        const QString shown = m_w->target()->text();
        QVERIFY(shown.contains(QStringLiteral("needle again  \r\n\r\n\r\nend")));
        // Selecting a record must not count as a change; otherwise the modified check after the
        // command would prove nothing.
        QVERIFY(!m_w->state().modified);
        m_w->target()->setFocus(Qt::MouseFocusReason);
        QVERIFY(QTest::qWaitFor([this] { return m_w->target()->hasFocus(); }, 1000));

        m_commands->mnu_txtops_Click(entry);
        QVERIFY(m_w->target()->text() != shown);
        QVERIFY(m_w->state().modified);
        QVERIFY(win().mnu_top[3]->isEnabled());
    }
};

QTEST_MAIN(TestTextWindow)
#include "tst_textwindow_ui.moc"
