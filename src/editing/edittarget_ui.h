#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace zettors
{

class MainControls;
class RecordTextBox;

// One of the window's text boxes as the edit commands see it: a one-line box
// (txtKey, txtType, txtInline) or a record text box. The record boxes count in
// CR LF positions; the one-line boxes hold no line breaks, so both count the
// same way. A default-constructed EditTarget names no box, and every
// operation on it does nothing.
class EditTarget final
{
public:
    EditTarget() = default;
    explicit EditTarget(QLineEdit *line) : m_line(line) {}
    explicit EditTarget(RecordTextBox *record) : m_record(record) {}

    bool isNull() const { return !m_line && !m_record; }
    QWidget *widget() const;

    QString text() const;
    int selStart() const;
    int selEnd() const;
    bool hasSelection() const { return selEnd() > selStart(); }
    bool canUndo() const;

    // Positions 0 to the end.
    void selectAll();
    // Replaces the selection (or inserts at the caret) as an undoable edit.
    void replaceSelection(const QString &text);
    // Replaces the whole text; not undoable.
    void setText(const QString &text);

    // The box's own undo and clipboard commands.
    void undo();
    void cut();
    void copy();
    void paste();

private:
    QLineEdit *m_line = nullptr;
    RecordTextBox *m_record = nullptr;
};

// The box the edit commands act on, by the window's popup target index:
// 0 the visible record box, 1 txtKey, 2 txtType, 3 txtInline; no box for any
// other value.
EditTarget txtPopUpTarget(const MainControls &window);

} // namespace zettors
