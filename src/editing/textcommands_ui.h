#pragma once

#include <QObject>
#include <QString>

class QAction;

namespace zettors
{

class MainControls;

// The text operations of the Edit menu (mnu_txtops) and the text popup's Join
// Lines and Compress Lines, on the window's text boxes. Select All and Clear
// Text act on the popup target; the others on the visible record box. The
// window owns it (a child object); it creates or reuses its actions by object
// name and leaves captions and keys to the menu tree.
class TextCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextCommands)

public:
    enum Entry { SelectAll = 0, ClearText = 1, InsertDate = 3, SwitchCase = 4, TrimText = 5 };

    explicit TextCommands(MainControls &window);

    // Entry index as in the menu; separators and unknown indexes do nothing,
    // and so does every entry while no text box is the popup target.
    void mnu_txtops_Click(int index);
    void mnu_txtjoinlines_Click();
    void mnu_txtcomplines_Click();
    // The selected text of the visible record box; empty without a selection.
    QString getSelText() const;

    // Entries 2 and 6 are separators.
    QAction *mnu_txtops[7] = {};
    QAction *mnu_txtjoinlines = nullptr;
    QAction *mnu_txtcomplines = nullptr;

private:
    void insertDate();
    void switchCase();
    void trimText();

    MainControls &m_window;
};

} // namespace zettors
