#include "ui/fontchoice.h"

#include "startup/filehelpers.h"
#include "transfer/textcodec.h"

#include <QFontDatabase>

namespace zettors
{

bool fontExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    return QFontDatabase::families().contains(name, Qt::CaseSensitive);
}

QString defaultFontName()
{
    for (const char *name : {"Tahoma", "MS Sans Serif"}) {
        if (fontExists(QLatin1String(name)))
            return QLatin1String(name);
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString preferredFonts()
{
    // The familiar desktop fonts first, then the families a Linux desktop
    // brings, so that the list is never empty there. Linux names its Chinese
    // fonts in Latin letters, which the fragment rule cannot see, so the
    // common ones are named here.
    return QStringLiteral(
        "Tahoma,Candara,Courier New,Courier,Calibri,Consolas,Times New Roman,Verdana,"
        "Century Gothic,Corbel,Arial,Arial Narrow,Segoe UI,Cambria,LiHei Pro,"
        "DejaVu Sans,DejaVu Sans Mono,DejaVu Serif,Liberation Sans,Liberation Serif,"
        "Liberation Mono,Noto Sans,Noto Serif,Noto Sans Mono,Noto Sans CJK SC,"
        "Noto Serif CJK SC,Cantarell,Ubuntu,Ubuntu Mono,WenQuanYi Micro Hei,WenQuanYi Zen Hei");
}

QString chineseFontFragments()
{
    return QString::fromUtf8("楷,隶,行,圆,黑,碑,魏,宋,仿,简,繁");
}

bool qualifiesForFontList(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (isInList(preferredFonts(), name, true))
        return true;
    return ansiCharCodeAt(name, 0) < 0 && isInList(chineseFontFragments(), name, false);
}

QStringList fontListFrom(const QStringList &families)
{
    QStringList list;
    for (const QString &family : families) {
        if (qualifiesForFontList(family))
            list << family;
    }
    return list;
}

QString fontSizeText()
{
    return QStringLiteral("6,6.5,7.5,8,9,10,10.5,11,12,13,13.5,14,16,18,20,24,26,28,32,36,48,56,"
                          "64,72");
}

} // namespace zettors
