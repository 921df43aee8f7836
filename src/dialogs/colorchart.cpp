/*
 * Draws a colour chart once into an image and turns mouse drags over it into colour signals. A
 * press only stores the button; moves and the release go through moveStep, which looks up the
 * pixel with colorAt and emits one of two signals. moveStep reports only while m_mouseDown is set.
 */
#include "dialogs/colorchart.h"

#include <QMouseEvent>
#include <QPainter>

namespace zettors
{

namespace
{

// Twelve hue bands and a grey one, 8 pixels high each; along a band the
// lightness rises from nearly black to nearly white.
QImage drawChart()
{
    constexpr int bands = 13;
    constexpr int bandHeight = ColorChart::ChartHeight / bands;
    QImage image(ColorChart::ChartWidth, ColorChart::ChartHeight, QImage::Format_RGB32);
    for (int band = 0; band < bands; ++band) {
        for (int x = 0; x < ColorChart::ChartWidth; ++x) {
            // 0.92 * x is computed first, so the division is in floating point: x = 0 gives 0.04,
            // x = 159 gives 0.96.
            const double lightness = 0.04 + 0.92 * x / (ColorChart::ChartWidth - 1);
            // Hues stop at 11/12, as a hue of 1 would repeat the red of band 0.
            const QColor color = band == bands - 1 ? QColor::fromHslF(0, 0, float(lightness))
                                                   : QColor::fromHslF(float(band) / (bands - 1),
                                                                      0.85f, float(lightness));
            for (int y = band * bandHeight; y < (band + 1) * bandHeight; ++y)
                image.setPixel(x, y, color.rgb());
        }
    }
    return image;
}

} // namespace

ColorChart::ColorChart(QWidget *parent) : QWidget(parent), m_image(drawChart())
{
    setObjectName(QStringLiteral("picColorPicker"));
    setAutoFillBackground(true);
    setMouseTracking(false);
}

QColor ColorChart::colorAt(int x, int y) const
{
    if (m_image.valid(x, y))
        return m_image.pixelColor(x, y);
    return palette().color(QPalette::Window);
}

void ColorChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void ColorChart::mousePressEvent(QMouseEvent *event)
{
    m_mouseDown = true;
    m_button = event->button();
    event->accept();
}

void ColorChart::mouseMoveEvent(QMouseEvent *event)
{
    // A move event's own button() is Qt::NoButton, hence the stored one.
    moveStep(m_button, event->position().toPoint());
    event->accept();
}

void ColorChart::mouseReleaseEvent(QMouseEvent *event)
{
    // The release position counts once more, then the drag ends.
    moveStep(event->button(), event->position().toPoint());
    m_mouseDown = false;
    m_button = Qt::NoButton;
    event->accept();
}

void ColorChart::moveStep(Qt::MouseButton button, const QPoint &at)
{
    if (!m_mouseDown)
        return;
    // The limits are the widget's: on a widget larger than the chart, the margin reports colorAt's
    // window colour.
    if (at.x() < 0 || at.y() < 0 || at.x() >= width() || at.y() >= height())
        return;
    const QColor color = colorAt(at.x(), at.y());
    if (button == Qt::LeftButton)
        emit foreColorPicked(color);
    else
        emit backColorPicked(color);
}

} // namespace zettors
