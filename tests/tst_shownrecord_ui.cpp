// What the pane shows is the record that is current, or nothing: once no
// record is shown, nothing of the last one is left to use, and a search that
// keeps the shown record leaves it as it is.

#include "browse/recorddisplay_ui.h"
#include "menuwindow.h"
#include "startup/clock.h"
#include "transfer/exportwiring_ui.h"
#include "widgets/launcher.h"
#include "widgets/recordtextbox.h"

#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QTest>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Two records with a source that can be opened, the newer shown.
frmMain &openWithSources(MenuWindow &w)
{
    w.createTable("a.mdb", "Memo");
    w.createTable("a.mdb", "Work");
    // Both rows carry this path to a file that exists, so either record has a source to show on
    // the right of the status bar, in the view-source action and through F2.
    const QString source = w.path("source.txt");
    QFile file(source);
    // QVERIFY cannot be used here, because it returns without a value on failure and this function
    // returns a reference; trouble is reported as a warning instead.
    if (!file.open(QIODevice::WriteOnly))
        qWarning("cannot write the source file");
    file.write("source");
    file.close();
    w.addRow("a.mdb", "Memo", "Beta", "2024-01-01 00:00:01", source, "Beta\r\nbeta body");
    w.addRow("a.mdb", "Memo", "Alpha", "2024-01-01 00:00:02", source, "Alpha\r\nalpha body");
    w.use("a.mdb", "Memo");
    frmMain &window = w.open([](frmMain &window) { ExportWiring::attach(window); });
    window.activateWindow();
    // Key presses and focus need an active window; QWidget::hasFocus, on which the search test
    // waits, is false in an inactive one.
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active");
    return window;
}

// The action must exist under this object name: findChild gives null when it finds none, and the
// callers use the result directly.
QAction *viewSource(frmMain &window)
{
    return window.findChild<QAction *>(QStringLiteral("mnu_viewsrc"));
}

} // namespace

class tst_shownrecord_ui : public QObject
{
    Q_OBJECT

private slots:
    void nothingOfTheLastRecordStays_data();
    void nothingOfTheLastRecordStays();
    void dateLabelShowsTheStoredDate();
    void searchKeepingTheShownRecordDoesNotReadItAgain_data();
    void searchKeepingTheShownRecordDoesNotReadItAgain();
    void commandsThatFindNothingSaySo();
};

// The command column selects the branch the test takes, with create table falling to the last one.
// An empty status means the status text is not compared. The counts of 2 are the two rows that
// openWithSources adds, both selected by the test.
void tst_shownrecord_ui::nothingOfTheLastRecordStays_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    QTest::newRow("search finding nothing") << "search" << QString();
    QTest::newRow("deleting every record") << "delete"
                                           << "2 record(s) deleted.";
    QTest::newRow("moving every record") << "move"
                                         << "2 record(s) moved to Work";
    QTest::newRow("new database") << "new database"
                                  << "New database file created: fresh.mdb";
    QTest::newRow("create table") << "create table" << QString();
}

// The record is first proved to be shown in full, then edited, then taken away by the row's
// command. The checks on the label, the caption and the actions appear before the command with the
// opposite result, so a part that was never filled cannot pass as cleared.
void tst_shownrecord_ui::nothingOfTheLastRecordStays()
{
    QFETCH(QString, command);
    QFETCH(QString, status);
    MenuWindow w;
    ScriptedLauncher launcher;
    frmMain &window = openWithSources(w);

    // Shown with everything a record brings.
    QCOMPARE(window.txtTarget()->text(), QStringLiteral("Alpha\r\nalpha body"));
    QCOMPARE(window.lblDate->text(), QStringLiteral("2024-01-01 00:00"));
    QCOMPARE(window.ucStatusRight->Caption(), w.path("source.txt"));
    QVERIFY(window.mnu_top[11]->isVisible());
    QVERIFY(viewSource(window)->isVisible());
    QTest::keyClick(&window, Qt::Key_F2);
    QCOMPARE(launcher.requests().size(), 1);

    // Unsaved edits give the later checks on modified and mnu_top[3] their meaning: both are off
    // anyway for an untouched record.
    window.txtTarget()->setBoxText(QStringLiteral("Alpha\r\nedited"));
    // This answer serves the search branch. The other branches clear the queue first: deletion
    // needs a Yes instead, and the rest run with no answer waiting.
    w.prompt.enqueue(PromptAnswer::No); // do not keep the edits
    if (command == "search") {
        window.txtKey->setText(QStringLiteral("no such title"));
        QTest::keyClick(window.txtKey, Qt::Key_Return);
    } else if (command == "delete") {
        w.prompt.clear();
        w.prompt.enqueue(PromptAnswer::Yes);
        w.select({0, 1});
        QVERIFY(w.trigger("mnu_sqlman_2"));
    } else if (command == "move") {
        w.prompt.clear();
        w.select({0, 1});
        QVERIFY(w.trigger("mnu_avtables_1"));
    } else if (command == "new database") {
        w.prompt.clear();
        w.answerName(QStringLiteral("fresh"));
        QVERIFY(w.trigger("mnu_dbcreate"));
    } else {
        w.prompt.clear();
        w.answerName(QStringLiteral("Fresh"));
        QVERIFY(w.trigger("mnu_dbops_0"));
    }
    QCoreApplication::processEvents();

    QVERIFY(w.titles().isEmpty());
    QVERIFY(window.txtTarget()->text().isEmpty());
    QVERIFY(!window.state().showsStoredRecord());
    QVERIFY(window.lblDate->text().isEmpty());
    QVERIFY(window.ucStatusRight->Caption().isEmpty());
    QVERIFY(!window.mnu_top[11]->isVisible());
    QVERIFY(!viewSource(window)->isVisible());
    QVERIFY(!window.state().modified);
    QVERIFY(!window.mnu_top[3]->isEnabled());
    // F2 opens nothing that is no longer shown.
    QTest::keyClick(&window, Qt::Key_F2);
    QCOMPARE(launcher.requests().size(), 1);
    if (!status.isEmpty())
        QCOMPARE(w.status(), status);
}

void tst_shownrecord_ui::dateLabelShowsTheStoredDate()
{
    MenuWindow w;
    frmMain &window = openWithSources(w);
    // A fixed clock makes the saved date predictable. The seconds tell the two forms apart: the
    // table keeps 05:06:07 and the label shows 05:06.
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)); });
    window.txtTarget()->setBoxText(QStringLiteral("Alpha\r\nedited"));
    QVERIFY(w.trigger("mnu_sqlman_3"));
    QCOMPARE(w.value("a.mdb", "Memo", w.idAt(0), "ZTDATE").toString(),
             QStringLiteral("2025-03-04 05:06:07"));
    QCOMPARE(window.lblDate->text(), QStringLiteral("2025-03-04 05:06"));
}

void tst_shownrecord_ui::searchKeepingTheShownRecordDoesNotReadItAgain_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("unchanged record") << false;
    QTest::newRow("edits kept unsaved") << true;
}

// The second record is shown, the focus is in the list and the inline results
// are open; a new search lists it again.
void tst_shownrecord_ui::searchKeepingTheShownRecordDoesNotReadItAgain()
{
    QFETCH(bool, edited);
    MenuWindow w;
    frmMain &window = openWithSources(w);
    QListView *list = window.lstHeads;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(window.lstHeadsModel->index(1)).center());
    QCOMPARE(window.txtTarget()->text(), QStringLiteral("Beta\r\nbeta body"));
    const qint32 beta = window.state().currentRecordId();
    if (edited)
        window.txtTarget()->setBoxText(QStringLiteral("Beta\r\nbeta body, edited"));
    const QString shown = window.txtTarget()->text();
    window.txtTarget()->setSelection(6, 4);
    window.txtInline->setText(QStringLiteral("beta"));
    QVERIFY(w.trigger("mnu_find_2"));
    QVERIFY(window.lstInLineSrch->isVisible());
    // Set again after the inline search, so that the checks at the end start from a known
    // selection: six characters skip "Beta" and its line break, and the next four are "beta".
    window.txtTarget()->setSelection(6, 4);
    list->setFocus();
    QVERIFY(QTest::qWaitFor([list] { return list->hasFocus(); }, 2000));
    // Another program changes the record: a re-read would show this.
    w.addRow("a.mdb", "Memo", "Gamma", "2023-01-01 00:00:00");
    // A connection of the test's own writes past the window, which keeps its old text. Gamma,
    // added above with the oldest date, is listed last, so it proves the list was read anew while
    // Beta stays in row 1.
    Connection db(w.connString("a.mdb"));
    QVERIFY(db.exec(QStringLiteral("UPDATE Memo SET ZTTEXT='changed' WHERE ID=?"), {beta}));

    w.prompt.clear();
    // Only the edited row is asked. No leaves the edits in place and unsaved: the text still
    // equals shown and modified stays true.
    w.prompt.enqueue(PromptAnswer::No);
    QVERIFY(w.trigger("mnu_sqlman_5"));
    QTest::qWait(50); // the focus comes back as it would after a question

    QCOMPARE(w.titles(), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(w.currentRow(), 1);
    QCOMPARE(window.state().currentRecordId(), beta);
    QCOMPARE(window.txtTarget()->text(), shown);
    QCOMPARE(window.txtTarget()->selStart(), 6);
    QCOMPARE(window.txtTarget()->selLength(), 4);
    QVERIFY(window.lstInLineSrch->isVisible());
    QCOMPARE(window.state().modified, edited);
    QCOMPARE(window.mnu_top[3]->isEnabled(), edited);
    QCOMPARE(w.prompt.asked().size(), edited ? 1 : 0);
}

void tst_shownrecord_ui::commandsThatFindNothingSaySo()
{
    MenuWindow w;
    frmMain &window = openWithSources(w);
    // Two different bodies with digests of their own.
    Connection db(w.connString("a.mdb"));
    // Zero-padding the ID to 32 digits gives each row a digest of its own, for example 31 zeros
    // and a 7 for ID 7, so the search for duplicates has nothing to match.
    QVERIFY(db.exec(QStringLiteral("UPDATE Memo SET ZTMD5 = printf('%032d', ID)")));
    QVERIFY(w.trigger("mnu_remdups"));
    QCOMPARE(w.status(), QStringLiteral("No duplicates found."));

    window.txtInline->setText(QStringLiteral("nowhere in it"));
    QVERIFY(w.trigger("mnu_find_2"));
    QCOMPARE(w.status(), QStringLiteral("No match found."));
    QVERIFY(window.lstInLineSrch->count() == 0);
}

QTEST_MAIN(tst_shownrecord_ui)
#include "tst_shownrecord_ui.moc"
