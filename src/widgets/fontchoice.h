#pragma once

#include <QString>
#include <QStringList>

namespace zettors
{

// The fonts and sizes the record text can be shown in.

// True when an installed font family has exactly this name (case matters).
bool fontExists(const QString &name);

// "Tahoma" when installed, else "MS Sans Serif" when installed, else the
// system's general font (the family it resolves to, not an alias such as
// "Sans Serif").
QString defaultFontName();
// The same choice among the given installed families, with generalFamily as
// the last resort.
QString defaultFontNameFrom(const QStringList &families, const QString &generalFamily);

// The comma-separated list of fonts offered whenever they are installed.
QString preferredFonts();
// Fragments that mark a Chinese font's name.
QString chineseFontFragments();
// True when a font of this name belongs in the font list: it is one of the
// preferred fonts, or a name that starts with a double-byte character of
// the ANSI code page and holds one of the Chinese fragments.
bool qualifiesForFontList(const QString &name);
// The qualifying names among the given families, in the given order.
QStringList fontListFrom(const QStringList &families);
// The font list: the qualifying installed families, sorted, and always the
// default font among them, so that a reset can choose it.
QStringList fontList();

// "6,6.5,...,72": the 24 sizes of the size list.
QString fontSizeText();
inline constexpr int DefaultSizeIndex = 3; // the entry "8"

} // namespace zettors
