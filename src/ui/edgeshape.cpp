/*
 * Paints a one-pixel rounded outline with nothing inside it, and repaints when the colour changes.
 */
#include "ui/edgeshape.h"

#include <QPainter>

namespace zettors
{

namespace
{
constexpr qreal CornerRadius = 4.0;
}

EdgeShape::EdgeShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a system background, whatever lies behind shows through inside the outline.
    setAttribute(Qt::WA_NoSystemBackground);
    m_borderColor = palette().color(QPalette::Dark);
}

void EdgeShape::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void EdgeShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(m_borderColor, 1));
    painter.setBrush(Qt::NoBrush);
    // One pixel narrower and lower, or the right and bottom lines would fall outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, -1, -1), CornerRadius, CornerRadius);
}

} // namespace zettors
