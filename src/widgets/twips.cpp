/*
 * Converts between twips and whole pixels, and lets a widget be placed and measured in twips
 * although Qt stores only pixels. Each setter rounds to pixels, moves or resizes the widget, then
 * stores the unrounded twips in a dynamic property on that same widget. The getters go through
 * remembered(), which returns the stored value only while it still rounds to the widget's present
 * pixels. The scale is read from the primary screen on every call and is not cached, so a changed
 * dpi takes effect at the next conversion.
 */
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace zettors
{

namespace
{

constexpr double TwipsPerInch = 1440.0;
constexpr int LargestPixels = 32767;

// The twips last set on a widget, kept beside its pixel geometry.
constexpr const char *LeftKey = "zettorsTwipsLeft";
constexpr const char *TopKey = "zettorsTwipsTop";
constexpr const char *WidthKey = "zettorsTwipsWidth";
constexpr const char *HeightKey = "zettorsTwipsHeight";

// The quotient is cut, not rounded: 110 dpi gives 13.09 and so 13. The floor of 1 keeps the
// divisions in the pixel conversions valid above 1440 dpi.
qint16 perPixel(double dpi)
{
    if (dpi <= 0)
        dpi = 96.0;
    const int value = static_cast<int>(TwipsPerInch / dpi);
    return static_cast<qint16>(value < 1 ? 1 : value);
}

bool acceptableSize(int pixels)
{
    return pixels >= 0 && pixels <= LargestPixels;
}

// The remembered twips when they still describe the pixel value.
double remembered(const QWidget *widget, const char *key, int pixels, bool horizontal)
{
    const QVariant value = widget->property(key);
    // A property that was never set reads as an invalid variant, which leads to the pixel
    // conversion below. At 15 twips per pixel a stored 50 rounds to 3, so it is returned while the
    // widget measures 3 pixels; at 5 pixels the answer is 75.
    if (value.isValid()) {
        const double twips = value.toDouble();
        const int expected = horizontal ? pixelsFromTwipsX(twips) : pixelsFromTwipsY(twips);
        if (expected == pixels)
            return twips;
    }
    return horizontal ? twipsFromPixelsX(pixels) : twipsFromPixelsY(pixels);
}

} // namespace

qint16 twipsPerPixelX()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return perPixel(s ? s->logicalDotsPerInchX() : 96.0);
}

qint16 twipsPerPixelY()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return perPixel(s ? s->logicalDotsPerInchY() : 96.0);
}

int pixelsFromTwipsX(double twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixelX()));
}

int pixelsFromTwipsY(double twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixelY()));
}

int twipsFromPixelsX(int pixels)
{
    return pixels * twipsPerPixelX();
}

int twipsFromPixelsY(int pixels)
{
    return pixels * twipsPerPixelY();
}

double twLeft(const QWidget *widget)
{
    return remembered(widget, LeftKey, widget->x(), true);
}

double twTop(const QWidget *widget)
{
    return remembered(widget, TopKey, widget->y(), false);
}

double twWidth(const QWidget *widget)
{
    return remembered(widget, WidthKey, widget->width(), true);
}

double twHeight(const QWidget *widget)
{
    return remembered(widget, HeightKey, widget->height(), false);
}

bool setTwLeft(QWidget *widget, double left)
{
    widget->move(pixelsFromTwipsX(left), widget->y());
    widget->setProperty(LeftKey, left);
    return true;
}

bool setTwTop(QWidget *widget, double top)
{
    widget->move(widget->x(), pixelsFromTwipsY(top));
    widget->setProperty(TopKey, top);
    return true;
}

bool setTwWidth(QWidget *widget, double width)
{
    const int pixels = pixelsFromTwipsX(width);
    // The sign is tested on the twips as well, because -5 twips would round to 0 pixels and pass
    // the pixel check.
    if (width < 0 || !acceptableSize(pixels))
        return false;
    widget->resize(pixels, widget->height());
    widget->setProperty(WidthKey, width);
    return true;
}

bool setTwHeight(QWidget *widget, double height)
{
    const int pixels = pixelsFromTwipsY(height);
    if (height < 0 || !acceptableSize(pixels))
        return false;
    widget->resize(widget->width(), pixels);
    widget->setProperty(HeightKey, height);
    return true;
}

bool setTwGeometry(QWidget *widget, double left, double top, double width, double height)
{
    const int w = pixelsFromTwipsX(width);
    const int h = pixelsFromTwipsY(height);
    if (width < 0 || height < 0 || !acceptableSize(w) || !acceptableSize(h))
        return false;
    // Both sizes have been checked by now, so a refusal changes neither the geometry nor the
    // stored twips. Left and top have no range check and may be negative.
    widget->setGeometry(pixelsFromTwipsX(left), pixelsFromTwipsY(top), w, h);
    widget->setProperty(LeftKey, left);
    widget->setProperty(TopKey, top);
    widget->setProperty(WidthKey, width);
    widget->setProperty(HeightKey, height);
    return true;
}

} // namespace zettors
