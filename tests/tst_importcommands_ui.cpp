// The import as the window offers it: drops on the window, the list and both
// record boxes; the Import command; Paste New with a hand-over file; the first
// start's command line; Esc during a folder import.

#include "importwindow.h"
#include "support/pipeguard.h"
#include "support/testfiles.h"

#include "editing/recordcommands_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/commandline.h"
#include "startup/textcodec.h"
#include "transfer/shortcuts.h"
#include "widgets/recordtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Turns a data row's target name into the widget that gets the drag events. For the list and the
// record boxes that is the viewport, because a scroll area receives its mouse and drag events
// there and not on its frame. A name that is not one of the first three falls through to the
// non-wrapping box, so a new row needs a branch here as well.
QWidget *dropTarget(frmMain &window, const QString &name)
{
    if (name == u"window")
        return &window;
    if (name == u"list")
        return window.lstHeads->viewport();
    if (name == u"wrap")
        return window.txtShowWrap->viewport();
    return window.txtShowNoWrap->viewport();
}

// What the target answered to the two events of a drag. The flags say whether it took the drag,
// the actions say what it told the source program it would do; both are kept because an accepted
// drop can still be the wrong action. The defaults stand for a refusal.
struct DropOutcome {
    bool enterAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// A drag from another program that enters the target and is dropped there,
// offering a copy or a move as file managers do.
DropOutcome dragAndDrop(QWidget *target, QMimeData *data,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    DropOutcome outcome;
    const QPoint at(10, 10);
    // sendEvent() delivers at once and returns after the handlers have run, so the event can live
    // on the stack and its answer can be read on the next lines.
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    outcome.enterAccepted = enter.isAccepted();
    outcome.enterAction = enter.dropAction();
    // The drop is sent whatever the answer to the enter event was. A test of a refused drag can
    // therefore check that the drop handler refuses by itself and does not rely on the enter
    // handler.
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    outcome.dropAccepted = drop.isAccepted();
    outcome.dropAction = drop.dropAction();
    return outcome;
}

// Builds the data of a file drag, one file URL per path, in the order given. The caller owns the
// result and must keep it alive while the events that point to it are handled; the tests hold it
// in a unique_ptr. A null text leaves the text format out, as when only files are dragged.
QMimeData *filesData(const QStringList &paths, const QString &text = QString())
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    if (!text.isNull())
        data->setText(text);
    return data;
}

void setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// Writes the paths where Paste New looks for another start's hand-over. A failed QVERIFY in a
// helper marks the test as failed but returns only from the helper, so the calling test runs on.
void writeHandOverFile(const QStringList &paths)
{
    int encoding = EncodingAnsi;
    QVERIFY(writeTextFile(app().handOverFile, handOverText(paths), false, encoding, EncodingAnsi,
                          false));
}

// A single line, so that a record made from it has the same title and text. The paste tests look
// for it to tell whether the clipboard or the hand-over file was used.
const QString kClipboardWords = QStringLiteral("words on the clipboard");

} // namespace

// Tests that need the window build their own ImportWindow, with its own database, scripted prompt
// and scripted folder picker. Answers are queued before the action that asks for them, because the
// question comes up while that action is still running. Drops sent as events are awaited with QTRY
// macros; calls of dropData() and triggered actions are checked as soon as they return. The
// clipboard, the hand-over file's path and the current directory belong to the whole process, so a
// test that changes them has to leave them fit for the next.
class TestImportCommandsUi : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, failed ones included. Without it, words
    // left on the clipboard by one row could become a record in the next.
    void cleanup() { QGuiApplication::clipboard()->clear(); }

    void droppedFileBecomesARecord_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("window") << "window";
        QTest::newRow("title list") << "list";
        QTest::newRow("wrapping record box") << "wrap";
        QTest::newRow("non-wrapping record box") << "nowrap";
    }
    void droppedFileBecomesARecord()
    {
        QFETCH(QString, target);
        ImportWindow w;
        // A record that is there beforehand shows where the new one goes: the dropped file has to
        // end up above it.
        w.db().addRow("older", "older text");
        frmMain &window = w.open();
        const QString file = w.writeFile("in/Meeting notes.txt", "agenda\r\nminutes");

        // The drag events only point to the data, so the unique_ptr keeps it until the test ends,
        // past the moment the import is seen to be done.
        std::unique_ptr<QMimeData> data(filesData({file}));
        const DropOutcome outcome = dragAndDrop(dropTarget(window, target), data.get());
        QVERIFY(outcome.enterAccepted);
        QVERIFY(outcome.dropAccepted);
        // Never a move: the file manager would delete the file.
        QCOMPARE(outcome.enterAction, Qt::CopyAction);
        QCOMPARE(outcome.dropAction, Qt::CopyAction);

        // The record may appear only after the drop event has returned, so the title list is
        // polled while events are processed. Once it matches, the import is through and the table
        // can be compared directly.
        QTRY_COMPARE(w.titles(), QStringList({"Meeting notes", "older"}));
        // A record is written as title|text|link. The link of an imported file is its path; the
        // older record has none and so ends in a bare bar.
        QCOMPARE(w.records(),
                 QStringList({"Meeting notes|agenda\r\nminutes|" + file, "older|older text|"}));
        QVERIFY(w.questions().isEmpty());
        // The record box does not take the dropped data as typed text.
        QVERIFY(!window.txtTarget()->text().contains(u"file:"));
    }

    void dragWithNothingToImportIsRefused()
    {
        ImportWindow w;
        frmMain &window = w.open();
        auto data = std::make_unique<QMimeData>();
        // This data has neither URLs nor text, only a format the import has no use for.
        data->setData("application/x-other", "bytes");
        const DropOutcome outcome = dragAndDrop(&window, data.get());
        QVERIFY(!outcome.enterAccepted);
        QVERIFY(!outcome.dropAccepted);
        // A drag that offers only a move is refused too.
        std::unique_ptr<QMimeData> files(filesData({w.writeFile("a.txt", "a")}));
        QVERIFY(!dragAndDrop(&window, files.get(), Qt::MoveAction).enterAccepted);
        // An import that must not happen cannot be polled for. The short wait processes events, so
        // that a wrongly accepted drop would have had its turn before the table is found empty.
        QTest::qWait(20);
        QVERIFY(w.records().isEmpty());
    }

    void droppedFolderAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void droppedFolderAsksFirst()
    {
        QFETCH(bool, yes);
        ImportWindow w;
        frmMain &window = w.open();
        const QString folder = w.makeFolder("tree");
        w.writeFile("tree/one.txt", "first");
        w.writeFile("tree/sub/two.txt", "second");
        const QString loose = w.writeFile("loose.txt", "loose");
        // The loose file needs no answer, so one is queued for the whole drop, and the size check
        // below proves that one question was asked.
        w.prompt.enqueue(yes ? PromptAnswer::Yes : PromptAnswer::No);

        std::unique_ptr<QMimeData> data(filesData({folder, loose}));
        dragAndDrop(&window, data.get());
        // In both rows the loose file is stored, so a table that is no longer empty is a condition
        // that the yes row and the no row can share.
        QTRY_VERIFY(!w.records().isEmpty());

        QCOMPARE(w.prompt.asked().size(), 1);
        const PromptQuestion &question = w.prompt.asked().first();
        QCOMPARE(question.text, "Import from the following location recursively?\r\n\r\n" + folder);
        QCOMPARE(question.buttons, PromptButtons::YesNo);
        QCOMPARE(question.icon, PromptIcon::Question);
        QCOMPARE(question.defaultButton, PromptAnswer::Yes);
        QCOMPARE(question.title, QStringLiteral("Zettors"));
        if (yes)
            QCOMPARE(w.records(),
                     QStringList({"loose|loose|" + loose, "one|first|" + folder + "/one.txt",
                                  "two|second|" + folder + "/sub/two.txt"}));
        else
            QCOMPARE(w.records(), QStringList({"loose|loose|" + loose}));
        // The loose file was an interactive import: listed at the top.
        QCOMPARE(w.titles().first(), QStringLiteral("loose"));
    }

    void droppedTextTakesTheHandOverLink()
    {
        ImportWindow w;
        frmMain &window = w.open();
        window.state().setHandOverLink(QStringLiteral("https://example.org/from"));
        // The status text is taken after the window has opened and before the drop, so the
        // comparison at the end shows that a dropped text leaves it alone.
        const QString statusBefore = w.status();
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("a selection\r\nfrom another program"));
        dragAndDrop(window.txtShowWrap->viewport(), data.get());

        // The title is the first line of the dropped text, while the record's text keeps both
        // lines.
        QTRY_COMPARE(w.titles(), QStringList({"a selection"}));
        QCOMPARE(w.records(), QStringList({"a selection|a selection\r\nfrom another "
                                           "program|https://example.org/from"}));
        // The link is used up by the record that took it. If it stayed set, the next snippet would
        // get the address of an unrelated page.
        QVERIFY(window.state().handOverLink().isEmpty());
        QCOMPARE(w.status(), statusBefore);
    }

    void textThatOnlyRepeatsTheDroppedFilesIsNoSnippet_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("URL") << "url";
        QTest::newRow("path") << "path";
    }
    void textThatOnlyRepeatsTheDroppedFilesIsNoSnippet()
    {
        QFETCH(QString, form);
        ImportWindow w;
        w.open();
        const QString a = w.writeFile("a.txt", "alpha");
        const QString b = w.writeFile("b b.txt", "beta");
        // The two rows differ in more than the notation: the URLs are joined by CR LF without a
        // final line break, the paths by LF with one. The second file name has a space in it,
        // which QUrl::toString() writes unescaped. Text of either shape adds nothing to the files
        // and must not become a third record.
        const QString text = form == u"url" ? QUrl::fromLocalFile(a).toString() + "\r\n" +
                                                  QUrl::fromLocalFile(b).toString()
                                            : a + "\n" + b + "\n";
        std::unique_ptr<QMimeData> data(filesData({a, b}, text));
        // Calling dropData() directly leaves out the drag events and the wait after them: the
        // records are there when it returns.
        w.imports().dropData(*data);
        QCOMPARE(w.records(), QStringList({"a|alpha|" + a, "b b|beta|" + b}));
    }

    void textBesideDroppedFilesBecomesARecord()
    {
        ImportWindow w;
        w.open();
        const QString a = w.writeFile("a.txt", "alpha");
        std::unique_ptr<QMimeData> data(filesData({a}, QStringLiteral("something else")));
        w.imports().dropData(*data);
        QCOMPARE(w.records(), QStringList({"a|alpha|" + a, "something else|something else|"}));
        // Files first, then the text: the text's record is on top.
        QCOMPARE(w.titles(), QStringList({"something else", "a"}));

        // A link dragged from a web browser is text with an address.
        auto link = std::make_unique<QMimeData>();
        // The address is not a local file, so there is nothing to read from disk. The text beside
        // it makes the record, with the address as title and text and no link.
        link->setUrls({QUrl(QStringLiteral("https://example.org/page"))});
        link->setText(QStringLiteral("https://example.org/page"));
        w.imports().dropData(*link);
        QVERIFY(w.records().contains(
            QStringLiteral("https://example.org/page|https://example.org/page|")));
    }

    void largeDroppedFileAsksWithTheInformationIcon_data()
    {
        QTest::addColumn<int>("size");
        // The answer travels through the table as an int and is turned back into a PromptAnswer
        // when it is queued. In the first row, 524288 bytes are exactly 512 x 1024 and still
        // within the limit. Its queued No must stay unused: if the question came up after all, the
        // file would be turned down and the row would fail.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("imported");
        QTest::newRow("at the limit") << 524288 << int(PromptAnswer::No) << false << true;
        QTest::newRow("over, yes") << 524289 << int(PromptAnswer::Yes) << true << true;
        QTest::newRow("over, no") << 524289 << int(PromptAnswer::No) << true << false;
    }
    void largeDroppedFileAsksWithTheInformationIcon()
    {
        QFETCH(int, size);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, imported);
        ImportWindow w;
        w.open();
        const QString file = w.writeFile("big.txt", QByteArray(size, 'x'));
        w.prompt.enqueue(PromptAnswer(answer));
        std::unique_ptr<QMimeData> data(filesData({file}));
        w.imports().dropData(*data);

        QCOMPARE(w.prompt.asked().size(), asked ? 1 : 0);
        if (asked) {
            const PromptQuestion &question = w.prompt.asked().first();
            // Only the start of the question is compared, because more text follows the path.
            QVERIFY(question.text.startsWith(
                "Are you sure you want to load this large file?\r\n\r\n\r\n" + file));
            QCOMPARE(question.icon, PromptIcon::Information);
            QCOMPARE(question.buttons, PromptButtons::YesNo);
            QCOMPARE(question.defaultButton, PromptAnswer::Yes);
        }
        QCOMPARE(w.titles(), imported ? QStringList({"big"}) : QStringList());
    }

    void failedInsertIsShownInAMessageBox()
    {
        ImportWindow w;
        w.open();
        // The table is dropped after the window has opened, so opening works and the insert is the
        // step that fails.
        w.db().exec(QStringLiteral("DROP TABLE Memo"));
        const QString file = w.writeFile("a.txt", "alpha");
        std::unique_ptr<QMimeData> data(filesData({file}));
        w.imports().dropData(*data);
        QCOMPARE(w.prompt.asked().size(), 1);
        const PromptQuestion &message = w.prompt.asked().first();
        QCOMPARE(message.buttons, PromptButtons::Ok);
        QCOMPARE(message.icon, PromptIcon::Information);
        // The message ends with a closing bracket, a line break and the path, so the user learns
        // which file was not stored. The check after it looks at the title list, since the table
        // can no longer be read.
        QVERIFY2(message.text.endsWith(")\r\n" + file), qPrintable(message.text));
        QVERIFY(w.titles().isEmpty());
    }

    void importCommandCancelled()
    {
        ImportWindow w;
        w.open();
        // No answer is queued in the picker, which counts as cancelling the dialog. The command
        // then ends without the question that would follow a chosen folder.
        w.action("mnu_import")->trigger();
        QCOMPARE(w.picker.asked().size(), 1);
        const FolderQuestion &question = w.picker.asked().first();
        QCOMPARE(question.title, QStringLiteral("Import files from here:"));
        QCOMPARE(question.initialFolder, getSpecialFolder(0));
        QVERIFY(!question.includeFiles);
        QVERIFY(!question.newStyle);
        QVERIFY(w.prompt.asked().isEmpty());
        QVERIFY(w.records().isEmpty());
    }

    void importCommandIgnoresAChoiceThatIsNoFolder()
    {
        ImportWindow w;
        w.open();
        // The picker hands back a file although a folder was asked for. The command treats that
        // like a cancelled choice and says nothing.
        w.picker.enqueue(w.writeFile("a.txt", "alpha"));
        w.action("mnu_import")->trigger();
        QVERIFY(w.prompt.asked().isEmpty());
        QVERIFY(w.records().isEmpty());
    }

    void importCommandImportsTheChosenFolder_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void importCommandImportsTheChosenFolder()
    {
        QFETCH(bool, yes);
        ImportWindow w;
        w.open();
        const QString folder = w.makeFolder("chosen");
        // Two of the three texts are equal, so the removal of duplicates after the import has one
        // record to take out.
        w.writeFile("chosen/a.txt", "same text");
        w.writeFile("chosen/b.txt", "same text");
        w.writeFile("chosen/c.txt", "other text");
        w.picker.enqueue(folder);
        w.prompt.enqueue(yes ? PromptAnswer::Yes : PromptAnswer::No);
        w.action("mnu_import")->trigger();

        QCOMPARE(w.questions(), QStringList({"Import from the following location recursively?"
                                             "\r\n\r\n" +
                                             folder}));
        QCOMPARE(w.prompt.asked().first().icon, PromptIcon::Question);
        // After a No there is nothing else to compare, so this row ends here.
        if (!yes) {
            QVERIFY(w.records().isEmpty());
            return;
        }
        // One of the two equal texts is gone; the list is refilled from the table.
        QCOMPARE(w.records().size(), 2);
        QCOMPARE(w.titles().size(), 2);
        QVERIFY(w.titles().contains(QStringLiteral("c")));
        // The progress text is looked up in the history, because the report on duplicates has
        // replaced it in the status pane by the time the command returns.
        QVERIFY(w.statusHistory().contains(QStringLiteral("1 of 3 files")));
        // One record of the three imported was removed, and 1 / 3 is shown as 33.33%.
        QCOMPARE(w.status(), QStringLiteral("1 duplicate removed from total 3 records (33.33%)."));
        QVERIFY(!w.imports().isImporting());
    }

    void escStopsAFolderImport_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("key event waiting in the queue") << false;
        QTest::newRow("key typed during the import") << true;
    }
    void escStopsAFolderImport()
    {
        QFETCH(bool, typed);
        ImportWindow w;
        frmMain &window = w.open();
        const QString folder = w.makeFolder("many");
        // The files hold the digits 0 to 4, so no two are equal. The full import at the end can
        // then be expected to leave exactly five records, with none taken out as a duplicate.
        for (int i = 0; i < 5; ++i)
            w.writeFile(QStringLiteral("many/f%1.txt").arg(i), QByteArray::number(i));
        w.picker.enqueue(folder);
        w.prompt.enqueue(PromptAnswer::Yes);
        const QString keyword = QStringLiteral("kept");
        // The key box holds a text so that the test can see whether Esc got through to it: the
        // same text has to be there afterwards.
        window.txtKey->setText(keyword);
        if (typed) {
            // A typed key goes through the shortcut check only in an active window, so the test
            // waits for activation before it moves the focus.
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            window.txtKey->setFocus();
            // Typed, with its shortcut check, when the import first yields.
            QTimer::singleShot(0, window.txtKey,
                               [&] { QTest::keyClick(window.txtKey, Qt::Key_Escape); });
        } else {
            // Waits in the queue until the import yields before its first file.
            QCoreApplication::postEvent(
                window.txtKey, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
        // The call returns only when the import has ended. The key prepared above is handled
        // inside it, when the import lets events through.
        w.action("mnu_import")->trigger();

        QVERIFY(w.records().isEmpty());
        QVERIFY(!w.imports().isImporting());
        // The key stopped the import and reached nothing else.
        QCOMPARE(window.txtKey->text(), keyword);
        // Stopped in the folder walk: of the files found so far.
        QVERIFY2(w.status().startsWith(QStringLiteral("Import stopped: 0 of ")),
                 qPrintable(w.status()));

        // Without an import running, the next folder imports in full.
        w.picker.enqueue(folder);
        w.prompt.enqueue(PromptAnswer::Yes);
        w.action("mnu_import")->trigger();
        QCOMPARE(w.records().size(), 5);
    }

    void pipesAreSkippedWhereverTheyComeFrom()
    {
        ImportWindow w;
        w.open();
        const QString folder = w.makeFolder("with pipe");
        w.writeFile("with pipe/note.txt", "a note");
        const QString inFolder = folder + "/pipe.txt";
        // One pipe lies in the dropped folder, one is dropped by itself and one is handed over, so
        // three ways into the import are covered. The handed one is named .docx, so a document is
        // tried as well as text files.
        const QString dropped = w.db().path("dropped.txt");
        const QString handed = w.db().path("handed.docx");
        for (const QString &pipe : {inFolder, dropped, handed})
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // A reader that opened a pipe would wait for a writer for good; the
        // guard plays that writer after a while, and the test fails.
        PipeGuard guard({inFolder, dropped, handed});

        // The Yes is for the folder's question. The pipe dropped beside it raises no question of
        // its own.
        w.prompt.enqueue(PromptAnswer::Yes);
        std::unique_ptr<QMimeData> data(filesData({folder, dropped}));
        w.imports().dropData(*data);
        writeHandOverFile({handed});
        w.action("mnu_Paste")->trigger();

        // This is checked first: a pipe in the guard's list was opened by the import, which would
        // also explain any later failure.
        QVERIFY2(guard.released().isEmpty(), qPrintable(guard.released().join(", ")));
        QCOMPARE(w.records(), QStringList{"note|a note|" + folder + "/note.txt"});
        // Both lists are sorted because it matters which pipes were logged, not in which order the
        // import came to them.
        QStringList log = logMessages();
        log.sort();
        QStringList expected;
        for (const QString &pipe : {inFolder, dropped, handed})
            expected.append("File can't not be retrieved: " + pipe);
        expected.sort();
        QCOMPARE(log, expected);
    }

    void pasteNewImportsTheHandOverFile()
    {
        ImportWindow w;
        w.open();
        const QString a = w.writeFile("sent/a.txt", "alpha");
        const QString folder = w.makeFolder("sent/folder");
        w.writeFile("sent/folder/inner.txt", "inner");
        // Between the two usable entries stands a path that does not exist, and after them an
        // empty one. Both are passed over without ending the import.
        writeHandOverFile({a, w.db().path("sent/missing.txt"), folder, QString()});
        setClipboardText(kClipboardWords);

        w.action("mnu_Paste")->trigger();

        QCOMPARE(w.records(),
                 QStringList({"a|alpha|" + a, "inner|inner|" + folder + "/inner.txt"}));
        // The hand-over file is deleted once it has been taken over. If it stayed, the next Paste
        // New would import the same files again instead of reading the clipboard.
        QVERIFY(!QFile::exists(app().handOverFile));
        QCOMPARE(QGuiApplication::clipboard()->text(), kClipboardWords);
        // A folder handed over is imported without a question.
        QVERIFY(w.prompt.asked().isEmpty());

        // With the file gone, Paste New takes the clipboard again.
        w.action("mnu_Paste")->trigger();
        QCOMPARE(w.titles().first(), kClipboardWords);
    }

    void pasteNewDuringAFolderImportWaitsForIt()
    {
        ImportWindow w;
        w.open();
        const QString folder = w.makeFolder("slow");
        for (int i = 0; i < 3; ++i)
            w.writeFile(QStringLiteral("slow/s%1.txt").arg(i), QByteArray::number(i));
        const QString later = w.writeFile("later.txt", "handed over later");
        setClipboardText(kClipboardWords);
        w.picker.enqueue(folder);
        w.prompt.enqueue(PromptAnswer::Yes);
        bool ranDuringImport = false;
        // A later start's hand-over, arriving while the folder import yields.
        QTimer::singleShot(0, &w.window(), [&] {
            // Noted before the hand-over is written. If the timer fired only after the import, the
            // rest would prove nothing about waiting, so the flag is verified below.
            ranDuringImport = w.imports().isImporting();
            writeHandOverFile({later});
            w.action("mnu_Paste")->trigger();
        });
        w.action("mnu_import")->trigger();
        QVERIFY(ranDuringImport);
        // Three records right after the command returns: the hand-over was not squeezed into the
        // running folder import.
        QCOMPARE(w.records().size(), 3);

        // The postponed hand-over runs once events are processed again, so the fourth record is
        // polled for. The clipboard words must not turn up in its place.
        QTRY_COMPARE(w.records().size(), 4);
        QVERIFY(w.records().contains("later|handed over later|" + later));
        QVERIFY(!QFile::exists(app().handOverFile));
        QVERIFY(!w.titles().contains(kClipboardWords));
    }

    void firstStartImportOfAFolderEndsWithoutDuplicates()
    {
        ImportWindow w;
        // The files are made before open(), because the command line is worked off while the
        // window starts.
        const QString folder = w.makeFolder("start folder");
        w.writeFile("start folder/x.txt", "ex");
        w.writeFile("start folder/deeper/y.txt", "why");
        w.open({"/import", folder});

        // Imported by the switch and again by the path loop; the second
        // import's duplicate removal leaves one record each.
        QCOMPARE(w.records(),
                 QStringList({"x|ex|" + folder + "/x.txt", "y|why|" + folder + "/deeper/y.txt"}));
        QCOMPARE(w.titles().size(), 2);
        QVERIFY(w.prompt.asked().isEmpty());
    }

    void firstStartCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<QStringList>("expected"); // records, "@" for the test folder

        QTest::newRow("file and folder paths")
            << QStringList{"@/cl/a.txt", "@/cl/dir"} << false
            << QStringList{"a|alpha|@/cl/a.txt", "b|beta|@/cl/dir/b.txt"};
        // The path has no folder in front, so it is found only because the test makes the root the
        // current directory. The stored link is the absolute path all the same.
        QTest::newRow("relative path")
            << QStringList{"cl/a.txt"} << false << QStringList{"a|alpha|@/cl/a.txt"};
        QTest::newRow("missing paths are skipped") << QStringList{"@/cl/none.txt", "@/cl/a.txt"}
                                                   << false << QStringList{"a|alpha|@/cl/a.txt"};
        // The argument after the switch becomes the record's link, while title and text come from
        // the clipboard. The row after this one has an empty clipboard and gets no record at all.
        QTest::newRow("/add with text")
            << QStringList{"/add", "https://example.org/x"} << true
            << QStringList{kClipboardWords + "|" + kClipboardWords + "|https://example.org/x"};
        QTest::newRow("/add without text")
            << QStringList{"/add", "https://example.org/x"} << false << QStringList{};
        // The switch is matched with its case. In capitals it is taken for a path that does not
        // exist and skipped, so the full clipboard stays unused and the file after it is imported.
        QTest::newRow("/ADD is only a word")
            << QStringList{"/ADD", "@/cl/a.txt"} << true << QStringList{"a|alpha|@/cl/a.txt"};
    }
    void firstStartCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, clipboard);
        QFETCH(QStringList, expected);
        ImportWindow w;
        // The folder that contains cl, as an absolute path. It takes the place of @ in the
        // arguments and in the expected records, since the test folder is known only at run time.
        const QString root = QFileInfo(w.db().path("cl")).absolutePath();
        w.writeFile("cl/a.txt", "alpha");
        w.writeFile("cl/dir/b.txt", "beta");
        QGuiApplication::clipboard()->clear();
        if (clipboard)
            setClipboardText(kClipboardWords);
        for (QString &argument : arguments)
            argument.replace(u'@', root);
        for (QString &record : expected)
            record.replace(u'@', root);
        // The current directory belongs to the process, so it is set back right after the start
        // and ahead of the comparisons, which leave the function when they fail.
        const QString before = QDir::currentPath();
        QDir::setCurrent(root);
        w.open(arguments);
        QDir::setCurrent(before);
        QCOMPARE(w.records(), expected);
        QVERIFY(w.prompt.asked().isEmpty());
    }

    void getClipText_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Unicode text")
            << QString::fromUtf8("ä 中文 x") << 13 << QString::fromUtf8("ä 中文 x");
        // The explicit length of 12 (6 + 1 + 5) carries the NUL and the word after it into the
        // QString; without it the literal would end at the NUL. The function itself has to make
        // the cut.
        QTest::newRow("cut at NUL") << QString::fromUtf8("before\0after", 12) << 13 << "before";
        QTest::newRow("plain text") << "plain" << 1 << "plain";
        QTest::newRow("other format") << "plain" << 2 << "";
        QTest::newRow("empty clipboard") << QString() << 13 << "";
    }
    void getClipText()
    {
        QFETCH(QString, clipboard);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QGuiApplication::clipboard()->clear();
        // A null string stands for a clipboard that nothing is put on.
        if (!clipboard.isNull())
            setClipboardText(clipboard);
        // The qualified name is needed: inside the class, getClipText alone would mean this test
        // method.
        QCOMPARE(zettors::getClipText(format), expected);
    }

    void browseFolderGivesOnlyFolders()
    {
        TestEnvironment env;
        QDir().mkpath(env.path("f"));
        QFile(env.path("file")).open(QIODevice::WriteOnly);
        // browseFolder() is not passed the picker; as long as this object exists, it supplies the
        // answers and records the questions.
        ScriptedFolderPicker picker;
        picker.enqueue(env.path("f"));
        picker.enqueue(env.path("file"));
        // Three calls meet two queued answers. The folder is returned as it is, the file gives an
        // empty string, and the third call finds the queue empty, which gives the same result.
        QCOMPARE(browseFolder(nullptr, env.root(), "Title", true, true), env.path("f"));
        QCOMPARE(browseFolder(nullptr, QString(), "Title", false, false), QString());
        QCOMPARE(browseFolder(nullptr, QString(), "Title", false, false), QString()); // cancelled
        QCOMPARE(picker.asked().first(), (FolderQuestion{"Title", env.root(), true, true}));
    }
};

QTEST_MAIN(TestImportCommandsUi)
#include "tst_importcommands_ui.moc"
