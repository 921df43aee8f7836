#pragma once

#include "editing/edittarget_ui.h"

#include <QObject>

class QAction;
class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPoint;

namespace zettors
{

class MainControls;

// The text popup (mnu_txtpopup) of the window's four editable boxes and the
// edit commands on it: which box they act on (the popup target index, which
// follows the focus), the program's own popup in place of the boxes' built-in
// context menu, the enabling and showing of its entries, the focus colours of
// the two search boxes, and Alt+C and Ctrl+/ in the record boxes.
//
// The window owns it (a child object). It creates or reuses its actions and
// the popup menu by object name; the menu tree gives them captions and keys.
class TextPopup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextPopup)

public:
    explicit TextPopup(MainControls &window);

    EditTarget txtPopUpTarget() const;
    // Puts the whole text of the visible record box on the clipboard.
    void copyAllText();
    // Enables and shows the popup's entries for the current popup target;
    // changes nothing while there is none.
    void setTxtPopUpMenu();
    // Opens the popup at a point on the screen (it does not wait for a choice).
    void openPopup(const QPoint &globalPos);

    // The edit commands; each acts on the popup target and does nothing
    // without one.
    void mnu_txtundo_Click();
    void mnu_txtcut_Click();
    void mnu_txtcopy_Click();
    void mnu_txtpaste_Click();
    void mnu_txtpastego_Click();
    void mnu_txtdelete_Click();
    void mnu_txtselall_Click();
    void mnu_txtcopyall_Click();
    void mnu_txtreset_Click();

    QMenu *mnu_txtpopup = nullptr;
    QAction *mnu_txtundo = nullptr;
    QAction *mnu_txtsep0 = nullptr;
    QAction *mnu_txtcut = nullptr;
    QAction *mnu_txtcopy = nullptr;
    QAction *mnu_txtpaste = nullptr;
    QAction *mnu_txtpastego = nullptr;
    QAction *mnu_txtpastego1 = nullptr; // the Home menu's Paste and Go
    QAction *mnu_txtdelete = nullptr;
    QAction *mnu_txtsep1 = nullptr;
    QAction *mnu_txtselall = nullptr;
    QAction *mnu_txtcopyall = nullptr;
    QAction *mnu_txtsep2 = nullptr;
    QAction *mnu_txtjoinlines = nullptr;
    QAction *mnu_txtcomplines = nullptr;
    QAction *mnu_txtsep3 = nullptr;
    QAction *mnu_txtreset = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void buildPopup();
    // The target index a box stands for; -1 for anything else.
    int targetIndexOf(const QObject *box) const;
    bool isRecordBox(const QWidget *box) const;
    bool isSearchBox(const QWidget *box) const;
    void gotFocus(int index);
    void lostFocus(QWidget *box, const QFocusEvent *event);
    void setFocusColour(QLineEdit *box, bool focused);
    bool boxEvent(QWidget *box, QEvent *event);
    bool mouseEvent(QWidget *box, const QMouseEvent *event);
    void recordBoxKeyUp(const QKeyEvent *event);
    void deliverKey(QWidget *box, int key, const QString &text);

    MainControls &m_window;
    const QObject *m_windowObject;   // the window as its base, safe to ask while it is destroyed
    const QMetaObject *m_windowType; // the window's own type, once it is built
    QWidget *m_viewports[2] = {};    // of txtShowWrap and txtShowNoWrap
    // The box whose right button is held down; its built-in context menu is
    // kept away meanwhile.
    QWidget *m_rightButtonBox = nullptr;
};

} // namespace zettors
