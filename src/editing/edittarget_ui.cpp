#include "editing/edittarget_ui.h"

#include "widgets/maincontrols.h"
#include "widgets/recordtextbox.h"

#include <QLineEdit>

namespace zettors
{

// Null when the target names no box.
QWidget *EditTarget::widget() const
{
    if (m_line)
        return m_line;
    return m_record;
}

QString EditTarget::text() const
{
    if (m_line)
        return m_line->text();
    if (m_record)
        return m_record->text();
    return QString();
}

int EditTarget::selStart() const
{
    // QLineEdit reports -1 as the selection start when nothing is selected, so the caret stands
    // in. selEnd does the same, which makes both equal and hasSelection false.
    if (m_line)
        return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
    if (m_record)
        return m_record->selStart();
    return 0;
}

int EditTarget::selEnd() const
{
    if (m_line)
        return m_line->hasSelectedText() ? m_line->selectionEnd() : m_line->cursorPosition();
    // Start and length are both in CR LF positions, so a selected line break adds two.
    if (m_record)
        return m_record->selStart() + m_record->selLength();
    return 0;
}

bool EditTarget::canUndo() const
{
    if (m_line)
        return m_line->isUndoAvailable();
    if (m_record)
        return m_record->canUndo();
    return false;
}

void EditTarget::selectAll()
{
    if (m_line)
        m_line->setSelection(0, static_cast<int>(m_line->text().size()));
    else if (m_record)
        m_record->setSelection(0, m_record->textLength());
}

void EditTarget::replaceSelection(const QString &text)
{
    // QLineEdit's insert deletes the selected text first and keeps the change in the undo history.
    if (m_line)
        m_line->insert(text);
    else if (m_record)
        m_record->replaceSelection(text);
}

void EditTarget::setText(const QString &text)
{
    // Unlike insert, QLineEdit's setText clears the undo history.
    if (m_line)
        m_line->setText(text);
    else if (m_record)
        m_record->setBoxText(text);
}

void EditTarget::undo()
{
    if (m_line)
        m_line->undo();
    else if (m_record)
        m_record->undo();
}

void EditTarget::cut()
{
    if (m_line)
        m_line->cut();
    else if (m_record)
        m_record->cut();
}

void EditTarget::copy()
{
    if (m_line)
        m_line->copy();
    else if (m_record)
        m_record->copy();
}

void EditTarget::paste()
{
    if (m_line)
        m_line->paste();
    else if (m_record)
        m_record->paste();
}

EditTarget txtPopUpTarget(const MainControls &window)
{
    switch (window.state().popupTarget) {
    case 0:
        return EditTarget(window.txtTarget());
    case 1:
        return EditTarget(window.txtKey);
    case 2:
        return EditTarget(window.txtType);
    case 3:
        return EditTarget(window.txtInline);
    default:
        return EditTarget();
    }
}

} // namespace zettors
