#pragma once

#include <QList>
#include <QPair>
#include <QPlainTextEdit>

class QTimer;

namespace zettors
{

// A record text box (txtShowWrap, txtShowNoWrap): a plain-text editor that
// speaks the program's text model. Its text has CR LF line breaks, and every
// position it takes or returns counts a line break as two characters; the
// conversion lives in store/crlftext.h and happens nowhere else. Every change
// of the text, typed or set, raises textChanged().
class RecordTextBox final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordTextBox)

public:
    enum class Wrap { Words, None };

    explicit RecordTextBox(Wrap wrap, QWidget *parent = nullptr);

    // The whole text with CR LF line breaks.
    QString text() const;
    // Replaces the whole text in one operation (clears the undo history) and
    // raises textChanged(), as typing would. Marked places go with the old text.
    // Ends a piecewise load.
    void setBoxText(const QString &text);

    // Shows a long text piecewise: the first slice now, the rest a slice at a
    // time from the event loop, so the window paints and takes keys between
    // them. Until the last slice is in, the box is read-only, replaceSelection
    // does nothing, and text(), boxText(), textLength() and isEmpty() speak of
    // the whole text, so nothing that reads the box takes a part for the
    // whole. Raises no textChanged() (it is no edit) and leaves the undo
    // history empty. loadStarted(), then loadProgress() after every slice;
    // loadEnded() when the box holds a whole text again: the last slice is
    // in (complete), or another text replaced the part (not complete).
    void loadBoxText(const QString &text);
    // Stops a piecewise load: the part shown stays, read-only, and the box
    // still answers with the whole text (isPartial() stays true until the
    // next setBoxText or loadBoxText).
    void stopLoading();
    bool isLoading() const;
    bool isPartial() const { return m_partial; }
    // How much of a piecewise load is in the box, 0 to 100.
    int loadedPercent() const;
    // Draws the given places of the text (positions as in boxText(): a line
    // break counts one) on a marker colour. Paint only: the text, the
    // modified state and the undo history stay as they are.
    void markPlaces(const QList<QPair<int, int>> &startAndLength);
    int markedPlaceCount() const;
    // Puts the caret at the position (as in boxText()) and scrolls so that
    // its line stands in the middle of the box, where the document allows.
    void centreOn(int boxPosition);
    // Scrolls the caret's line to the middle of the box; the selection stays.
    void centreCaret();
    // The text with LF line breaks, as the box holds it; positions into it
    // are the box's own.
    QString boxText() const;
    bool isEmpty() const;
    // Length of text().
    int textLength() const;

    // Selection and caret in CR LF positions. The caret is the moving end of
    // the selection; setSelection leaves it at start + length.
    int selStart() const;
    int selLength() const;
    int caret() const;
    QString selectedText() const; // CR LF text
    void setSelection(int start, int length);
    void setCaret(int position);

    // Replaces the selection with text (CR LF or any line breaks) as one
    // undoable edit; the caret ends after the inserted text.
    void replaceSelection(const QString &text);
    bool canUndo() const;
    void scrollCaret();

signals:
    void loadStarted();
    void loadProgress(int percent);
    void loadEnded(bool complete);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A new font re-formats the document, which Qt reports as a text change;
    // the text stays as it was, so no change notification is raised.
    void changeEvent(QEvent *event) override;

private:
    void loadSlices();
    void endPartial(bool complete = false);
    // CR LF position of a position of the document, and back; the document
    // holds one block per line, so no text needs copying.
    int crlfAt(int documentPosition) const;
    int documentAt(int crlfPosition) const;

    // A piecewise load: the whole text as given (CR LF), how much of it the
    // document holds, and the timer that puts in the next slice.
    QString m_whole;
    qsizetype m_loaded = 0;
    bool m_partial = false;
    bool m_wasReadOnly = false;
    QTimer *m_loadTimer = nullptr;
};

} // namespace zettors
