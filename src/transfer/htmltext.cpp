#include "transfer/htmltext.h"

#include "transfer/htmlentities.h"

#include <QHash>
#include <QSet>

namespace zettors
{

namespace
{

// Lower case, as htmlToText lowers a tag's name before the lookup. Cells and br are absent because
// they have handling of their own.
const QSet<QString> &blockElements()
{
    static const QSet<QString> names{
        "p",          "div",  "h1",      "h2",     "h3",       "h4",      "h5",      "h6",
        "ul",         "ol",   "li",      "dl",     "dt",       "dd",      "table",   "tr",
        "blockquote", "pre",  "address", "center", "hr",       "section", "article", "header",
        "footer",     "nav",  "aside",   "form",   "fieldset", "figure",  "main",    "caption",
        "body",       "html", "thead",   "tbody",  "tfoot"};
    return names;
}

// Everything from such a tag to the closing tag of the same name is dropped; if that never comes,
// the rest of the page is.
const QSet<QString> &hiddenElements()
{
    static const QSet<QString> names{"head",     "script",   "style", "title",
                                     "template", "noscript", "xml"};
    return names;
}

// Elements whose content is text up to their own end tag, whatever it holds
// ("if (a<b)" in a script opens no tag).
bool isRawText(const QString &name)
{
    return name == u"script" || name == u"style" || name == u"title";
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A "<" opens markup only before a letter, "/", "!" or "?"; anywhere else
// ("a < b", "x<$limit", "<%= name %>") a browser shows it as text.
bool opensMarkup(const QString &html, qsizetype i)
{
    if (i + 1 >= html.size())
        return false;
    const QChar next = html.at(i + 1);
    return isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?';
}

// The ">" that ends the tag opening at html[i]; a quoted attribute value may
// hold one of its own. -1 when the page ends inside the tag.
qsizetype tagEnd(const QString &html, qsizetype i)
{
    const qsizetype n = html.size();
    for (qsizetype k = i + 1; k < n; ++k) {
        const QChar c = html.at(k);
        if (c == u'>')
            return k;
        if (c != u'=')
            continue;
        qsizetype value = k + 1;
        while (value < n && html.at(value).isSpace())
            ++value;
        if (value < n && (html.at(value) == u'"' || html.at(value) == u'\'')) {
            const qsizetype close = html.indexOf(html.at(value), value + 1);
            if (close < 0)
                return -1;
            k = close;
        }
    }
    return -1;
}

// Where the end tag "</name" of a raw-text element starts, at or after
// `from`; -1 when there is none.
qsizetype rawTextEnd(const QString &html, const QString &name, qsizetype from)
{
    const QString closing = QStringLiteral("</") + name;
    for (qsizetype at = html.indexOf(closing, from, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(closing, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + closing.size();
        if (after >= html.size() || html.at(after).isSpace() || html.at(after) == u'/' ||
            html.at(after) == u'>')
            return at;
    }
    return -1;
}

bool isAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The value of an ASCII digit in the base (10 or 16); -1 when it is none.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    // The base check rejects letters in decimal numbers: "a" has value 10, which is not below 10.
    return value < base ? value : -1;
}

// What a numeric reference stands for, as a browser reads it: NUL, surrogates
// and values past U+10FFFF are U+FFFD; 128 to 159 are taken as the
// windows-1252 characters that pages mean by them.
QString numericCharacter(char32_t code)
{
    static const char16_t windows1252[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    else if (code >= 0x80 && code <= 0x9F)
        code = windows1252[code - 0x80];
    return QString::fromUcs4(&code, 1);
}

// Decodes the reference starting at html[i] == '&' and leaves i on its last
// character; a lone "&" (no reference follows) stays as it is.
QString characterReference(const QString &html, qsizetype &i)
{
    const qsizetype n = html.size();
    qsizetype k = i + 1;
    if (k < n && html.at(k) == u'#') {
        ++k;
        const bool hex = k < n && (html.at(k) == u'x' || html.at(k) == u'X');
        if (hex)
            ++k;
        const qsizetype digitsStart = k;
        char32_t code = 0;
        bool tooLarge = false;
        const int base = hex ? 16 : 10;
        for (int digit; k < n && (digit = digitValue(html.at(k), base)) >= 0; ++k) {
            // Accumulation stops past the limit so that a long number cannot wrap around to a
            // valid code. The remaining digits are still consumed and do not show up as text.
            if (!tooLarge) {
                code = code * char32_t(base) + char32_t(digit);
                tooLarge = code > 0x10FFFF;
            }
        }
        // "&#" or "&#x" without digits: i has not moved, so the caller goes on with the "#" as
        // ordinary text.
        if (k == digitsStart)
            return QStringLiteral("&");
        if (k < n && html.at(k) == u';')
            ++k;
        i = k - 1;
        return numericCharacter(tooLarge ? 0x110000 : code);
    }
    qsizetype end = k;
    // The run may grow to 32 characters, one more than the longest name, so a 31-character name
    // still reaches its ";".
    while (end < n && end - k <= kLongestEntityName && isAsciiAlnum(html.at(end)))
        ++end;
    QString decoded;
    if (end < n && html.at(end) == u';' && htmlNamedEntity(html.mid(k, end - k), false, decoded)) {
        i = end;
        return decoded;
    }
    // Without a ";": the longest of the older names that starts the run.
    for (qsizetype length = qMin<qsizetype>(end - k, 8); length >= 2; --length) {
        if (htmlNamedEntity(html.mid(k, length), true, decoded)) {
            i = k + length - 1;
            return decoded;
        }
    }
    return QStringLiteral("&");
}

// Collects the output. A space is only noted when it is read and written once a visible character
// follows, so lines neither start nor end with collapsed white space.
class TextBuilder
{
public:
    void text(const QString &chunk, bool preformatted)
    {
        for (QChar c : chunk) {
            // Done before the white space test, so outside pre a row of no-break spaces collapses
            // too.
            if (c == QChar(0xA0))
                c = u' ';
            if (preformatted) {
                // Dropped so that CR LF gives one line break, not two.
                if (c == u'\r')
                    continue;
                if (c == u'\n') {
                    lineBreak();
                    continue;
                }
                flushSpace();
                m_out += c;
                m_atLineStart = false;
                continue;
            }
            // The ideographic space U+3000 counts as white space for Qt but is kept as a
            // character.
            if (c.isSpace() && c != QChar(0x3000)) {
                m_space = m_space || !m_atLineStart;
            } else {
                flushSpace();
                m_out += c;
                m_atLineStart = false;
            }
        }
    }
    void lineBreak()
    {
        m_out += u'\n';
        m_atLineStart = true;
        m_space = false;
    }
    // A block starts or ends: begin a new line unless one was just begun.
    void block()
    {
        if (!m_atLineStart)
            lineBreak();
    }
    void cell()
    {
        m_space = false;
        // The TAB goes before a cell, not after it, so a row's first cell gets none: cells a,
        // empty and c give "a", two TABs, "c".
        if (!m_atLineStart)
            m_out += u'\t';
    }
    QString result() const { return m_out; }

private:
    void flushSpace()
    {
        if (m_space)
            m_out += u' ';
        m_space = false;
    }
    QString m_out;
    bool m_atLineStart = true;
    bool m_space = false;
};

} // namespace

QString htmlToText(const QString &html)
{
    TextBuilder out;
    QString hiddenUntil; // the closing tag that ends a hidden element
    int preDepth = 0;
    QString pending;
    auto flushText = [&] {
        if (!pending.isEmpty() && hiddenUntil.isEmpty())
            out.text(pending, preDepth > 0);
        pending.clear();
    };
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c == u'&') {
            if (hiddenUntil.isEmpty())
                pending += characterReference(html, i);
            continue;
        }
        if (c != u'<' || !opensMarkup(html, i)) {
            if (hiddenUntil.isEmpty())
                pending += c;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? html.size() : end + 2;
            continue;
        }
        // A declaration ("<!DOCTYPE", "<![CDATA[") or "<?" ends at the first
        // ">": it has no attributes whose quotes could hold one.
        const QChar next = html.at(i + 1);
        const qsizetype end =
            next == u'!' || next == u'?' ? html.indexOf(u'>', i) : tagEnd(html, i);
        if (end < 0)
            break;
        QString tag = html.mid(i + 1, end - i - 1).trimmed();
        i = end;
        if (tag.startsWith(u'!') || tag.startsWith(u'?'))
            continue;
        const bool closing = tag.startsWith(u'/');
        if (closing)
            tag.remove(0, 1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !tag.at(nameEnd).isSpace() && tag.at(nameEnd) != u'/')
            ++nameEnd;
        QString name = tag.left(nameEnd).toLower();
        if (const qsizetype colon = name.indexOf(u':'); colon >= 0)
            name = name.mid(colon + 1); // o:p and other office namespaces
        if (!hiddenUntil.isEmpty()) {
            if (closing && name == hiddenUntil)
                hiddenUntil.clear();
            continue;
        }
        flushText();
        if (!closing && hiddenElements().contains(name) && !tag.endsWith(u'/')) {
            if (isRawText(name)) {
                // Its content is never markup: skip to its end tag.
                const qsizetype closeAt = rawTextEnd(html, name, i + 1);
                const qsizetype closeEnd = closeAt < 0 ? -1 : tagEnd(html, closeAt);
                if (closeEnd < 0)
                    break;
                i = closeEnd;
                continue;
            }
            hiddenUntil = name;
            continue;
        }
        if (name == u"br") {
            out.lineBreak();
        } else if (name == u"td" || name == u"th") {
            if (!closing)
                out.cell();
        } else if (name == u"pre") {
            out.block();
            preDepth = closing ? qMax(0, preDepth - 1) : preDepth + 1;
        } else if (blockElements().contains(name)) {
            out.block();
        }
    }
    flushText();
    return out.result();
}

} // namespace zettors
