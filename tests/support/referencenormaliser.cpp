/*
 * Rewrites text by plain repeated replacement, as a yardstick for a faster normaliser. One path
 * tidies line breaks, spaces and kana; the other splits the text into characters, asks a supplied
 * code function about each and blanks out control codes and unencodable characters. Nothing is
 * shared between calls, and the order of the replacements decides the result.
 */
#include "support/referencenormaliser.h"

#include <QStringList>

namespace zettors::test
{

namespace
{

// One pass can leave new matches, so it repeats: five spaces become three, then one. `to` must not
// contain `from`, or the loop would never end.
void replaceUntilGone(QString &text, const QString &from, const QString &to)
{
    while (text.contains(from))
        text.replace(from, to);
}

} // namespace

QString crBeforeLoneLf(QString text)
{
    // Runs backwards so that an insertion moves only characters already visited: "a\n\nb" becomes
    // "a\r\n\r\nb".
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            text.insert(i, u'\r');
    }
    return text;
}

QString referenceTrimText(QString t)
{
    const QString crlf("\r\n");
    const QString ideographic(QChar(0x3000));
    // Matches in any case but writes capitals: "/zqb, " becomes "/ZQB," and a break, which the
    // rules below then treat like any other.
    t.replace("/ZQB@ZQB, ", "/ZQB@ZQB,\r\n", Qt::CaseInsensitive);
    t.replace("/ZQB, ", "/ZQB,\r\n", Qt::CaseInsensitive);
    t.replace("/ZQBNE@ZQBNE, ", "/ZQBNE@ZQBNE,\r\n", Qt::CaseInsensitive);
    t.replace("/ZQBNE, ", "/ZQBNE,\r\n", Qt::CaseInsensitive);
    // An LF that follows no CR is a line break as CR LF is.
    t = crBeforeLoneLf(t);
    // These three match only before a CR, hence the step above. Each has one turn: "a\t \r" loses
    // both blanks, "a \t\r" keeps its space.
    replaceUntilGone(t, " \r", "\r");
    replaceUntilGone(t, ideographic + "\r", "\r");
    replaceUntilGone(t, "\t\r", "\r");
    // Repeating turns CR CR LF into one break; a CR still left after this becomes a break of its
    // own.
    replaceUntilGone(t, crlf, "\n");
    t.replace('\r', '\n');
    replaceUntilGone(t, "\n ", "\n");
    replaceUntilGone(t, "\n" + ideographic, "\n");
    t.replace("\n", crlf);
    replaceUntilGone(t, crlf.repeated(3), crlf.repeated(2));
    while (t.startsWith(crlf))
        t.remove(0, 2);
    while (t.endsWith(crlf))
        t.chop(2);
    replaceUntilGone(t, "   ", " ");
    const QString voiced =
        QString::fromUtf16(u"ゴガギグゲザジズヅデドポベプビパヴボペブピバヂダゾゼ");
    // Comes last, so the gaps are not tidied again: one space before a removed kana and two after
    // it stay three.
    for (const QChar kana : voiced)
        t.remove(kana);
    return t;
}

QString referenceCleanCtrlChars(const QString &text, CharCodeFunction codeOf)
{
    QStringList chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        chars << text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
    }
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // A copy, because the inner loop overwrites this entry too.
        const QString ch = chars.at(i);
        const int code = codeOf(ch, 0);
        const bool control = (code >= 0 && code <= 8) || code == 11 || code == 12 ||
                             (code >= 14 && code <= 31) || (code >= 129 && code <= 255);
        if (!control && code != 63)
            continue;
        // Keeps the length: an unencodable surrogate pair becomes two question marks.
        const QString replacement(ch.size(), control ? QChar(' ') : QChar('?'));
        for (QString &other : chars)
            if (other == ch)
                other = replacement;
    }
    return chars.join(QString());
}

int madeUpCharCode(const QString &text, qsizetype pos)
{
    const char16_t c = text.at(pos).unicode();
    if (QChar::isSurrogate(c)) {
        const qsizetype high = QChar::isHighSurrogate(c) ? pos : pos - 1;
        if (high < 0 || high + 1 >= text.size() || !text.at(high).isHighSurrogate() ||
            !text.at(high + 1).isLowSurrogate())
            return 63;
        const char32_t point = QChar::surrogateToUcs4(text.at(high), text.at(high + 1));
        return point == 0x1F4A9 ? 63 : -20000;
    }
    if (c < 0x80)
        return c;
    switch (c) {
    case 0x20AC:
        return 128;
    case 0x0081:
        return 129;
    case 0x00E9:
        return 0xE9;
    case 0x00FF:
        return 255;
    default:
        break;
    }
    // Negative, so outside the control ranges: U+4E2D gives -24000 + 45 = -23955.
    if (c >= 0x4E00 && c <= 0x9FFF)
        return -24000 + (c & 0xFF);
    return 63;
}

} // namespace zettors::test
