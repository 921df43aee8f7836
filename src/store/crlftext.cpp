/*
 * Converts text and positions between the two line break models in single passes over the
 * characters, and cuts long texts into slices. The functions share no state; the position
 * functions count over the box text, where a break is one character, without building the CR LF
 * text.
 */
#include "store/crlftext.h"

#include <algorithm>

namespace zettors
{

QString toBoxText(const QString &crlfText)
{
    const qsizetype n = crlfText.size();
    // The output is never longer than the input: "a\r\nb\rc" has 6 characters and becomes the 5 of
    // "a\nb\nc".
    QString out(n, Qt::Uninitialized);
    const QChar *in = crlfText.constData();
    QChar *to = out.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c == u'\r') {
            to[length++] = u'\n';
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
        } else {
            to[length++] = c;
        }
    }
    out.truncate(length);
    return out;
}

QString toCrlfText(const QString &boxText, QChar lineBreak)
{
    const qsizetype n = boxText.size();
    QString out(n + boxText.count(lineBreak), Qt::Uninitialized);
    const QChar *in = boxText.constData();
    QChar *to = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == lineBreak) {
            *to++ = u'\r';
            *to++ = u'\n';
        } else {
            *to++ = in[i];
        }
    }
    return out;
}

qsizetype sliceEnd(const QString &text, qsizetype from, qsizetype most)
{
    const qsizetype n = text.size();
    // Below 2 a pair would not fit, and stepping back from its middle could yield an empty slice.
    if (most < 2 || n - from <= most)
        return n;
    // More text follows here, so reading the character at end is within bounds.
    qsizetype end = from + most;
    // Searched within the slice only: a text without breaks stays linear.
    const qsizetype lastBreak = QStringView(text).sliced(from, most).lastIndexOf(u'\n');
    if (lastBreak >= 0)
        return from + lastBreak + 1;
    // Neither a surrogate pair nor a CR LF pair is split.
    if ((text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()) ||
        (text.at(end - 1) == u'\r' && text.at(end) == u'\n'))
        --end;
    return end;
}

// For "a\nb", positions 1 and 2 both give 1, and 3, just after the LF, gives 2.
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
    const int end = std::clamp(boxPosition, 0, n);
    int breaks = 0;
    for (int i = 0; i < end; ++i) {
        if (boxText.at(i) == u'\n')
            ++breaks;
    }
    return end + breaks;
}

} // namespace zettors
