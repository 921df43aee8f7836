/*
 * Searches a text line by line with a case-insensitive regular expression and supports a list of
 * the matches. Offsets count from the start of the whole text, not of the line, so they can be
 * compared with a caret position when stepping to the previous or next item. An item's text is
 * built and taken apart again with the same separator. The remaining functions prepare the
 * pattern: they propose one from the texts at hand and turn a help text into entries that can be
 * inserted.
 */
#include "browse/inlinefind.h"

#include "startup/bilingual.h"
#include "startup/blanks.h"

#include <QRegularExpression>

namespace zettors
{

namespace
{

const QString ItemSeparator = QStringLiteral(" > ");

QString firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' || text.at(i) == u'\n')
            return text.left(i);
    }
    return text;
}

} // namespace

// Matches found before a stop or before the limit stay in the result, with the outcome telling why
// the list ends. An empty keepGoing means the search is not interrupted.
InlineSearch searchInline(const QString &crlfText, const QString &pattern, int limit,
                          const std::function<bool()> &keepGoing)
{
    InlineSearch result;
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) {
        result.outcome = InlineSearch::Outcome::BadPattern;
        return result;
    }

    const QStringView text(crlfText);
    const qsizetype n = text.size();
    qsizetype lineStart = 0;
    // Equality is allowed so that an empty text and the empty line after a final line break also
    // reach the exit by way of last. For "ab\r\n" the second pass starts at 4, which is n, finds
    // no further break and leaves.
    while (lineStart <= n) {
        qsizetype lineEnd = text.indexOf(u"\r\n", lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = n;
        // Each line is matched on its own, so ^ and $ stand for its ends without a multiline
        // option and no match runs across a CRLF.
        const QStringView line = text.mid(lineStart, lineEnd - lineStart);
        // On an empty line every match is empty, and empty matches are not listed.
        if (!line.isEmpty()) {
            if (keepGoing && !keepGoing()) {
                result.outcome = InlineSearch::Outcome::Stopped;
                return result;
            }
            QRegularExpressionMatchIterator it = expression.globalMatch(line);
            // Lists a match; false when the list is already full.
            auto take = [&](const QRegularExpressionMatch &match) {
                const QStringView found = match.capturedView();
                if (found.isEmpty())
                    return true;
                // Tested before adding, so a list filled exactly to the limit is still complete.
                // With a limit of 2, the third match that is not empty sets TooMany and the first
                // two are kept.
                if (result.matches.size() >= limit) {
                    result.outcome = InlineSearch::Outcome::TooMany;
                    return false;
                }
                // In "ab\r\ncd" the second line starts at 4, so a match on "d" is listed at 4 + 1
                // = 5.
                result.matches.append(
                    {static_cast<int>(lineStart + match.capturedStart()), found.toString()});
                return true;
            };
            while (it.hasNext()) {
                // next() runs the engine for the match after this one; the
                // one already found is kept when the search stops here.
                if (keepGoing && !keepGoing()) {
                    // If the list is full, take has set TooMany, and that outcome is left
                    // standing.
                    if (take(it.peekNext()))
                        result.outcome = InlineSearch::Outcome::Stopped;
                    return result;
                }
                if (!take(it.next()))
                    return result;
            }
        }
        if (last)
            break;
        lineStart = lineEnd + 2;
    }
    return result;
}

QString inlineItemText(const InlineMatch &match)
{
    return QString::number(match.offset) + ItemSeparator + match.text;
}

QString inlineItemMatchText(const QString &itemText)
{
    // The first separator is the one after the number, so a match that contains it stays whole: "5
    // > a > b" gives "a > b".
    const qsizetype at = itemText.indexOf(ItemSeparator);
    return at < 0 ? QString() : itemText.mid(at + ItemSeparator.size());
}

QString inlineFoundText(int count)
{
    const QString number = QString::number(count);
    return L(number + QStringLiteral(" match") + (count > 1 ? QStringLiteral("es") : QString()) +
                 QStringLiteral(" found."),
             QStringLiteral("关键字查找共 ") + number + QStringLiteral(" 处匹配。"));
}

QString tooManyMatchesText()
{
    return L("Too many matches.", "匹配结果过多，请尝试修改查找条件。");
}

QString searchStoppedText()
{
    return L("Search stopped: the pattern takes too long", "查找已停止：表达式耗时过长");
}

// Expects ascending offsets, the order in which searchInline lists them. An item at the caret
// itself does not count: with 3, 10, 20 and the caret at 10 the result is index 0. With nothing
// before the caret it wraps to the last item, which for an empty list comes out as -1.
int findPreviousItem(const QList<int> &offsets, int caret)
{
    for (qsizetype i = offsets.size() - 1; i >= 0; --i) {
        if (offsets.at(i) < caret)
            return static_cast<int>(i);
    }
    return static_cast<int>(offsets.size()) - 1;
}

int findNextItem(const QList<int> &offsets, int caret)
{
    // Needed because the wrap at the end returns 0, which is no valid index in an empty list.
    if (offsets.isEmpty())
        return -1;
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        if (offsets.at(i) > caret)
            return static_cast<int>(i);
    }
    return 0;
}

QString inlineFindProposal(const QString &selectedText, const QString &searchBoxText,
                           const QString &clipboardText)
{
    // Trimmed before the test, so a selection of blanks alone counts as none and the search box
    // text is tried next.
    QString proposal = trimBlanks(selectedText);
    if (proposal.isEmpty())
        proposal = searchBoxText;
    if (proposal.isEmpty())
        proposal = clipboardText;
    // The find box holds one line. A clipboard text from another program may
    // break its lines with a bare LF, so any break ends the first line.
    proposal = firstLine(proposal);
    if (proposal.contains(u' ')) {
        // Trimmed before the replacement, or outer blanks would become wildcards too: " foo bar "
        // gives "foo.*bar".
        proposal = trimBlanks(proposal);
        proposal.replace(u' ', QStringLiteral(".*"));
    }
    return proposal;
}

QList<RegExCharEntry> regExCharEntries(const QString &helpText)
{
    QList<RegExCharEntry> entries;
    const QStringList lines = helpText.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A line without a tab is no entry and is skipped. Otherwise the entry holds the whole
        // line and, as its tag, the part before the first tab.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0)
            entries.append({line, line.left(tab)});
    }
    return entries;
}

QString regExCharInsertion(const QString &tag)
{
    QString text = tag;
    // The dots only mark a place to fill in, so a tag such as "(...)" is inserted as "()".
    text.remove(QStringLiteral("..."));
    return text;
}

} // namespace zettors
