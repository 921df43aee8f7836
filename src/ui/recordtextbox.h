#pragma once

#include <QPlainTextEdit>

namespace zettors
{

// A record text box (txtShowWrap, txtShowNoWrap): a plain-text editor that
// speaks the program's text model. Its text has CR LF line breaks, and every
// position it takes or returns counts a line break as two characters; the
// conversion lives in editing/crlftext.h and happens nowhere else. Every change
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
    // raises textChanged(), as typing would.
    void setBoxText(const QString &text);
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

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A new font re-formats the document, which Qt reports as a text change;
    // the text stays as it was, so no change notification is raised.
    void changeEvent(QEvent *event) override;

private:
    QString boxText() const;
};

} // namespace zettors
