#include "widgets/recordtextbox.h"

#include <QSignalBlocker>

#include "store/crlftext.h"

#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace zettors
{

RecordTextBox::RecordTextBox(Wrap wrap, QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    if (wrap == Wrap::Words) {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    setAcceptDrops(true);
}

QString RecordTextBox::boxText() const
{
    // toPlainText() would turn non-breaking spaces into spaces; the raw text
    // keeps every character and marks block ends with the paragraph separator.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

QString RecordTextBox::text() const
{
    return toCrlfText(boxText());
}

void RecordTextBox::setBoxText(const QString &text)
{
    setExtraSelections({});
    setPlainText(toBoxText(text));
}

void RecordTextBox::markPlaces(const QList<QPair<int, int>> &startAndLength)
{
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(startAndLength.size());
    QTextCharFormat format;
    format.setBackground(QColor(0xFF, 0xE0, 0x40));
    format.setForeground(QColor(Qt::black));
    for (const auto &[start, length] : startAndLength) {
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        marks.append({cursor, format});
    }
    setExtraSelections(marks);
}

int RecordTextBox::markedPlaceCount() const
{
    return int(extraSelections().size());
}

void RecordTextBox::centreOn(int boxPosition)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(qBound(0, boxPosition, document()->characterCount() - 1));
    setTextCursor(cursor);
    centerCursor();
}

void RecordTextBox::centreCaret()
{
    centerCursor();
}

bool RecordTextBox::isEmpty() const
{
    return document()->isEmpty();
}

int RecordTextBox::textLength() const
{
    const QString box = boxText();
    return crlfPosition(box, static_cast<int>(box.size()));
}

int RecordTextBox::selStart() const
{
    return crlfPosition(boxText(), textCursor().selectionStart());
}

int RecordTextBox::selLength() const
{
    const QString box = boxText();
    const QTextCursor cursor = textCursor();
    return crlfPosition(box, cursor.selectionEnd()) - crlfPosition(box, cursor.selectionStart());
}

int RecordTextBox::caret() const
{
    return crlfPosition(boxText(), textCursor().position());
}

QString RecordTextBox::selectedText() const
{
    const QTextCursor cursor = textCursor();
    const QString box = boxText();
    return toCrlfText(
        box.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
}

void RecordTextBox::setSelection(int start, int length)
{
    const QString box = boxText();
    // A negative length selects backwards from start, as the edit control does.
    const int from = boxPosition(box, start);
    const int to = boxPosition(box, start + length);
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void RecordTextBox::setCaret(int position)
{
    setSelection(position, 0);
}

void RecordTextBox::replaceSelection(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertText(toBoxText(text));
    cursor.endEditBlock();
    setTextCursor(cursor);
}

bool RecordTextBox::canUndo() const
{
    return document()->isUndoAvailable();
}

void RecordTextBox::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter would insert a soft line separator, which is no line break
    // of the record text; it breaks the line like Enter does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void RecordTextBox::scrollCaret()
{
    ensureCursorVisible();
}

void RecordTextBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        const QSignalBlocker quiet(this);
        QPlainTextEdit::changeEvent(event);
        return;
    }
    QPlainTextEdit::changeEvent(event);
}

} // namespace zettors
