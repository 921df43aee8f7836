// The splitter drags and the clicks on the bare window background.

#include "ui/frmmain.h"

#include "widgets/mouseargs.h"
#include "widgets/recordtextbox.h"
#include "widgets/twips.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>

namespace zettors
{

namespace
{

// The pointer in twips relative to a widget, whatever widget the event
// reached: a dragged splitter may have been hidden under the pointer.
QPointF twipsIn(const QWidget *widget, const QMouseEvent *mouse)
{
    const QPointF local = widget->mapFromGlobal(mouse->globalPosition());
    return {local.x() * twipsPerPixelX(), local.y() * twipsPerPixelY()};
}

qint16 heldButtons(Qt::MouseButtons buttons)
{
    qint16 code = 0;
    if (buttons & Qt::LeftButton)
        code |= LeftButton;
    if (buttons & Qt::RightButton)
        code |= RightButton;
    if (buttons & Qt::MiddleButton)
        code |= MiddleButton;
    return code;
}

} // namespace

void frmMain::fraSplitter_MouseDown(int index, qint16 button, qint16, double x, double)
{
    if (index < 0 || index > 1 || button != LeftButton)
        return;
    m_dragAnchor[index] = x;
    startCapture(index);
}

void frmMain::fraSplitter_MouseMove(int index, qint16 button, qint16, double x, double)
{
    if (index < 0 || index > 1 || !(button & LeftButton))
        return;
    const int px = twipsPerPixelX();
    const double W = clientWidth();
    QWidget *split0 = fraSplitter[0];
    QWidget *split1 = fraSplitter[1];
    QWidget *splitter = fraSplitter[index];
    const double position = std::round(twLeft(splitter) + x - m_dragAnchor[index]);

    if (index == 0) {
        // Not left of the client area, and short of three quarters of the way
        // to the right splitter.
        if (twLeft(split0) + x >= 0 && position < 0.75 * twLeft(split1)) {
            setTwLeft(split0, position);
            const bool shown = twLeft(split0) > 0;
            lstHeads->setVisible(shown);
            split0->setVisible(shown);
            // Refused at or left of the edge: the list keeps its last width.
            setTwWidth(lstHeads, twLeft(split0) - 3 * px);
            setTwLeft(txtShowWrap, twLeft(split0) + twWidth(split0) + px);
            setTwWidth(txtShowWrap, twLeft(split1) - twLeft(txtShowWrap) - 2 * px);
            setTwLeft(txtShowNoWrap, twLeft(txtShowWrap));
            setTwTop(txtShowNoWrap, twTop(txtShowWrap));
            setTwWidth(txtShowNoWrap, twWidth(txtShowWrap));
            setTwHeight(txtShowNoWrap, twHeight(txtShowWrap));
        }
    } else if (!lstInLineSrch->isHidden() && twLeft(split0) + 25 * twWidth(split0) < position &&
               position <= W - 10 * twWidth(split1)) {
        setTwLeft(split1, position);
        setTwWidth(txtShowWrap, twLeft(split1) - twLeft(txtShowWrap) - px);
        setTwWidth(txtShowNoWrap, twLeft(split1) - twLeft(txtShowWrap) - px);
        setTwLeft(lstInLineSrch, twLeft(split1) + twWidth(split1) + px);
        setTwWidth(lstInLineSrch, W - (twLeft(split1) + twWidth(split1) + 2 * px));
    }
    placeBoxFrames();
}

void frmMain::fraSplitter_MouseUp(int index, qint16 button, qint16, double, double)
{
    if (index < 0 || index > 1 || button != LeftButton)
        return;
    if (index == 0)
        setHideListMark();
    endCapture();
}

void frmMain::Form_MouseDown(qint16 button, qint16, double x, double)
{
    const bool dataMenuEnabled =
        mnu_dbfPopUp->isEnabled() && mnu_dbfPopUp->menuAction()->isEnabled();
    if (x < ListToggleMargin) {
        if (button == LeftButton)
            toggleTitleList();
        else if (dataMenuEnabled)
            mnu_dbfPopUp->popup(QCursor::pos());
    } else if (button == RightButton && dataMenuEnabled) {
        mnu_dbfPopUp->popup(QCursor::pos());
    }
}

// A press on a splitter starts the drag; the moves and the release are taken
// by the capture below, wherever they land.
bool frmMain::splitterEvent(int index, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF at = twipsIn(fraSplitter[index], mouse);
    fraSplitter_MouseDown(index, buttonCode(mouse->button()), shiftCode(mouse->modifiers()), at.x(),
                          at.y());
    return true;
}

// While a splitter is dragged every pointer move and release in the program
// goes to it, as with a mouse capture, even after the drag has hidden it.
void frmMain::startCapture(int index)
{
    if (m_dragged < 0)
        qApp->installEventFilter(this);
    m_dragged = index;
}

void frmMain::endCapture()
{
    if (m_dragged >= 0)
        qApp->removeEventFilter(this);
    m_dragged = -1;
}

bool frmMain::captureEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // A mouse event from the window system reaches the window object first,
    // and is handled there: after the drag has hidden the splitter, the
    // release would reach no widget at all. The window still sees it, so Qt's
    // own bookkeeping of the pressed button stays right; the widget it is
    // then passed on to does not get it.
    if (watched->isWidgetType())
        return true;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const int index = m_dragged;
    const QPointF at = twipsIn(fraSplitter[index], mouse);
    const qint16 shift = shiftCode(mouse->modifiers());
    if (type == QEvent::MouseMove)
        fraSplitter_MouseMove(index, heldButtons(mouse->buttons()), shift, at.x(), at.y());
    else
        fraSplitter_MouseUp(index, buttonCode(mouse->button()), shift, at.x(), at.y());
    return false;
}

} // namespace zettors
