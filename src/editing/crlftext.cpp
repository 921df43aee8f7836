#include "editing/crlftext.h"

#include <algorithm>

namespace zettors
{

QString toBoxText(const QString &crlfText)
{
    QString out;
    out.reserve(crlfText.size());
    const qsizetype n = crlfText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = crlfText.at(i);
        if (c == u'\r') {
            out.append(u'\n');
            if (i + 1 < n && crlfText.at(i + 1) == u'\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString toCrlfText(const QString &boxText)
{
    QString out;
    out.reserve(boxText.size() + boxText.count(u'\n'));
    for (const QChar c : boxText) {
        if (c == u'\n')
            out.append(QLatin1String("\r\n"));
        else
            out.append(c);
    }
    return out;
}

// For "a\nb", position 3 gives 2, just after the break, while position 2 lies inside the break and
// gives 1.
int boxPosition(const QString &boxText, int crlfPosition)
{
    if (crlfPosition <= 0)
        return 0;
    int counted = 0; // CR LF characters passed so far
    const int n = static_cast<int>(boxText.size());
    for (int i = 0; i < n; ++i) {
        const int width = boxText.at(i) == u'\n' ? 2 : 1;
        if (counted + width > crlfPosition)
            return i; // inside this character: before it
        counted += width;
        if (counted == crlfPosition)
            return i + 1;
    }
    return n;
}

int crlfPosition(const QString &boxText, int boxPosition)
{
    const int n = static_cast<int>(boxText.size());
    // Clamping first keeps the loop inside the text. In "a\nb", box position 2 has one break
    // before it and becomes 3.
    const int end = std::clamp(boxPosition, 0, n);
    int breaks = 0;
    for (int i = 0; i < end; ++i) {
        if (boxText.at(i) == u'\n')
            ++breaks;
    }
    return end + breaks;
}

} // namespace zettors
