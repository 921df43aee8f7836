#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace zettors
{

// Small services the windows ask of the display.

// Makes the program's pictures (icons, banner) available under ":/".
void loadResources();

// Colour values are red + 256 green + 65536 blue.
QColor colorFromValue(qint64 value);
qint64 colorValue(const QColor &color);

// Background and text colour of a text box or list (its Base and Text roles).
void setBoxColors(QWidget *box, const QColor &back, const QColor &fore);
QColor boxBackColor(const QWidget *box);
QColor boxForeColor(const QWidget *box);

// Puts the window into the always-on-top band or takes it out, keeping its
// position and size; a shown window stays shown, an active one active, with
// the keyboard focus where it was.
void setTopMost(QWidget *window, bool on);

// Inner left and right margins, in pixels, of every text box on the form.
void setTextMargins(QWidget *form, int left, int right);

// When the interface or the system is Chinese, every label of the form draws
// its Han characters from a simplified-Chinese font (the first installed one),
// so that they never come out in another script's glyph forms.
void setLabelCharset(QWidget *form);
// The font family setLabelCharset adds; empty when none is installed.
QString simplifiedChineseFont();

// Sets the window's icon from the icon resource "VORN" or "TABLE"; with
// alsoTopOwner also the icon of the window that owns it at the top. A name
// without a resource leaves the icons as they were and returns false.
bool setIcon(QWidget *window, const QString &name, bool alsoTopOwner);

// Draws a one-pixel frame around the widget from now on. All framed widgets
// share one colour: the one given last, which every frame then shows.
void setBorderColor(QWidget *widget, const QColor &color);
QColor borderColor();

// Copies the program icon into the user's icon theme folder
// ($XDG_DATA_HOME/icons/hicolor/.../apps/zettors.*), so that desktop entries
// can name it "zettors". Returns false when it could not be written.
bool installProgramIcon();
QString programIconThemeName(); // "zettors"

} // namespace zettors
