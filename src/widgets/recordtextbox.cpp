#include "widgets/recordtextbox.h"

#include <QSignalBlocker>

#include "store/crlftext.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace zettors
{

namespace
{

// A piecewise load puts slices of this many characters into the document
// until this much time has gone, then lets the window paint and take keys.
// About 15 ms of a 60 Hz frame: typing into the window stays smooth.
constexpr qsizetype kSliceCharacters = 32 * 1024;
constexpr qint64 kSliceNanoseconds = 15'000'000;

// The text a piecewise load is putting into the box, as the box will hold it
// once every slice is in: the document makes a line break of these too.
QString wholeBoxText(const QString &text)
{
    QString box = toBoxText(text);
    for (const char16_t breaking : {u'\u2029', u'\ufdd0', u'\ufdd1'})
        box.replace(QChar(breaking), u'\n');
    return box;
}

} // namespace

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
    if (m_partial)
        return wholeBoxText(m_whole);
    // toPlainText() would turn non-breaking spaces into spaces; the raw text
    // keeps every character and marks block ends with the paragraph separator.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

QString RecordTextBox::text() const
{
    if (m_partial)
        return toCrlfText(wholeBoxText(m_whole));
    return toCrlfText(document()->toRawText(), QChar::ParagraphSeparator);
}

void RecordTextBox::setBoxText(const QString &text)
{
    endPartial();
    setExtraSelections({});
    setPlainText(toBoxText(text));
}

void RecordTextBox::loadBoxText(const QString &text)
{
    endPartial();
    setExtraSelections({});
    // Kept as given (no copy); each slice is put into box form as it goes in.
    m_whole = text;
    m_partial = true;
    m_wasReadOnly = isReadOnly();
    setReadOnly(true);
    m_loaded = sliceEnd(m_whole, 0, kSliceCharacters);
    {
        const QSignalBlocker quiet(this);
        setPlainText(toBoxText(m_whole.left(m_loaded)));
        // Also empties the undo history; nothing of the load can be undone.
        document()->setUndoRedoEnabled(false);
    }
    if (!m_loadTimer) {
        m_loadTimer = new QTimer(this);
        connect(m_loadTimer, &QTimer::timeout, this, &RecordTextBox::loadSlices);
    }
    m_loadTimer->start(0);
    emit loadStarted();
    emit loadProgress(loadedPercent());
}

void RecordTextBox::loadSlices()
{
    {
        const QSignalBlocker quiet(this);
        QElapsedTimer spent;
        spent.start();
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        // One edit block: the layout hears of the whole tick's text once.
        end.beginEditBlock();
        while (m_loaded < m_whole.size() && spent.nsecsElapsed() < kSliceNanoseconds) {
            const qsizetype to = sliceEnd(m_whole, m_loaded, kSliceCharacters);
            end.insertText(toBoxText(m_whole.sliced(m_loaded, to - m_loaded)));
            m_loaded = to;
        }
        end.endEditBlock();
    }
    if (m_loaded < m_whole.size()) {
        emit loadProgress(loadedPercent());
        return;
    }
    endPartial(true);
}

void RecordTextBox::stopLoading()
{
    if (m_loadTimer)
        m_loadTimer->stop();
}

bool RecordTextBox::isLoading() const
{
    return m_partial && m_loadTimer && m_loadTimer->isActive();
}

int RecordTextBox::loadedPercent() const
{
    if (!m_partial || m_whole.isEmpty())
        return 100;
    return int(m_loaded * 100 / m_whole.size());
}

void RecordTextBox::endPartial(bool complete)
{
    if (m_loadTimer)
        m_loadTimer->stop();
    if (!m_partial)
        return;
    m_partial = false;
    m_whole = QString();
    m_loaded = 0;
    document()->setUndoRedoEnabled(true);
    setReadOnly(m_wasReadOnly);
    if (complete)
        emit loadProgress(100);
    emit loadEnded(complete);
}

int RecordTextBox::crlfAt(int documentPosition) const
{
    const int end = document()->characterCount() - 1;
    const int position = std::clamp(documentPosition, 0, end);
    // Every block before the position ends in a line break of two characters.
    return position + document()->findBlock(position).blockNumber();
}

int RecordTextBox::documentAt(int crlfPosition) const
{
    if (crlfPosition <= 0)
        return 0;
    const QTextDocument *doc = document();
    // The last block whose CR LF start is not past the position.
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (doc->findBlockByNumber(middle).position() + middle <= crlfPosition)
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(low);
    // Between the CR and the LF of its break, or past the end: before the break.
    const int intoBlock = crlfPosition - (block.position() + low);
    return block.position() + std::min(intoBlock, block.length() - 1);
}

void RecordTextBox::markPlaces(const QList<QPair<int, int>> &startAndLength)
{
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(startAndLength.size());
    QTextCharFormat format;
    format.setBackground(QColor(0xFF, 0xE0, 0x40));
    format.setForeground(QColor(Qt::black));
    // Places past the part a piecewise load has put in are not there yet.
    const int end = document()->characterCount() - 1;
    for (const auto &[start, length] : startAndLength) {
        if (start + length > end)
            continue;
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
    return m_partial ? m_whole.isEmpty() : document()->isEmpty();
}

int RecordTextBox::textLength() const
{
    if (m_partial)
        return int(text().size());
    return crlfAt(document()->characterCount() - 1);
}

int RecordTextBox::selStart() const
{
    return crlfAt(textCursor().selectionStart());
}

int RecordTextBox::selLength() const
{
    const QTextCursor cursor = textCursor();
    return crlfAt(cursor.selectionEnd()) - crlfAt(cursor.selectionStart());
}

int RecordTextBox::caret() const
{
    return crlfAt(textCursor().position());
}

QString RecordTextBox::selectedText() const
{
    // The selection's raw text: block ends as paragraph separators, every
    // other character as it is.
    return toCrlfText(textCursor().selectedText(), QChar::ParagraphSeparator);
}

void RecordTextBox::setSelection(int start, int length)
{
    // A negative length selects backwards from start, as the edit control does.
    const int from = documentAt(start);
    const int to = documentAt(start + length);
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
    // A box that holds part of its text takes no edit.
    if (m_partial)
        return;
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
