#pragma once

#include "browse/inlinefind.h"

#include <QList>
#include <QObject>
#include <QPoint>

#include <functional>

class QAction;
class QMenu;

namespace zettors
{

class MainControls;
class RecordTextBox;

// Inline find in the main window: the find box txtInline and its keys, the
// result pane lstInLineSrch, Find Inline, Find Previous and Find Next
// (mnu_find), the regular-expression character menu (mnu_RegExChar inside
// mnu_rePopUp) and the result pane's popup with Copy and Copy All
// (mnu_ilsCopyCmds in mnu_ilsPopUp).
//
// The window owns it (a child object). It creates or reuses its actions and
// menus by object name; the menu tree gives them captions and keys and
// places them. The record box's offsets are CR LF positions throughout.
class InlineFind final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InlineFind)

public:
    // The window's inline find, created on the first call.
    static InlineFind &attach(MainControls &window);

    // Runs the find box's pattern over the visible record box and fills the
    // result pane; with matches, opens the pane and selects the first one.
    void doInlineSearch();
    // 0 Find Inline, 1 Find Previous, 2 Find Next.
    void mnu_find_Click(int index);
    // Selects the current result's match in the record box.
    void lstInLineSrch_Click();
    // The start of the box's selection (CR LF position).
    int getCaretPos(const RecordTextBox *box) const;
    // Types the entry's tag (without "...") into the find box.
    void mnu_RegExChar_Click(int index);
    // 0 Copy (the current result), 1 Copy All (every result, one per line).
    void mnu_ilsCopyCmds_Click(int index);
    // Enter in the find box is Find Previous; Esc empties it and closes the
    // result pane. Returns whether the key was used.
    bool txtInline_KeyPress(int key);
    // A mouse button pressed on the result pane at pos (viewport pixels).
    void lstInLineSrch_MouseDown(Qt::MouseButton button, const QPoint &pos);

    // (Re)builds the regular-expression character menu from the help text
    // in the run's language: done once by the constructor and again as a
    // step of the window's initialisation (the entries are replaced).
    void buildRegExMenu();

    // Opens a popup menu at a global position; tests replace it.
    std::function<void(QMenu *menu, const QPoint &global)> openPopup;
    // How long one search may run before it stops with what it found.
    int timeBudgetMs = InlineFindBudgetMs;

    QAction *mnu_find[3] = {};
    QAction *mnu_ilsCopyCmds[2] = {};
    QList<QAction *> mnu_RegExChar;
    QMenu *mnu_rePopUp = nullptr;
    QMenu *mnu_ilsPopUp = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InlineFind(MainControls &window);
    QAction *namedAction(const QString &name);
    QMenu *namedMenu(const QString &name);
    void fillResults(const QList<InlineMatch> &matches);
    void makeCurrent(int row);

    MainControls &m_window;
};

} // namespace zettors
