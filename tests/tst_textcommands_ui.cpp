// The Edit menu's text operations and the popup's Join Lines and Compress
// Lines on the window's real boxes: what each does to the text and the
// selection, which box it acts on, and what can be undone.

#include "startup/appstate.h"
#include "startup/clock.h"
#include "startup/settingskeys.h"
#include "textwindowfixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zettors;
using namespace zettors::test;

// Every test gets its own window from init, so no text, selection, undo step or menu mark passes
// from one test to the next. Entries are triggered through their QAction when the wiring matters
// and through the Click methods when a call must not depend on the entry's enabled state.
class TestTextCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TextWindow> m_w;

    frmMain &win() { return *m_w->window; }
    TextCommands &commands() { return *m_w->commands; }
    RecordTextBox *record() { return win().txtShowWrap; }
    // The number in the action's name is the index that mnu_txtops_Click takes and that the
    // TextCommands enumerators give, so one number reaches both the entry and its handler.
    QAction *entry(int index) { return m_w->action(QStringLiteral("mnu_txtops_%1").arg(index)); }

    // Chooses a popup entry: its rules run as the popup opens, and only an
    // enabled entry can be chosen.
    bool choose(const char *name)
    {
        // The enabled state is only as fresh as the last run of these rules, so they must run
        // after the test has set its text and selection and before isEnabled is read.
        m_w->popup->setTxtPopUpMenu();
        QAction *action = m_w->action(QLatin1String(name));
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    // The record box with the focus, holding text with a selection.
    void recordWith(const QString &text, int start = 0, int length = 0)
    {
        // The focus comes first because it makes this box the popup target. The text goes in
        // before the selection, whose positions count in the new text. A QVERIFY that fails here
        // leaves this helper only, and the calling test goes on.
        QVERIFY(m_w->focus(record()));
        record()->setBoxText(text);
        record()->setSelection(start, length);
    }

private slots:
    void init()
    {
        m_w = std::make_unique<TextWindow>();
        QVERIFY(m_w->ready());
        // The clock is set to a moment with one digit in day, hour, minute and second, so the
        // expected strings show which parts are padded with zeros: 2009-10-8 but 07:05:09.
        Clock::setSource([] { return QDateTime(QDate(2009, 10, 8), QTime(7, 5, 9)); });
    }
    void cleanup()
    {
        // The source is static and would outlast the window, so it is emptied after each test.
        Clock::setSource({});
        m_w.reset();
    }

    void entriesExist()
    {
        for (int i = 0; i < 7; ++i) {
            QVERIFY(entry(i));
            // Indexes 2 and 6 are the separators; the commands are 0, 1, 3, 4 and 5.
            QCOMPARE(entry(i)->isSeparator(), i == 2 || i == 6);
        }
        QVERIFY(entry(TextCommands::SwitchCase)->isCheckable());
        QVERIFY(!entry(TextCommands::SwitchCase)->isChecked());
    }

    // --- Select All and Clear Text on the popup target ----------------------------

    void selectAllOnTheTarget()
    {
        win().txtKey->setText(QStringLiteral("key words"));
        // Positions count CR and LF separately, so this text is 3 + 2 + 3 = 8 long, which is the
        // selection length expected below.
        recordWith(QStringLiteral("one\r\ntwo"), 2, 0);
        entry(TextCommands::SelectAll)->trigger();
        QCOMPARE(record()->selStart(), 0);
        QCOMPARE(record()->selLength(), 8);
        QVERIFY(!win().txtKey->hasSelectedText());

        // Moving the focus makes the search box the target, so the same entry now selects there.
        QVERIFY(m_w->focus(win().txtKey));
        win().txtKey->setCursorPosition(3);
        entry(TextCommands::SelectAll)->trigger();
        QCOMPARE(win().txtKey->selectedText(), QStringLiteral("key words"));
    }

    void clearTextIsUndoable_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("record") << "record";
        QTest::newRow("search") << "search";
    }
    void clearTextIsUndoable()
    {
        QFETCH(QString, box);
        if (box == QLatin1String("record")) {
            recordWith(QStringLiteral("to go\r\naway"), 1, 2);
            entry(TextCommands::ClearText)->trigger();
            QCOMPARE(record()->text(), QString());
            // A single undo must bring everything back, so the clearing has to be one edit in the
            // box's undo history and not a fresh setting of the text, which leaves nothing to
            // undo.
            record()->undo();
            QCOMPARE(record()->text(), QStringLiteral("to go\r\naway"));
        } else {
            QVERIFY(m_w->focus(win().txtKey));
            // QLineEdit::setText empties the undo history, so the undo below can only take back
            // the clearing.
            win().txtKey->setText(QStringLiteral("to go"));
            entry(TextCommands::ClearText)->trigger();
            QCOMPARE(win().txtKey->text(), QString());
            win().txtKey->undo();
            QCOMPARE(win().txtKey->text(), QStringLiteral("to go"));
        }
    }

    void withoutTargetNothingHappens()
    {
        recordWith(QStringLiteral("Stays As It Is"), 0, 5);
        // The list is not a text box, so focusing it sets the target to -1.
        QVERIFY(m_w->focus(win().lstHeads));
        QCOMPARE(win().state().popupTarget, -1);
        // The handlers are called directly for every index from 0 to 6. The text has both cases
        // and is only partly selected, so selecting, clearing, inserting, trimming or switching in
        // either direction would show in the checks below.
        for (int i = 0; i < 7; ++i)
            commands().mnu_txtops_Click(i);
        QCOMPARE(record()->text(), QStringLiteral("Stays As It Is"));
        QCOMPARE(record()->selStart(), 0);
        QCOMPARE(record()->selLength(), 5);
        // Switch Case did not run, so its mark did not change either.
        QVERIFY(!entry(TextCommands::SwitchCase)->isChecked());
    }

    // Commands from the menu bar keep the box that had the focus last, even
    // when the target is a search box: the date goes into the record box.
    void recordCommandsActOnTheRecordBoxWhateverTheTarget()
    {
        // The caret stands behind "x", and the record box keeps it there while the search box has
        // the focus. That is where the date lands.
        recordWith(QStringLiteral("x"), 1, 0);
        QVERIFY(m_w->focus(win().txtKey));
        win().txtKey->setText(QStringLiteral("key"));
        entry(TextCommands::InsertDate)->trigger();
        QCOMPARE(win().txtKey->text(), QStringLiteral("key"));
        QCOMPARE(record()->text(), QStringLiteral("x\r\n> 2009-10-8 07:05:09\r\n"));
    }

    void separatorsAndUnknownEntriesDoNothing()
    {
        recordWith(QStringLiteral("abc"), 0, 3);
        // 2 and 6 are the separators, while 7 and -1 lie just outside the range of entries.
        for (int index : {2, 6, 7, -1})
            commands().mnu_txtops_Click(index);
        QCOMPARE(record()->text(), QStringLiteral("abc"));
        QCOMPARE(record()->selLength(), 3);
    }

    // --- Insert Date ------------------------------------------------------------

    void insertDateInAnEmptyBox()
    {
        recordWith(QString());
        entry(TextCommands::InsertDate)->trigger();
        const QString expected = QStringLiteral("\r\n> 2009-10-8 07:05:09\r\n");
        QCOMPARE(record()->text(), expected);
        // The inserted text has 24 characters: 2 for the break, 2 for "> ", 9 for the date, 1
        // space, 8 for the time and 2 for the last break. The caret must end behind all of them.
        QCOMPARE(record()->caret(), int(expected.size()));
        QCOMPARE(record()->selLength(), 0);
    }

    void insertDateReplacesTheSelectionUndoably()
    {
        // "before " takes positions 0 to 6, so 7 and 3 select exactly "OLD". The spaces on both
        // sides stay in the result.
        recordWith(QStringLiteral("before OLD after"), 7, 3);
        QSignalSpy changed(record(), &QPlainTextEdit::textChanged);
        entry(TextCommands::InsertDate)->trigger();
        QCOMPARE(record()->text(), QStringLiteral("before \r\n> 2009-10-8 07:05:09\r\n after"));
        QVERIFY(changed.count() >= 1);
        // One undo takes back both the removal of "OLD" and the insertion, so the two must form a
        // single step.
        record()->undo();
        QCOMPARE(record()->text(), QStringLiteral("before OLD after"));
    }

    // --- Switch Case -------------------------------------------------------------

    void switchCaseAlternatesWholeText()
    {
        // Without a selection the command works on the whole text; the caret at 3 must be put back
        // after the text is replaced.
        recordWith(QStringLiteral("MiXed\r\nCase"), 3, 0);
        entry(TextCommands::SwitchCase)->trigger();
        QCOMPARE(record()->text(), QStringLiteral("MIXED\r\nCASE"));
        QVERIFY(entry(TextCommands::SwitchCase)->isChecked());
        QCOMPARE(record()->caret(), 3);
        // The whole text is put back, which cannot be undone.
        QVERIFY(!record()->canUndo());

        // The direction comes from the entry's check mark and not from the text: unchecked gives
        // upper case and sets the mark, checked gives lower case and clears it.
        entry(TextCommands::SwitchCase)->trigger();
        QCOMPARE(record()->text(), QStringLiteral("mixed\r\ncase"));
        QVERIFY(!entry(TextCommands::SwitchCase)->isChecked());

        entry(TextCommands::SwitchCase)->trigger();
        QCOMPARE(record()->text(), QStringLiteral("MIXED\r\nCASE"));
        QVERIFY(entry(TextCommands::SwitchCase)->isChecked());
    }

    void switchCaseOnASelection()
    {
        // "keep " is 5 long and "THIS part" 9, so the first word and the second line lie outside
        // the selection and must keep their case.
        recordWith(QStringLiteral("keep THIS part\r\nKeep"), 5, 9);
        QSignalSpy changed(record(), &QPlainTextEdit::textChanged);
        entry(TextCommands::SwitchCase)->trigger(); // upper first
        QCOMPARE(record()->text(), QStringLiteral("keep THIS PART\r\nKeep"));
        entry(TextCommands::SwitchCase)->trigger();
        QCOMPARE(record()->text(), QStringLiteral("keep this part\r\nKeep"));
        // The range is still selected after two runs. The second run depended on that, since
        // without a selection it would have changed the whole text.
        QCOMPARE(record()->selStart(), 5);
        QCOMPARE(record()->selLength(), 9);
        QVERIFY(changed.count() >= 2);
        // Only the second switch is taken back, so each run on a selection is its own undo step,
        // unlike a run on the whole text.
        record()->undo();
        QCOMPARE(record()->text(), QStringLiteral("keep THIS PART\r\nKeep"));
    }

    void switchCaseSelectionAcrossABreak()
    {
        // The selection runs from 1 to 5 over both characters of the break, which have no case.
        // The length stays 4 and the break survives.
        recordWith(QStringLiteral("ab\r\ncd"), 1, 4); // "b\r\nc"
        commands().mnu_txtops_Click(TextCommands::SwitchCase);
        QCOMPARE(record()->text(), QStringLiteral("aB\r\nCd"));
        QCOMPARE(record()->selStart(), 1);
        QCOMPARE(record()->selLength(), 4);
    }

    // --- Trim Text ---------------------------------------------------------------

    void trimTextNormalisesTheWholeText()
    {
        // The expected result shows each rule: leading spaces stay, the three spaces inside the
        // line become one, trailing spaces go, four breaks in a row become two, and the break at
        // the end goes.
        const QString untidy = QStringLiteral("  Hello   world  \r\n\r\n\r\n\r\nnext\r\n");
        // The selection covers "ello" only, yet the second line is tidied too, so the command
        // takes no notice of the selection.
        recordWith(untidy, 3, 4);
        QSignalSpy changed(record(), &QPlainTextEdit::textChanged);
        entry(TextCommands::TrimText)->trigger();
        QCOMPARE(record()->text(), QStringLiteral("  Hello world\r\n\r\nnext"));
        QVERIFY(changed.count() >= 1);
        QVERIFY(!record()->canUndo());
    }

    // Storing as typed does not change what the command does on request.
    void trimTextTidiesWhenStoringDoesNot()
    {
        QTemporaryDir folder;
        // The path points into a temporary folder before the setting is written, so the write
        // lands there and is removed with the folder.
        app().settingsFile = folder.filePath(QStringLiteral("zettors.ini"));
        writeSetting(Setting::tidyText, QStringLiteral("0"));
        recordWith(QStringLiteral("  Hello   world  \r\n\r\n\r\n\r\nnext\r\n"), 0, 0);
        entry(TextCommands::TrimText)->trigger();
        // The path is shared by the whole program, so it is emptied before the comparison: a
        // QCOMPARE that fails returns at once and would leave it pointing at a deleted folder for
        // the later tests.
        app().settingsFile.clear();
        QCOMPARE(record()->text(), QStringLiteral("  Hello world\r\n\r\nnext"));
    }

    // --- Join Lines and Compress Lines ----------------------------------------------------

    void joinLinesSelectsTheResult()
    {
        // "x " 2, then the selection "a\r\n\tb\r\nc" of 8, then " y".
        recordWith(QStringLiteral("x a\r\n\tb\r\nc y"), 2, 8);
        QCOMPARE(commands().getSelText(), QStringLiteral("a\r\n\tb\r\nc"));
        QVERIFY(choose("mnu_txtjoinlines"));
        // Both breaks and the tab behind the first one go, which turns the 8 selected characters
        // into 3. The new selection therefore starts at the old place, 2, with length 3.
        QCOMPARE(record()->text(), QStringLiteral("x abc y"));
        QCOMPARE(record()->selStart(), 2);
        QCOMPARE(record()->selLength(), 3);
        QCOMPARE(commands().getSelText(), QStringLiteral("abc"));
        record()->undo();
        QCOMPARE(record()->text(), QStringLiteral("x a\r\n\tb\r\nc y"));
    }

    void compressLinesSelectsTheResult()
    {
        // The selection ends behind "b", at 1 + 3 * 2 + 1 = 8. The two breaks between "b" and "c"
        // lie outside it and must both remain.
        recordWith(QStringLiteral("a\r\n\r\n\r\nb\r\n\r\nc"), 0, 8); // "a", three breaks, "b"
        QVERIFY(choose("mnu_txtcomplines"));
        QCOMPARE(record()->text(), QStringLiteral("a\r\nb\r\n\r\nc"));
        QCOMPARE(record()->selStart(), 0);
        QCOMPARE(record()->selLength(), 4);
        record()->undo();
        QCOMPARE(record()->text(), QStringLiteral("a\r\n\r\n\r\nb\r\n\r\nc"));
    }

    void lineCommandsNeedASelection()
    {
        const QString text = QStringLiteral("a\r\n\r\n\tb");
        // Position 3 is between the two breaks, a place where both commands would have something
        // to remove if they ran on the text around the caret.
        recordWith(text, 3, 0);
        QVERIFY(!choose("mnu_txtjoinlines"));
        QVERIFY(!choose("mnu_txtcomplines"));
        // Run without the popup's rules they still change nothing.
        commands().mnu_txtjoinlines_Click();
        commands().mnu_txtcomplines_Click();
        QCOMPARE(record()->text(), text);
        QCOMPARE(record()->caret(), 3);
        // Running without a selection must not leave an empty step in the undo history either.
        QVERIFY(!record()->canUndo());
    }

    // The text operations follow the visible record box.
    void nonwrappingBoxIsTheTargetWhenShown()
    {
        // The boxes swap their visibility before the focus moves, because a hidden widget cannot
        // take the focus.
        win().txtShowWrap->hide();
        win().txtShowNoWrap->show();
        QVERIFY(m_w->focus(win().txtShowNoWrap));
        win().txtShowNoWrap->setBoxText(QStringLiteral("p\r\n\r\nq"));
        // The selection of 5 takes "p" and both breaks but not "q". Compressing it gives "p" and
        // one break, and "q" follows unchanged.
        win().txtShowNoWrap->setSelection(0, 5);
        commands().mnu_txtcomplines_Click();
        QCOMPARE(win().txtShowNoWrap->text(), QStringLiteral("p\r\nq"));
        QCOMPARE(win().txtShowWrap->text(), QString());
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestTextCommands)
#include "tst_textcommands_ui.moc"
