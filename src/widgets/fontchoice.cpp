#include "widgets/fontchoice.h"

#include "startup/filehelpers.h"
#include "startup/textcodec.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>

namespace zettors
{

bool fontExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    return QFontDatabase::families().contains(name, Qt::CaseSensitive);
}

QString defaultFontNameFrom(const QStringList &families, const QString &generalFamily)
{
    for (const char *name : {"Tahoma", "MS Sans Serif"}) {
        if (families.contains(QLatin1String(name), Qt::CaseSensitive))
            return QLatin1String(name);
    }
    return generalFamily;
}

QString defaultFontName()
{
    // The general font is often an alias; the list holds real families.
    const QFontInfo general(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return defaultFontNameFrom(QFontDatabase::families(), general.family());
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

QStringList fontList()
{
    QStringList list = fontListFrom(QFontDatabase::families());
    const QString fallback = defaultFontName();
    if (!fallback.isEmpty() && !list.contains(fallback, Qt::CaseInsensitive))
        list.insert(std::lower_bound(list.begin(), list.end(), fallback) - list.begin(), fallback);
    return list;
}

QString fontSizeText()
{
    return QStringLiteral("6,6.5,7.5,8,9,10,10.5,11,12,13,13.5,14,16,18,20,24,26,28,32,36,48,56,"
                          "64,72");
}

} // namespace zettors
