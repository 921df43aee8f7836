/*
 * Builds a status pane from two stacked labels and turns the raw mouse events of the text label
 * into signals. Colours, font and text are not stored in the pane: the accessors read and write
 * the text label itself, and only the alignment code has a member of its own. The pane filters the
 * events of both labels, and two flags carry the state from a press to its release, so that Click,
 * DblClick and MouseUp come out in a fixed order.
 */
#include "widgets/ucstatus.h"

#include "widgets/mouseargs.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QMouseEvent>

namespace zettors
{

ucStatus::ucStatus(QWidget *parent) : QWidget(parent)
{
    lblBorder = new QLabel(this);
    lblBorder->setObjectName(QStringLiteral("lblBorder"));
    lblBorder->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblBorder->setLineWidth(1);
    lblBorder->installEventFilter(this);

    // Created after the border, so it is stacked above it and receives the mouse events over the
    // text area.
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    // Without this the label would not fill its background, and the Window colour set by
    // setBackColor would not show.
    lblCaption->setAutoFillBackground(true);
    lblCaption->setTextFormat(Qt::PlainText);
    lblCaption->installEventFilter(this);

    const QPalette system = palette();
    setBackColor(system.color(QPalette::Button));
    setForeColor(system.color(QPalette::ButtonText));
    setAlignment(AlignLeft);
    setCaption(QStringLiteral("Caption"));
}

QColor ucStatus::BackColor() const
{
    return lblCaption->palette().color(QPalette::Window);
}

void ucStatus::setBackColor(const QColor &color)
{
    QPalette p = lblCaption->palette();
    p.setColor(QPalette::Window, color);
    lblCaption->setPalette(p);
}

QColor ucStatus::ForeColor() const
{
    return lblCaption->palette().color(QPalette::WindowText);
}

void ucStatus::setForeColor(const QColor &color)
{
    QPalette p = lblCaption->palette();
    p.setColor(QPalette::WindowText, color);
    lblCaption->setPalette(p);
}

QFont ucStatus::Font() const
{
    return lblCaption->font();
}

void ucStatus::setCaptionFont(const QFont &font)
{
    lblCaption->setFont(font);
}

QString ucStatus::Caption() const
{
    return lblCaption->text();
}

void ucStatus::setCaption(const QString &caption)
{
    lblCaption->setText(caption);
    lblCaption->setToolTip(caption);
}

// An unknown code is shown left-aligned, but Alignment() still returns the code as given.
void ucStatus::setAlignment(qint16 alignment)
{
    m_alignment = alignment;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == AlignRight)
        horizontal = Qt::AlignRight;
    else if (alignment == AlignCenter)
        horizontal = Qt::AlignHCenter;
    lblCaption->setAlignment(horizontal | Qt::AlignVCenter);
}

void ucStatus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    lblBorder->setGeometry(rect());
    // One pixel inside the border; a pane lower or narrower than two pixels
    // leaves the text label empty rather than giving it a negative size.
    lblCaption->setGeometry(1, 1, qMax(0, width() - 2), qMax(0, height() - 2));
}

bool ucStatus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblBorder) {
        // The border raises nothing, and its presses stop here so that the
        // window behind the pane does not take them for its own.
        const QEvent::Type type = event->type();
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
               type == QEvent::MouseButtonRelease;
    }
    if (watched != lblCaption)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressedOnCaption = true;
        return true;
    }
    // Qt sends a double click as press, release, double click, release. The first release emits
    // Click, this event emits DblClick, and the last release emits only MouseUp, because the flag
    // set here suppresses a second Click.
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_doubleClicked = true;
            m_pressedOnCaption = false;
            emit DblClick();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF at = mouse->position();
        // MouseUp is emitted for every button and before Click, even when the pointer has left the
        // text. At 15 twips per pixel, a release 10 pixels from the left edge reports x as 150.
        emit MouseUp(buttonCode(mouse->button()), shiftCode(mouse->modifiers()),
                     static_cast<float>(at.x() * twipsPerPixelX()),
                     static_cast<float>(at.y() * twipsPerPixelY()));
        // A click needs the press and the release of the left button over the text;
        // the release that ends a double click is no second click.
        const bool click = mouse->button() == Qt::LeftButton && m_pressedOnCaption &&
                           !m_doubleClicked && lblCaption->rect().contains(at.toPoint());
        // The flags are reset before Click is emitted, so a slot that leads to further mouse
        // events finds the pane ready for a new press. Releases of other buttons leave a pending
        // left press alone.
        if (mouse->button() == Qt::LeftButton) {
            m_pressedOnCaption = false;
            m_doubleClicked = false;
        }
        if (click)
            emit Click();
        return true;
    }
    default:
        // Everything else, such as painting and tooltips, goes on to the label.
        return false;
    }
}

} // namespace zettors
