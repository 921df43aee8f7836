/*
 * Checks that the text box keeps a record's text intact and works in the positions of that text,
 * where a line break is CR LF and counts as two characters although the document holds it as one.
 * Text enters through setBoxText at once or through loadBoxText in slices, and is then edited,
 * selected and read back. Signal spies tell real edits from loads and font changes. During a
 * sliced load the box is read-only and already answers with the whole text; it becomes editable
 * when the load completes or another text replaces it.
 */
#include "store/crlftext.h"
#include "support/testenvironment.h"
#include "widgets/recordtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace zettors;

class TestRecordTextBox : public QObject
{
    Q_OBJECT
private slots:
    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("crlf") << QStringLiteral("one\r\ntwo\r\n")
                              << QStringLiteral("one\r\ntwo\r\n");
        QTest::newRow("lone lf becomes crlf") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone cr becomes crlf") << QStringLiteral("a\rb") << QStringLiteral("a\r\nb");
        QTest::newRow("empty lines") << QStringLiteral("\r\n\r\nx") << QStringLiteral("\r\n\r\nx");
        // QPlainTextEdit::toPlainText turns non-breaking spaces into ordinary ones, so this row
        // fails if the box simply returns that.
        QTest::newRow("nbsp and tab kept")
            << QStringLiteral("a\u00a0b\tc") << QStringLiteral("a\u00a0b\tc");
        QTest::newRow("chinese") << QStringLiteral("中文\r\n测试")
                                 << QStringLiteral("中文\r\n测试");
    }
    void textRoundTrip()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(input);
        QCOMPARE(box.text(), expected);
        // The length is in UTF-16 units with two for each break, so it matches the string that
        // text() returns.
        QCOMPARE(box.textLength(), static_cast<int>(expected.size()));
        QCOMPARE(box.isEmpty(), expected.isEmpty());
    }

    // Setting a text raises textChanged even if it equals the current one, and leaves nothing to
    // undo.
    void setBoxTextRaisesChange()
    {
        RecordTextBox box(RecordTextBox::Wrap::None);
        QSignalSpy changed(&box, &QPlainTextEdit::textChanged);
        box.setBoxText(QStringLiteral("x\r\ny"));
        QVERIFY(changed.count() >= 1);
        const int before = changed.count();
        box.setBoxText(QStringLiteral("x\r\ny"));
        QVERIFY(changed.count() > before);
        QVERIFY(!box.canUndo());
    }

    void newFontIsNoTextChange()
    {
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(QStringLiteral("first\r\nsecond"));
        // The spy is created after the text is set, so it counts only what the font change raises.
        QSignalSpy changed(&box, &QPlainTextEdit::textChanged);
        QFont font = box.font();
        font.setPointSizeF(font.pointSizeF() + 4);
        font.setFamily(QStringLiteral("Monospace"));
        box.setFont(font);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(box.text(), QStringLiteral("first\r\nsecond"));
        // Typing still raises it.
        box.moveCursor(QTextCursor::End);
        QTest::keyClicks(&box, QStringLiteral("!"));
        QVERIFY(changed.count() >= 1);
    }

    void selectionAfterChineseAndBreaks()
    {
        RecordTextBox box(RecordTextBox::Wrap::Words);
        // "中文" 2, CR LF 2, "第二行" 3, CR LF 2 -> "match" starts at 9.
        box.setBoxText(QStringLiteral("中文\r\n第二行\r\nmatch here"));
        // The caret ends up behind the selection: 9 + 5 = 14.
        box.setSelection(9, 5);
        QCOMPARE(box.selStart(), 9);
        QCOMPARE(box.selLength(), 5);
        QCOMPARE(box.caret(), 14);
        QCOMPARE(box.selectedText(), QStringLiteral("match"));
        // The cursor's own text agrees only because no break is selected; Qt would return a break
        // as U+2029.
        QCOMPARE(box.textCursor().selectedText(), QStringLiteral("match"));

        // A selection over a line break counts it as two.
        box.setSelection(1, 4);
        QCOMPARE(box.selectedText(), QStringLiteral("文\r\n第"));
        QCOMPARE(box.selStart(), 1);
        QCOMPARE(box.selLength(), 4);
    }

    void selectionInsideLineBreak()
    {
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(QStringLiteral("ab\r\ncd"));
        // Start between CR and LF: the selection starts before the break.
        box.setSelection(3, 2);
        // Position 3 lies between CR and LF and moves back to 2. The end stays at 3 + 2 = 5, so
        // three characters are selected instead of two.
        QCOMPARE(box.selStart(), 2);
        QCOMPARE(box.selectedText(), QStringLiteral("\r\nc"));
        // A position past the end is limited to the text length, here 2 + 2 + 2 = 6. Setting the
        // caret also drops the selection.
        box.setCaret(100);
        QCOMPARE(box.caret(), 6);
        QCOMPARE(box.selLength(), 0);
    }

    void backwardSelectionKeepsCaretAtStart()
    {
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(QStringLiteral("line\r\nnext"));
        // A negative length selects backwards: the anchor is at 8 and the caret at 4, while
        // selStart still gives the lower end and selLength a positive number.
        box.setSelection(8, -4);
        QCOMPARE(box.selStart(), 4);
        QCOMPARE(box.selLength(), 4);
        QCOMPARE(box.caret(), 4);
    }

    void replaceSelectionIsUndoable()
    {
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(QStringLiteral("first\r\nsecond"));
        box.setSelection(7, 6);
        QSignalSpy changed(&box, &QPlainTextEdit::textChanged);
        box.replaceSelection(QStringLiteral("2nd\r\nthird"));
        QCOMPARE(box.text(), QStringLiteral("first\r\n2nd\r\nthird"));
        QVERIFY(changed.count() >= 1);
        // The replacement starts at 7 and is 3 + 2 + 5 = 10 characters long, so the caret lands at
        // 17.
        QCOMPARE(box.caret(), 17);
        QVERIFY(box.canUndo());
        // One undo must bring back the old text; removing the selection and inserting the new text
        // count as a single step.
        box.undo();
        QCOMPARE(box.text(), QStringLiteral("first\r\nsecond"));
    }

    void replaceWithLoneBreaks()
    {
        RecordTextBox box(RecordTextBox::Wrap::None);
        box.setBoxText(QStringLiteral("ab"));
        box.setCaret(1);
        // LF followed by CR is two breaks, not one pair, so four characters go in and the caret
        // moves from 1 to 5.
        box.replaceSelection(QStringLiteral("\n\r"));
        QCOMPARE(box.text(), QStringLiteral("a\r\n\r\nb"));
        QCOMPARE(box.caret(), 5);
    }

    void typedLineBreaks_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("enter") << int(Qt::NoModifier);
        // QPlainTextEdit normally inserts a line separator, U+2028, for Shift+Enter. In the box
        // both keys must give a real break.
        QTest::newRow("shift+enter") << int(Qt::ShiftModifier);
    }
    void typedLineBreaks()
    {
        QFETCH(int, modifiers);
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(QStringLiteral("ab"));
        box.setCaret(1);
        QTest::keyClick(&box, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(box.text(), QStringLiteral("a\r\nb"));
        QCOMPARE(box.caret(), 3);
    }

    void pastedTextGetsCrlfBreaks()
    {
        RecordTextBox box(RecordTextBox::Wrap::Words);
        QApplication::clipboard()->setText(QStringLiteral("a\r\nb\rc\nd"));
        box.paste();
        QCOMPARE(box.text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
    }

    // The selected text as the record text has it, whatever the selection
    // spans: breaks become CR LF, every other character stays.
    void selectedTextKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // Positions: the first break is at 5 and 6, the Chinese at 7 and 8, the emoji at 9 and 10,
        // two more breaks at 11 to 14, and "end" from 15.
        const QString text = QStringLiteral("a\u00a0b\tc\r\n中文\U0001F600\r\n\r\nend");
        QTest::newRow("across breaks") << text << 2 << 13 << text.mid(2, 13);
        QTest::newRow("nbsp and tab") << text << 0 << 5 << text.left(5);
        QTest::newRow("everything") << text << 0 << int(text.size()) << text;
        // An end inside a break falls before it.
        QTest::newRow("inside a break") << text << 6 << 3 << QStringLiteral("\r\n中文");
        // The end, 2 + 12 = 14, lies between CR and LF and moves back to 13, which leaves 11
        // characters.
        QTest::newRow("ends inside a break") << text << 2 << 12 << text.mid(2, 11);
    }
    void selectedTextKeepsEveryCharacter()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(text);
        box.setSelection(start, length);
        QCOMPARE(box.selectedText(), expected);
        // The length reported is that of the adjusted selection, not the one asked for.
        QCOMPARE(box.selLength(), int(expected.size()));
    }

    // A long text comes in piecewise: until its last slice is in, the box
    // takes no edit and answers with the whole text; the load is no edit.
    void piecewiseLoad()
    {
        const QString whole = longText(3000000);
        const QString expected = readBack(whole);
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.resize(400, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy changed(&box, &QPlainTextEdit::textChanged);
        QSignalSpy ended(&box, &RecordTextBox::loadEnded);
        QSignalSpy progress(&box, &RecordTextBox::loadProgress);
        box.loadBoxText(whole);

        QVERIFY(box.isLoading());
        QVERIFY(box.isPartial());
        QVERIFY(box.isReadOnly());
        // Less than half of the text is in the document at this point, so the full answers below
        // cannot come from the document alone.
        QVERIFY(box.document()->characterCount() < whole.size() / 2);
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.textLength(), int(expected.size()));
        QVERIFY(!box.isEmpty());
        box.setFocus();
        box.moveCursor(QTextCursor::Start);
        // Typing, replaceSelection and paste are three separate ways into the text; during the
        // load each must leave it unchanged and add nothing to undo.
        QTest::keyClicks(&box, QStringLiteral("typed"));
        box.setSelection(0, 4);
        box.replaceSelection(QStringLiteral("XXXX"));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        box.paste();
        QCOMPARE(box.text(), expected);
        QVERIFY(!box.canUndo());

        // The remaining slices arrive while this wait runs the event loop. The argument of
        // loadEnded is true only for a load that completed.
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QVERIFY(progress.size() >= 3);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QVERIFY(!box.isPartial());
        QVERIFY(!box.isReadOnly());
        QCOMPARE(box.text(), expected);
        QCOMPARE(box.boxText(), toBoxText(expected));
        QCOMPARE(box.textLength(), int(expected.size()));
        // The spy has been counting since before the load, so neither the slices nor the refused
        // edits raised textChanged.
        QCOMPARE(changed.size(), 0);
        QVERIFY(!box.canUndo());

        // Whole again: it takes edits, which can be undone, as after setBoxText.
        box.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&box, QStringLiteral("x"));
        QVERIFY(changed.size() >= 1);
        QVERIFY(box.canUndo());
        QCOMPARE(box.text(), QStringLiteral("x") + expected);
    }

    void stoppedLoadKeepsThePartReadOnly()
    {
        const QString whole = longText(3000000);
        RecordTextBox box(RecordTextBox::Wrap::None);
        QSignalSpy ended(&box, &RecordTextBox::loadEnded);
        box.loadBoxText(whole);
        box.stopLoading();
        const int shown = box.document()->characterCount();
        // Runs the event loop for a moment, so a slice still scheduled after the stop would show
        // up in the character count.
        QTest::qWait(50);
        QCOMPARE(box.document()->characterCount(), shown);
        QVERIFY(!box.isLoading());
        QVERIFY(box.isPartial());
        QVERIFY(box.isReadOnly());
        QVERIFY(box.loadedPercent() < 100);
        // The length is still that of the whole text, though only part of it is shown.
        QCOMPARE(box.textLength(), int(readBack(whole).size()));
        // Stopping does not raise loadEnded; the signal comes when another text replaces the part.
        QCOMPARE(ended.size(), 0);

        // Another text ends the part: not complete, and the box is whole and
        // editable again.
        box.setBoxText(QStringLiteral("short"));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QVERIFY(!box.isPartial());
        QVERIFY(!box.isReadOnly());
        QCOMPARE(box.text(), QStringLiteral("short"));
    }

    void wrapModes()
    {
        RecordTextBox wrap(RecordTextBox::Wrap::Words);
        RecordTextBox noWrap(RecordTextBox::Wrap::None);
        QCOMPARE(wrap.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(noWrap.lineWrapMode(), QPlainTextEdit::NoWrap);
        // Wrapped lines fit the width and need no horizontal scroll bar; without wrapping it is
        // shown permanently.
        QCOMPARE(wrap.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(noWrap.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

private:
    // About `characters` characters in lines of every kind the box must keep:
    // CR LF breaks, lone CRs (read back as CR LF), Chinese, a surrogate pair,
    // non-breaking spaces and tabs, a line longer than one slice.
    static QString longText(qsizetype characters)
    {
        QString text;
        // The margin leaves room for the last line, which may run past the requested size because
        // the loop checks only between lines.
        text.reserve(characters + 100000);
        text += QString(70000, u'w') + QStringLiteral("\r\n");
        for (int line = 0; text.size() < characters; ++line) {
            text += QStringLiteral("%1 line\u00a0with\ttabs 中文 \U0001F600").arg(line);
            text += line % 7 == 3 ? QStringLiteral("\r\r") : QStringLiteral("\r\n");
        }
        return text;
    }
    // longText as the box gives it back: its lone CRs as CR LF.
    static QString readBack(const QString &longText)
    {
        // replace changes the string it is called on, so it works on a copy.
        return QString(longText).replace(QStringLiteral("\r\r"), QStringLiteral("\r\n\r\n"));
    }

    // Created with the test object, so after the QApplication and before the first test, and kept
    // until the run ends.
    test::TestEnvironment m_env;
};

// Widgets and the clipboard need a QApplication, which this macro creates before the test object.
QTEST_MAIN(TestRecordTextBox)
#include "tst_recordtextbox.moc"
