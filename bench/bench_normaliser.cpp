// trimText and cleanCtrlChars on 10 million characters of ordinary text and
// on texts built to be slow for replacement loops. The adversarial figure is
// the slowest of its kind; the ratio is ordinary speed over that one.
#include "common/piecedtext.h"
#include "common/timing.h"

#include "startup/textcodec.h"
#include "store/normaliser.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zettors;
using namespace zettors::bench;

namespace
{

constexpr qsizetype Characters = 10'000'000;
constexpr int Runs = 5;

// The unit must not be empty, because its size is the divisor.
QString repeatTo(const QString &unit)
{
    // One copy more than the quotient covers the remainder. A unit of 3 characters gives 3,333,334
    // copies, or 10,000,002 characters, and truncate() drops the last two.
    QString text = unit.repeated(Characters / unit.size() + 1);
    text.truncate(Characters);
    return text;
}

// Notes as people keep them: words, Chinese sentences, short and empty
// lines, the odd trailing blank and double space, CR LF breaks.
QString ordinaryText()
{
    const QList<QString> pieces = {
        QStringLiteral("Meeting notes for the quarterly review "),
        QStringLiteral("see the attached file  "),
        QString::fromUtf8("数据库中的记录按日期排列，最新的在前。"),
        QStringLiteral("\r\n"),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("  - item one, item two "),
        QString::fromUtf8("カタカナとひらがな。"),
        QStringLiteral("https://example.org/path?q=1 "),
    };
    return piecedText(pieces, Characters, 7);
}

struct Sample {
    const char *name;
    QString text;
};

// Built anew by each call and passed as a temporary, which lives until measure() returns.
std::vector<Sample> adversarialTrimTexts()
{
    return {
        {"a line ending in a million blanks", repeatTo("x" + QString(1'000'000, ' ') + "\r\n")},
        {"only spaces", QString(Characters, ' ')},
        {"only CRs", QString(Characters, '\r')},
        {"CR runs before LF", repeatTo(QString(999, '\r') + "\nx")},
        {"only LFs", QString(Characters, '\n')},
        {"space, tab pairs before CR", repeatTo(QString(" \t").repeated(50'000) + "\r")},
        {"blank lines", repeatTo(QString::fromUtf16(u" \u3000\t\r\n"))},
        {"address lists", repeatTo("/zqb, /ZQBNE@zqbne, ")},
        {"voiced katakana", repeatTo(QString::fromUtf16(u"ゴ ガ  ギ   "))},
    };
}

std::vector<Sample> adversarialCleanTexts()
{
    QString controls(Characters, Qt::Uninitialized);
    QString everyUnit(Characters, Qt::Uninitialized);
    for (qsizetype i = 0; i < Characters; ++i) {
        // The remainder runs from 0 to 8, so tab (9), LF (10) and CR (13) do not occur in this
        // text.
        controls[i] = QChar(char16_t(i % 9));
        // Counts from 0 to 0xD7FF and starts again, about 180 times over the text, and so stops
        // short of the surrogates.
        char16_t c = char16_t(i % 0xD800);
        everyUnit[i] = QChar(c);
    }
    // The surrogate unit is three pairs, six code units long. Cutting at 10,000,000 leaves four
    // units of the last copy, two whole pairs, so the text does not end in half a pair.
    return {
        {"ten million control characters", controls},
        {"every code unit below U+D800", everyUnit},
        {"surrogate pairs", repeatTo(QString::fromUtf16(u"😀💩\U00020000"))},
    };
}

double megabytesPerSecond(QString (*routine)(const QString &), const QString &text)
{
    // Summing the result sizes and testing the sum below gives the calls a result that is used, so
    // the work cannot be dropped as dead code.
    qsizetype sink = 0;
    const double seconds = medianSeconds(Runs, [&] { sink += routine(text).size(); });
    if (sink < 0)
        std::printf("impossible\n");
    return text.size() / 1e6 / seconds;
}

void measure(const char *routineName, QString (*routine)(const QString &), const QString &ordinary,
             const std::vector<Sample> &adversarial)
{
    const double ordinarySpeed = megabytesPerSecond(routine, ordinary);
    std::printf("%s\n  %-36s %8.1f MB/s\n", routineName, "ordinary text", ordinarySpeed);
    // Starting from the ordinary speed keeps the ratio at 1 or more, even if all adversarial texts
    // are faster. With 400 MB/s ordinary and 160 MB/s slowest it prints 2.50.
    double slowest = ordinarySpeed;
    for (const Sample &sample : adversarial) {
        const double speed = megabytesPerSecond(routine, sample.text);
        std::printf("  %-36s %8.1f MB/s\n", sample.name, speed);
        slowest = std::min(slowest, speed);
    }
    std::printf("  adversarial/ordinary time ratio:     %8.2f  (target at most 3)\n",
                ordinarySpeed / slowest);
}

// A function pointer carries no default arguments, so this wrapper gives cleanCtrlChars the
// one-parameter form that measure() takes.
QString cleanInAnsiCodePage(const QString &text)
{
    return cleanCtrlChars(text);
}

// The same one-parameter form, but with the lookup function passed explicitly in place of the
// default.
QString cleanWithFreshCodes(const QString &text)
{
    return cleanCtrlChars(text, &ansiCharCodeAt);
}

} // namespace

int main()
{
    std::printf("%lld characters per text (MB counts one byte per character), median of %d "
                "runs\n",
                static_cast<long long>(Characters), Runs);
    const QString ordinary = ordinaryText();
    measure("trimText", &trimText, ordinary, adversarialTrimTexts());
    // Kept in a variable because element 1, the text of every code unit below U+D800, is measured
    // again at the end. Changing the order of the list changes what that last figure measures.
    const std::vector<Sample> cleanTexts = adversarialCleanTexts();
    measure("cleanCtrlChars", &cleanInAnsiCodePage, ordinary, cleanTexts);
    // The codes of the code page are remembered between calls; this is the
    // cost when every character is new to it.
    std::printf("  %-36s %8.1f MB/s\n", "the same, codes looked up afresh",
                megabytesPerSecond(&cleanWithFreshCodes, cleanTexts[1].text));
    return 0;
}
