#include "support/testenvironment.h"
#include "widgets/recordtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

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
        QCOMPARE(box.textLength(), static_cast<int>(expected.size()));
        QCOMPARE(box.isEmpty(), expected.isEmpty());
    }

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
        box.setSelection(9, 5);
        QCOMPARE(box.selStart(), 9);
        QCOMPARE(box.selLength(), 5);
        QCOMPARE(box.caret(), 14);
        QCOMPARE(box.selectedText(), QStringLiteral("match"));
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
        QCOMPARE(box.selStart(), 2);
        QCOMPARE(box.selectedText(), QStringLiteral("\r\nc"));
        box.setCaret(100);
        QCOMPARE(box.caret(), 6);
        QCOMPARE(box.selLength(), 0);
    }

    void backwardSelectionKeepsCaretAtStart()
    {
        RecordTextBox box(RecordTextBox::Wrap::Words);
        box.setBoxText(QStringLiteral("line\r\nnext"));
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
        QCOMPARE(box.caret(), 17);
        QVERIFY(box.canUndo());
        box.undo();
        QCOMPARE(box.text(), QStringLiteral("first\r\nsecond"));
    }

    void replaceWithLoneBreaks()
    {
        RecordTextBox box(RecordTextBox::Wrap::None);
        box.setBoxText(QStringLiteral("ab"));
        box.setCaret(1);
        box.replaceSelection(QStringLiteral("\n\r"));
        QCOMPARE(box.text(), QStringLiteral("a\r\n\r\nb"));
        QCOMPARE(box.caret(), 5);
    }

    void typedLineBreaks_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("enter") << int(Qt::NoModifier);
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

    void wrapModes()
    {
        RecordTextBox wrap(RecordTextBox::Wrap::Words);
        RecordTextBox noWrap(RecordTextBox::Wrap::None);
        QCOMPARE(wrap.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(noWrap.lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(wrap.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(noWrap.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

private:
    test::TestEnvironment m_env;
};

QTEST_MAIN(TestRecordTextBox)
#include "tst_recordtextbox.moc"
