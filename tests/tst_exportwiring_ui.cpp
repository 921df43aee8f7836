// The export and viewer entries on the real window: Export and Notepad2 from
// the Home menu and the list popup, View Source and its button, the source
// popup's Open and Open Folder, the right status pane, Create Desktop Link.

#include "importwindow.h"

#include "browse/titlelist_ui.h"
#include "editing/windowcommands_ui.h"
#include "support/testfiles.h"
#include "transfer/shellexec.h"
#include "transfer/shortcuts.h"
#include "widgets/recordtextbox.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>

using namespace zettors;
using namespace zettors::test;

using Kind = ScriptedLauncher::Kind;
using Request = ScriptedLauncher::Request;

namespace
{

// Tests take the list from the object that WindowCommands::attach returns for this window; none of
// them builds a TitleList of its own.
TitleList &titleList(frmMain &window)
{
    return WindowCommands::attach(window).titleList();
}

// Makes row current (which shows its record) and selects exactly `rows`.
void select(frmMain &window, int current, const QList<int> &rows)
{
    // The current row is set first, because making a row current can change the selection as well.
    // clearSelection() then drops the selection but keeps the current row, so the final state
    // depends on the two arguments alone.
    titleList(window).setCurrentItem(current);
    QItemSelectionModel *selection = window.lstHeads->selectionModel();
    selection->clearSelection();
    // The Select flag adds each row without clearing the others: {0, 2} leaves rows 0 and 2
    // selected and row 1 not. An empty list leaves nothing selected.
    for (int row : rows)
        selection->select(window.lstHeadsModel->index(row), QItemSelectionModel::Select);
}

} // namespace

// Each test builds its own ImportWindow, and records are added before open() so that the window
// lists them from the start. Answers for the folder picker and the launcher are queued before the
// entry is triggered. Afterwards the recorded questions and requests, the files on disk and the
// status text are compared.
class TestExportWiringUi : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesTheSelectedRecords_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Home menu") << "mnu_export";
        QTest::newRow("list popup") << "mnu_lstExport";
    }
    void exportWritesTheSelectedRecords()
    {
        QFETCH(QString, entry);
        ImportWindow w;
        // The one-second steps fix the list order, which is newest first: Gamma is row 0, Beta row
        // 1 and Alpha row 2. The row numbers used below depend on it.
        w.db().addRow("Alpha", "alpha text", "2024-01-01 00:00:01");
        w.db().addRow("Beta", "beta text", "2024-01-01 00:00:02");
        w.db().addRow("Gamma", "gamma text", "2024-01-01 00:00:03");
        frmMain &window = w.open();
        QCOMPARE(w.titles(), QStringList({"Gamma", "Beta", "Alpha"}));
        // The current row is 2 but rows 0 and 2 are selected, so exporting just the current record
        // would leave out Gamma.txt and fail the test.
        select(window, 2, {0, 2});
        const QString folder = w.makeFolder("out");
        w.picker.enqueue(folder);

        QVERIFY(w.action(entry)->isEnabled());
        w.action(entry)->trigger();

        QCOMPARE(w.picker.asked().size(), 1);
        QCOMPARE(w.picker.asked().first().title,
                 QStringLiteral("Export current snippet as txt file to:"));
        // entryList() sorts by name, so Alpha comes first here although Gamma is first in the
        // window's list. The absence of Beta.txt shows that the unselected record was left out.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"Alpha.txt", "Gamma.txt"}));
        // The file starts with the three-byte UTF-8 mark, and the text follows with no line break
        // added at the end.
        QCOMPARE(fileBytes(folder + "/Gamma.txt"), QByteArray("\xEF\xBB\xBFgamma text"));
        // The first selected record's file, in list order.
        QCOMPARE(w.launcher.requests(),
                 (QList<Request>{{Kind::ShowInFileManager, folder + "/Gamma.txt", QString()}}));
        QCOMPARE(w.status(), "2 files exported to " + folder);
    }

    // The rows cross the two languages with a folder that can or cannot be written. A count of
    // zero has its own sentence instead of "0 files", and one file takes the singular, where two
    // files give "2 files exported to".
    void exportSaysWhatItWrote_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("expected"); // "@" stands for the folder
        QTest::newRow("one file") << false << true << "1 file exported to @";
        QTest::newRow("one file, Chinese") << true << true << "已导出 1 个文件至 @";
        QTest::newRow("nothing written") << false << false << "No file could be written to @";
        QTest::newRow("nothing written, Chinese") << true << false << "无法写入文件至 @";
    }
    void exportSaysWhatItWrote()
    {
        QFETCH(bool, chinese);
        QFETCH(bool, writable);
        QFETCH(QString, expected);
        ImportWindow w;
        app().chinese = chinese;
        w.db().addRow("Alpha", "alpha text");
        frmMain &window = w.open();
        select(window, 0, {0});
        // A folder path under a plain file can hold nothing.
        const QString folder = writable ? w.makeFolder("out") : w.writeFile("file", "x") + "/out";
        w.picker.enqueue(folder);
        w.action("mnu_export")->trigger();
        // replace() changes the fetched copy in place, so "1 file exported to @" becomes "1 file
        // exported to " followed by the folder path.
        QCOMPARE(w.status(), expected.replace(u'@', folder));
    }

    // No folder is queued, and the scripted picker answers that like a cancelled dialog.
    void cancelledExportWritesNothing()
    {
        ImportWindow w;
        w.db().addRow("Alpha", "alpha text");
        frmMain &window = w.open();
        window.txtTarget()->setBoxText(QStringLiteral("edited"));
        QVERIFY(window.state().modified);
        w.action("mnu_export")->trigger();
        // The picker must have been asked once. Otherwise an entry that did nothing at all would
        // pass the checks below.
        QCOMPARE(w.picker.asked().size(), 1);
        QVERIFY(w.launcher.requests().isEmpty());
        // Nothing was stored, so the edits are still unsaved.
        QVERIFY(window.state().modified);
        // The database still holds "alpha text" and not "edited", so the edits may be stored only
        // after a folder has been chosen, not before the question.
        QCOMPARE(w.records().first(), QStringLiteral("Alpha|alpha text|"));
    }

    void unsavedEditsAreStoredFirst_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Export") << "mnu_export";
        QTest::newRow("Notepad2") << "mnu_Print";
    }
    void unsavedEditsAreStoredFirst()
    {
        QFETCH(QString, entry);
        ImportWindow w;
        const qint32 id = w.db().addRow("Alpha", "alpha text");
        frmMain &window = w.open();
        select(window, 0, {0});
        // The first line of the text becomes the title when the record is stored, so this edit
        // changes the title in the list and the exported file's name as well as the body.
        window.txtTarget()->setBoxText(QStringLiteral("Renamed\r\nnew body"));
        QVERIFY(window.state().modified);
        // This button's enabled state is expected to follow the modified flag: on while edits are
        // pending, off once the entry has stored them.
        QVERIFY(window.mnu_top[3]->isEnabled());
        const QString folder = w.makeFolder("out");
        // The folder is queued for both rows, but only Export asks for one. With mnu_Print the
        // answer stays unused.
        w.picker.enqueue(folder);

        w.action(entry)->trigger();

        QVERIFY(!window.state().modified);
        QVERIFY(!window.mnu_top[3]->isEnabled());
        QCOMPARE(w.db().value(id, "ZTTEXT").toString(), QStringLiteral("Renamed\r\nnew body"));
        QCOMPARE(w.titles(), QStringList({"Renamed"}));
        // Export names its file after the title just stored, while the editor entry writes to one
        // fixed file in the program folder. Both must contain the new text, which proves that
        // storing came before writing.
        const QString written =
            entry == u"mnu_export" ? folder + "/Renamed.txt" : app().programFolder + "/Zettor.txt";
        QCOMPARE(fileBytes(written), QByteArray("\xEF\xBB\xBFRenamed\r\nnew body"));
    }

    void notepad2OpensTheCurrentRecord_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Home menu") << "mnu_Print";
        QTest::newRow("list popup") << "mnu_lstNotepad2";
    }
    void notepad2OpensTheCurrentRecord()
    {
        QFETCH(QString, entry);
        ImportWindow w;
        w.db().addRow("Alpha", "alpha text", "2024-01-01 00:00:01");
        w.db().addRow("Beta", "beta text", "2024-01-01 00:00:02");
        frmMain &window = w.open();
        // Row 1 is Alpha, the older record. Choosing it rather than the top row shows that the
        // entry follows the current record and not the first one.
        select(window, 1, {1});
        w.action(entry)->trigger();
        const QString file = app().programFolder + "/Zettor.txt";
        QCOMPARE(w.launcher.requests(), (QList<Request>{{Kind::StartEditor, file, QString()}}));
        // The literal is split because "a" is a hexadecimal digit: written in one piece, the
        // escape \xBF would swallow the first letter of "alpha".
        QCOMPARE(fileBytes(file), QByteArray("\xEF\xBB\xBF"
                                             "alpha text"));
        QVERIFY(w.picker.asked().isEmpty());
    }

    void viewSourceOpensTheLink_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("View Source") << "mnu_viewsrc";
        QTest::newRow("source popup Open") << "mnu_openfile";
        // "mnu_top_11" and "F2" are handled by branches in the test; the two names above them are
        // looked up with w.action().
        QTest::newRow("command bar button") << "mnu_top_11";
        QTest::newRow("F2 in the record box") << "F2";
    }
    void viewSourceOpensTheLink()
    {
        QFETCH(QString, entry);
        ImportWindow w;
        const QString source = w.writeFile("docs/source.txt", "x");
        // The fifth argument is the source link. It names a file that was really written, because
        // a link to a missing file takes a different path in the window.
        w.db().addRow("Linked", "text", "2024-01-01 00:00:00", QString(), source);
        frmMain &window = w.open();
        select(window, 0, {0});
        QVERIFY(w.action("mnu_viewsrc")->isVisible());
        QVERIFY(window.mnu_top[11]->isVisible());

        if (entry == u"F2") {
            // setFocus() gives the box real keyboard focus only while its window is active, so the
            // test waits for activation before it sends the key.
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            window.txtTarget()->setFocus();
            QTest::keyClick(window.txtTarget(), Qt::Key_F2);
        } else {
            QAction *action = entry == u"mnu_top_11" ? window.mnu_top[11] : w.action(entry);
            QVERIFY(action);
            action->trigger();
        }
        QCOMPARE(w.launcher.requests(),
                 (QList<Request>{{Kind::Open, source, app().programFolder}}));
    }

    void failedOpensAreShown_data()
    {
        // The outcome travels as a plain int, so the launcher's enumeration needs no registration
        // with Qt's type system to be used in a data column.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("openerInstalled");
        QTest::addColumn<QString>("expected"); // "@" stands for the source
        QTest::newRow("opened") << int(Launcher::Success) << true << "";
        QTest::newRow("file gone") << int(Launcher::NotFound) << true << "File not found: @";
        QTest::newRow("no application")
            << int(Launcher::NoApplication) << true
            << "No application is associated with this file type: @";
        QTest::newRow("failed") << int(Launcher::Failed) << true << "Could not open: @";
        // This row and "no application" share the same launcher result. The message differs
        // because the window also checks whether the opener program itself can be found.
        QTest::newRow("no opener at all")
            << int(Launcher::NoApplication) << false
            << "Nothing can open it: xdg-open was not found (package xdg-utils).";
    }
    void failedOpensAreShown()
    {
        QFETCH(int, outcome);
        QFETCH(bool, openerInstalled);
        QFETCH(QString, expected);
        ImportWindow w;
        const QString source = w.writeFile("docs/source.txt", "x");
        w.db().addRow("Linked", "text", "2024-01-01 00:00:00", QString(), source);
        frmMain &window = w.open();
        select(window, 0, {0});
        // Clearing the caption removes any text left from opening the window. The "opened" row
        // expects an empty status and would otherwise depend on it.
        window.ucStatusLeft->setCaption(QString());
        // An opener that exists (any program) or one that does not.
        setOpenerProgram(openerInstalled ? QStringLiteral("/bin/true")
                                         : w.db().path("no-such-opener"));
        w.launcher.enqueueOpen(outcome);
        w.action("mnu_viewsrc")->trigger();
        // The opener is reset before the comparison, because a failing QCOMPARE returns from the
        // function at once and the setting would stay in force for later tests.
        setOpenerProgram(QString());
        QCOMPARE(w.status(), expected.replace(u'@', source));
    }

    void failedEditorIsShown()
    {
        ImportWindow w;
        w.db().addRow("Alpha", "alpha text");
        frmMain &window = w.open();
        select(window, 0, {0});
        window.ucStatusLeft->setCaption(QString());
        w.launcher.enqueueResult(false);
        // With an opener that exists, the failure must be reported with the file-type message and
        // not with the one about a missing xdg-open.
        setOpenerProgram(QStringLiteral("/bin/true"));
        w.action("mnu_Print")->trigger();
        setOpenerProgram(QString());
        QCOMPARE(w.status(), "No application is associated with this file type: " +
                                 app().programFolder + "/Zettor.txt");
    }

    void statusPaneDoubleClickViewsTheSource_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("source available") << true;
        QTest::newRow("no source") << false;
    }
    void statusPaneDoubleClickViewsTheSource()
    {
        QFETCH(bool, linked);
        ImportWindow w;
        // The file is written for both rows, so the link in the record is the single difference
        // between them.
        const QString source = w.writeFile("source.txt", "x");
        w.db().addRow("Record", "text", "2024-01-01 00:00:00", QString(),
                      linked ? source : QString());
        frmMain &window = w.open();
        select(window, 0, {0});
        // The click goes to the label inside the pane, the widget that the pointer really hits, so
        // the pane has to pick up its label's mouse events.
        QTest::mouseDClick(window.ucStatusRight->lblCaption, Qt::LeftButton);
        const QList<Request> expected =
            linked ? QList<Request>{{Kind::Open, source, app().programFolder}} : QList<Request>{};
        QCOMPARE(w.launcher.requests(), expected);
    }

    void statusPaneRightButtonOpensTheSourcePopup_data()
    {
        QTest::addColumn<QString>("link"); // "@" stands for the test folder
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("folder");
        // The expected folder ends with a slash. An empty folder column means that Open Folder
        // must be hidden, as for a web address, which has no folder to show.
        QTest::newRow("file") << "@/src/a.txt" << true << "@/src/";
        QTest::newRow("web address") << "https://example.org" << true << "";
        QTest::newRow("missing file") << "@/src/gone.txt" << false << "";
        QTest::newRow("no link") << "" << false << "";
    }
    void statusPaneRightButtonOpensTheSourcePopup()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QFETCH(QString, folder);
        ImportWindow w;
        w.writeFile("src/a.txt", "a");
        // absolutePath() drops the last part of the path, so a path ending in "/src" yields the
        // test folder itself, which then replaces "@" in both columns.
        const QString root = QFileInfo(w.db().path("src")).absolutePath();
        link.replace(u'@', root);
        folder.replace(u'@', root);
        w.db().addRow("Record", "text", "2024-01-01 00:00:00", QString(), link);
        frmMain &window = w.open();
        select(window, 0, {0});
        QList<QMenu *> opened;
        // The replaced hook records the menu instead of showing it, so no popup waits for input
        // during the test. It captures the list by reference, so the list must outlive the clicks.
        w.exports().openPopup = [&](QMenu *menu, const QPoint &) { opened.append(menu); };

        // The left button opens nothing.
        QTest::mouseClick(window.ucStatusRight->lblCaption, Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(window.ucStatusRight->lblCaption, Qt::RightButton);
        // A missing file and an empty link must open no popup at all, rather than one with nothing
        // usable in it.
        if (!opens) {
            QVERIFY(opened.isEmpty());
            return;
        }
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first()->objectName(), QStringLiteral("mnu_srcPopUp"));
        QAction *openFolder = w.action("mnu_openfolder");
        QCOMPARE(openFolder->isVisible(), !folder.isEmpty());
        QVERIFY(opened.first()->actions().contains(openFolder));
        // The web address row ends here, since its Open Folder entry is hidden and there is
        // nothing to trigger.
        if (folder.isEmpty())
            return;
        openFolder->trigger();
        QCOMPARE(w.launcher.requests(),
                 (QList<Request>{{Kind::Open, folder, app().programFolder}}));
    }

    void desktopLinkReportsItsSuccess()
    {
        ImportWindow w;
        frmMain &window = w.open();
        const QString desktop = getSpecialFolder(0);
        // The desktop folder need not exist where the tests run, and the entry refuses to create
        // it, as the second half shows, so the test makes it first.
        QVERIFY(QDir().mkpath(desktop));
        w.action("mnu_desklink")->trigger();
        QCOMPARE(w.status(), QStringLiteral("Desktop shortcut created."));
        const QString entry = QString::fromUtf8(fileBytes(desktop + "/zettors.desktop"));
        QVERIFY2(entry.contains(u"/add"), qPrintable(entry));

        // A desktop that cannot take the file is reported.
        window.ucStatusLeft->setCaption(QString());
        QFile::remove(desktop + "/zettors.desktop");
        QVERIFY(QDir(desktop).removeRecursively());
        // The temporary QFile closes at the end of this statement and leaves an empty plain file.
        // The path then exists without being a folder, which must count as a missing desktop.
        QVERIFY(QFile(desktop).open(QIODevice::WriteOnly)); // a file where the folder was
        w.action("mnu_desklink")->trigger();
        QCOMPARE(w.status(),
                 "The desktop folder " + desktop + " does not exist; no shortcut was created.");
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need and runs the private
// slots. The moc include below it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(TestExportWiringUi)
#include "tst_exportwiring_ui.moc"
