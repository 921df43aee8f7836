#pragma once

#include <QtGlobal>

class QWidget;

namespace zettors
{

// The window's scale unit is the twip (1/1440 inch). Gaps are whole pixels,
// so every layout rule needs the screen's twips per pixel, taken from its
// logical dots per inch and kept as a 16-bit integer (15 at 96 dpi).
qint16 twipsPerPixelX();
qint16 twipsPerPixelY();

// Twips to pixels round to the nearest pixel; pixels to twips are exact.
int pixelsFromTwipsX(double twips);
int pixelsFromTwipsY(double twips);
int twipsFromPixelsX(int pixels);
int twipsFromPixelsY(int pixels);

// A widget's geometry in twips, relative to its parent. A value set here is
// read back as set (a splitter 48 twips wide stays 48 wide although it covers
// 3 pixels), as long as the widget was not moved or resized in pixels since;
// otherwise the pixel geometry is read in twips. The setters refuse a
// negative or absurdly large width or height and leave the widget as it was
// (returning false), as a control refuses a placement it cannot take.
double twLeft(const QWidget *widget);
double twTop(const QWidget *widget);
double twWidth(const QWidget *widget);
double twHeight(const QWidget *widget);
bool setTwLeft(QWidget *widget, double left);
bool setTwTop(QWidget *widget, double top);
bool setTwWidth(QWidget *widget, double width);
bool setTwHeight(QWidget *widget, double height);
// Left, top, width and height at once; refused as a whole when the size is.
bool setTwGeometry(QWidget *widget, double left, double top, double width, double height);

} // namespace zettors
