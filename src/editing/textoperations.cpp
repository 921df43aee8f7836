#include "editing/textoperations.h"

#include <algorithm>

namespace zettors
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");

// Replaces every occurrence of `what` by `with` until none is left; a
// replacement may form a new occurrence, which the next round takes.
void replaceWhileFound(QString &text, const QString &what, const QString &with)
{
    while (text.contains(what))
        text.replace(what, with);
}

} // namespace

QString switchCase(const QString &text, bool upper)
{
    // QString::toUpper would apply the full case mapping ("ß" becomes "SS"),
    // which changes the length and with it every position after the change.
    // The one-to-one mapping of each code point keeps the text's length.
    QString result = text;
    const qsizetype size = result.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < size && result.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, result.at(i + 1));
            const char32_t mapped = upper ? QChar::toUpper(code) : QChar::toLower(code);
            if (mapped != code && QChar::requiresSurrogates(mapped)) {
                result[i] = QChar(QChar::highSurrogate(mapped));
                result[i + 1] = QChar(QChar::lowSurrogate(mapped));
            }
            ++i;
            continue;
        }
        const char32_t mapped =
            upper ? QChar::toUpper(char32_t(c.unicode())) : QChar::toLower(char32_t(c.unicode()));
        if (!QChar::requiresSurrogates(mapped))
            result[i] = QChar(char16_t(mapped));
    }
    return result;
}

QString joinLines(const QString &text)
{
    QString result = text;
    replaceWhileFound(result, QStringLiteral("\r\n\t"), kCrLf);
    replaceWhileFound(result, kCrLf, QString());
    return result;
}

QString compressLines(const QString &text)
{
    QString result = text;
    replaceWhileFound(result, QStringLiteral("\r\n\r\n"), kCrLf);
    return result;
}

QString insertDateText(const QDateTime &when)
{
    return kCrLf + QStringLiteral("> ") + when.toString(QStringLiteral("yyyy-M-d HH:mm:ss")) +
           kCrLf;
}

QString selectedText(const QString &text, int start, int end)
{
    const int size = static_cast<int>(text.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, 0, size);
    if (end <= start)
        return QString();
    return text.mid(start, end - start);
}

} // namespace zettors
