#include "transfer/htmltext.h"

#include <QHash>
#include <QSet>

namespace zettors
{

namespace
{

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

const QSet<QString> &hiddenElements()
{
    static const QSet<QString> names{"head",     "script",   "style", "title",
                                     "template", "noscript", "xml"};
    return names;
}

QString namedEntity(const QString &name)
{
    static const QHash<QString, char16_t> entities{
        {"amp", u'&'},        {"lt", u'<'},          {"gt", u'>'},         {"quot", u'"'},
        {"apos", u'\''},      {"nbsp", u' '},        {"copy", u'\u00A9'},  {"reg", u'\u00AE'},
        {"trade", u'\u2122'}, {"hellip", u'\u2026'}, {"mdash", u'\u2014'}, {"ndash", u'\u2013'},
        {"lsquo", u'\u2018'}, {"rsquo", u'\u2019'},  {"ldquo", u'\u201C'}, {"rdquo", u'\u201D'},
        {"bull", u'\u2022'},  {"middot", u'\u00B7'}, {"euro", u'\u20AC'},  {"deg", u'\u00B0'},
        {"times", u'\u00D7'}, {"divide", u'\u00F7'}, {"laquo", u'\u00AB'}, {"raquo", u'\u00BB'},
        {"shy", u'\u00AD'},   {"ensp", u' '},        {"emsp", u' '},       {"thinsp", u' '},
        {"yen", u'\u00A5'},   {"pound", u'\u00A3'},  {"cent", u'\u00A2'},  {"sect", u'\u00A7'},
        {"para", u'\u00B6'},  {"plusmn", u'\u00B1'}};
    const auto it = entities.constFind(name);
    return it == entities.cend() ? QString() : QString(QChar(*it));
}

// Decodes the reference starting at html[i] == '&'; advances i past it.
QString characterReference(const QString &html, qsizetype &i)
{
    const qsizetype semicolon = html.indexOf(u';', i);
    if (semicolon < 0 || semicolon - i > 12)
        return QStringLiteral("&");
    const QString body = html.mid(i + 1, semicolon - i - 1);
    QString decoded;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint code = body.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                              ? body.mid(2).toUInt(&ok, 16)
                              : body.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
            decoded = code == 0xA0
                          ? QStringLiteral(" ")
                          : QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    } else {
        decoded = namedEntity(body);
    }
    if (decoded.isEmpty())
        return QStringLiteral("&");
    i = semicolon;
    return decoded;
}

class TextBuilder
{
public:
    void text(const QString &chunk, bool preformatted)
    {
        for (QChar c : chunk) {
            if (c == QChar(0xA0))
                c = u' ';
            if (preformatted) {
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
        if (c != u'<') {
            if (hiddenUntil.isEmpty())
                pending += c;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? html.size() : end + 2;
            continue;
        }
        const qsizetype end = html.indexOf(u'>', i);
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
