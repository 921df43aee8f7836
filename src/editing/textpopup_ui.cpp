#include "editing/textpopup_ui.h"

#include "store/crlftext.h"
#include "widgets/maincontrols.h"
#include "widgets/namedaction.h"
#include "widgets/recordtextbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace zettors
{

namespace
{

enum TargetIndex { RecordBox = 0, SearchBox = 1, TypeBox = 2, FindBox = 3 };

bool isAltC(const QKeyEvent *event)
{
    return event->key() == Qt::Key_C && (event->modifiers() & Qt::AltModifier) &&
           !(event->modifiers() & Qt::ControlModifier);
}

bool clipboardHoldsText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Focus that moves to a popup, the menu bar or another window comes back to
// the same box; it does not count as the box losing the focus.
bool focusStaysInBox(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
           reason == Qt::MenuBarFocusReason;
}

} // namespace

TextPopup::TextPopup(MainControls &window)
    : QObject(window.mainWindow), m_window(window), m_windowObject(window.mainWindow),
      m_windowType(window.mainWindow->metaObject())
{
    setObjectName(QStringLiteral("TextPopup"));
    createActions();
    buildPopup();

    for (QWidget *box :
         {static_cast<QWidget *>(window.txtShowWrap), static_cast<QWidget *>(window.txtShowNoWrap),
          static_cast<QWidget *>(window.txtKey), static_cast<QWidget *>(window.txtType),
          static_cast<QWidget *>(window.txtInline)})
        box->installEventFilter(this);
    // A record box receives mouse and context-menu events on its viewport.
    m_viewports[0] = window.txtShowWrap->viewport();
    m_viewports[1] = window.txtShowNoWrap->viewport();
    for (QWidget *viewport : m_viewports)
        viewport->installEventFilter(this);

    // The edit commands act on the record box until a box takes the focus
    // (or on the box that has it already, when the window is up).
    const int focused = targetIndexOf(QApplication::focusWidget());
    window.state().popupTarget = focused >= 0 ? focused : int(RecordBox);
    setFocusColour(window.txtKey, window.txtKey->hasFocus());
    setFocusColour(window.txtInline, window.txtInline->hasFocus());
}

void TextPopup::createActions()
{
    auto command = [this](const char *name, void (TextPopup::*handler)()) {
        QAction *action = namedAction(*m_window.mainWindow, QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnu_txtundo = command("mnu_txtundo", &TextPopup::mnu_txtundo_Click);
    mnu_txtsep0 = namedSeparator(*m_window.mainWindow, QStringLiteral("mnu_txtsep0"));
    mnu_txtcut = command("mnu_txtcut", &TextPopup::mnu_txtcut_Click);
    mnu_txtcopy = command("mnu_txtcopy", &TextPopup::mnu_txtcopy_Click);
    mnu_txtpaste = command("mnu_txtpaste", &TextPopup::mnu_txtpaste_Click);
    mnu_txtpastego = command("mnu_txtpastego", &TextPopup::mnu_txtpastego_Click);
    mnu_txtpastego1 = command("mnu_txtpastego1", &TextPopup::mnu_txtpastego_Click);
    mnu_txtdelete = command("mnu_txtdelete", &TextPopup::mnu_txtdelete_Click);
    mnu_txtsep1 = namedSeparator(*m_window.mainWindow, QStringLiteral("mnu_txtsep1"));
    mnu_txtselall = command("mnu_txtselall", &TextPopup::mnu_txtselall_Click);
    mnu_txtcopyall = command("mnu_txtcopyall", &TextPopup::mnu_txtcopyall_Click);
    mnu_txtsep2 = namedSeparator(*m_window.mainWindow, QStringLiteral("mnu_txtsep2"));
    // Join Lines and Compress Lines belong to the text operations, which
    // connect them; here they are only enabled and shown.
    mnu_txtjoinlines = namedAction(*m_window.mainWindow, QStringLiteral("mnu_txtjoinlines"));
    mnu_txtcomplines = namedAction(*m_window.mainWindow, QStringLiteral("mnu_txtcomplines"));
    mnu_txtsep3 = namedSeparator(*m_window.mainWindow, QStringLiteral("mnu_txtsep3"));
    mnu_txtreset = command("mnu_txtreset", &TextPopup::mnu_txtreset_Click);
}

void TextPopup::buildPopup()
{
    mnu_txtpopup = namedMenu(*m_window.mainWindow, QStringLiteral("mnu_txtpopup"));
    if (!mnu_txtpopup) {
        mnu_txtpopup = new QMenu(m_window.mainWindow);
        mnu_txtpopup->setObjectName(QStringLiteral("mnu_txtpopup"));
    }
    // The menu tree may have filled it already; then its order stands.
    if (!mnu_txtpopup->actions().isEmpty())
        return;
    mnu_txtpopup->addActions({mnu_txtundo, mnu_txtsep0, mnu_txtcut, mnu_txtcopy, mnu_txtpaste,
                              mnu_txtpastego, mnu_txtdelete, mnu_txtsep1, mnu_txtselall,
                              mnu_txtcopyall, mnu_txtsep2, mnu_txtjoinlines, mnu_txtcomplines});
    if (QMenu *regex = namedMenu(*m_window.mainWindow, QStringLiteral("mnu_rePopUp")))
        mnu_txtpopup->addMenu(regex);
    mnu_txtpopup->addActions({mnu_txtsep3, mnu_txtreset});
}

EditTarget TextPopup::txtPopUpTarget() const
{
    return zettors::txtPopUpTarget(m_window);
}

void TextPopup::copyAllText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Text on a Linux clipboard has LF line breaks, as the boxes' own Copy
    // gives it.
    clipboard->setText(toBoxText(m_window.txtTarget()->text()));
}

bool TextPopup::isRecordBox(const QWidget *box) const
{
    return box && (box == m_window.txtShowWrap || box == m_window.txtShowNoWrap);
}

bool TextPopup::isSearchBox(const QWidget *box) const
{
    return box && (box == m_window.txtKey || box == m_window.txtInline);
}

void TextPopup::setTxtPopUpMenu()
{
    const EditTarget target = txtPopUpTarget();
    if (target.isNull())
        return;
    const bool search = isSearchBox(target.widget());
    const bool findBox = target.widget() == m_window.txtInline;
    const bool clipText = clipboardHoldsText();
    const bool selection = target.hasSelection();
    const bool hasText = !target.text().isEmpty();

    mnu_txtpaste->setEnabled(clipText);
    mnu_txtpastego->setEnabled(clipText);
    mnu_txtpastego->setVisible(search);
    for (QAction *entry : {mnu_txtcut, mnu_txtcopy, mnu_txtdelete})
        entry->setEnabled(selection);
    for (QAction *entry : {mnu_txtjoinlines, mnu_txtcomplines}) {
        entry->setEnabled(selection);
        entry->setVisible(!search);
    }
    mnu_txtundo->setEnabled(target.canUndo());
    mnu_txtselall->setEnabled(hasText);
    mnu_txtcopyall->setEnabled(hasText);
    mnu_txtcopyall->setVisible(!search);
    mnu_txtreset->setEnabled(hasText);
    mnu_txtreset->setVisible(search);
    mnu_txtsep2->setVisible(!search || findBox);
    mnu_txtsep3->setVisible(search);
    if (QMenu *regex = namedMenu(*m_window.mainWindow, QStringLiteral("mnu_rePopUp")))
        regex->menuAction()->setVisible(findBox);
}

void TextPopup::openPopup(const QPoint &globalPos)
{
    mnu_txtpopup->popup(globalPos);
}

// --- the edit commands -------------------------------------------------------

void TextPopup::mnu_txtundo_Click()
{
    EditTarget target = txtPopUpTarget();
    target.undo();
}

void TextPopup::mnu_txtcut_Click()
{
    EditTarget target = txtPopUpTarget();
    target.cut();
}

void TextPopup::mnu_txtcopy_Click()
{
    EditTarget target = txtPopUpTarget();
    target.copy();
}

void TextPopup::mnu_txtpaste_Click()
{
    EditTarget target = txtPopUpTarget();
    target.paste();
}

void TextPopup::mnu_txtpastego_Click()
{
    EditTarget target = txtPopUpTarget();
    if (target.isNull())
        return;
    target.paste();
    if (isSearchBox(target.widget()))
        deliverKey(target.widget(), Qt::Key_Return, QStringLiteral("\r"));
}

void TextPopup::mnu_txtdelete_Click()
{
    EditTarget target = txtPopUpTarget();
    // Without a selection there is nothing to replace; the character after
    // the caret stays.
    if (target.hasSelection())
        target.replaceSelection(QString());
}

void TextPopup::mnu_txtselall_Click()
{
    EditTarget target = txtPopUpTarget();
    target.selectAll();
}

void TextPopup::mnu_txtcopyall_Click()
{
    if (!txtPopUpTarget().isNull())
        copyAllText();
}

void TextPopup::mnu_txtreset_Click()
{
    EditTarget target = txtPopUpTarget();
    if (target.isNull())
        return;
    target.setText(QString());
    if (isSearchBox(target.widget()))
        deliverKey(target.widget(), Qt::Key_Escape, QStringLiteral("\x1b"));
}

// A key press as the keyboard would bring it, so that the box's own handlers
// (the search on Enter, the reset on Esc) run.
void TextPopup::deliverKey(QWidget *box, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &press);
}

// --- focus, mouse and keys ---------------------------------------------------

int TextPopup::targetIndexOf(const QObject *box) const
{
    if (box == m_window.txtShowWrap || box == m_window.txtShowNoWrap)
        return RecordBox;
    if (box == m_window.txtKey)
        return SearchBox;
    if (box == m_window.txtType)
        return TypeBox;
    if (box == m_window.txtInline)
        return FindBox;
    return -1;
}

// A search box with the focus is light yellow (red 255, green 253, blue 204),
// white without it.
void TextPopup::setFocusColour(QLineEdit *box, bool focused)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, focused ? QColor(255, 253, 204) : QColor(Qt::white));
    box->setPalette(palette);
}

void TextPopup::gotFocus(int index)
{
    m_window.state().popupTarget = index;
    if (index == SearchBox)
        setFocusColour(m_window.txtKey, true);
    else if (index == FindBox)
        setFocusColour(m_window.txtInline, true);
    setTxtPopUpMenu();
}

void TextPopup::lostFocus(QWidget *box, const QFocusEvent *event)
{
    if (focusStaysInBox(event->reason()))
        return;
    if (box == m_window.txtKey || box == m_window.txtInline)
        setFocusColour(static_cast<QLineEdit *>(box), false);
    m_window.state().popupTarget = -1;
}

bool TextPopup::eventFilter(QObject *watched, QEvent *event)
{
    // While the window is being destroyed its boxes still lose the focus and
    // answer queries, but the window's own members are gone; by then the
    // window reports a base class as its type.
    if (m_windowObject->metaObject() != m_windowType)
        return QObject::eventFilter(watched, event);
    QWidget *box = nullptr;
    if (watched == m_viewports[0])
        box = m_window.txtShowWrap;
    else if (watched == m_viewports[1])
        box = m_window.txtShowNoWrap;
    else if (targetIndexOf(watched) >= 0)
        box = static_cast<QWidget *>(watched);
    if (!box)
        return QObject::eventFilter(watched, event);
    return boxEvent(box, event);
}

bool TextPopup::boxEvent(QWidget *box, QEvent *event)
{
    const bool typeBox = box == m_window.txtType;
    switch (event->type()) {
    case QEvent::FocusIn:
        gotFocus(targetIndexOf(box));
        return false;
    case QEvent::FocusOut:
        lostFocus(box, static_cast<QFocusEvent *>(event));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The type box keeps the system's own menu.
        return !typeBox && mouseEvent(box, static_cast<QMouseEvent *>(event));
    case QEvent::ContextMenu: {
        if (typeBox)
            return false;
        // The box's built-in menu never opens; the program's popup has opened
        // on the right button's release, or opens now for the menu key.
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        if (menuEvent->reason() != QContextMenuEvent::Mouse) {
            m_window.state().popupTarget = targetIndexOf(box);
            setTxtPopUpMenu();
            const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            openPopup(box->mapToGlobal(caret.bottomLeft()));
        }
        event->accept();
        return true;
    }
    case QEvent::KeyPress:
        // Alt+C is Copy All in a record box (on the key's release); the
        // editor would otherwise type the letter.
        return isRecordBox(box) && isAltC(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        if (typeBox)
            return false;
        if (isRecordBox(box))
            recordBoxKeyUp(static_cast<QKeyEvent *>(event));
        else
            setTxtPopUpMenu();
        return false;
    default:
        return false;
    }
}

bool TextPopup::mouseEvent(QWidget *box, const QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        m_rightButtonBox = box;
        m_window.state().popupTarget = targetIndexOf(box);
        box->setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (m_rightButtonBox != box)
        return false;
    m_rightButtonBox = nullptr;
    setTxtPopUpMenu();
    openPopup(event->globalPosition().toPoint());
    return true;
}

void TextPopup::recordBoxKeyUp(const QKeyEvent *event)
{
    setTxtPopUpMenu();
    if (event->key() == Qt::Key_Slash && (event->modifiers() & Qt::ControlModifier)) {
        // The menu a left click on the "Search:" label opens.
        QLabel *label = m_window.lblRemarks[0];
        const QPointF centre = QRectF(label->rect()).center();
        QMouseEvent click(QEvent::MouseButtonRelease, centre, label->mapToGlobal(centre),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &click);
        return;
    }
    if (isAltC(event) && !m_window.txtTarget()->isEmpty())
        copyAllText();
}

} // namespace zettors
