// trimText and cleanCtrlChars against their literal reference, over texts
// built from tokens, with a made-up code page and with real ones.

#include "common/codepages.h"
#include "common/fuzzsupport.h"
#include "startup/textcodec.h"
#include "store/normaliser.h"
#include "support/referencenormaliser.h"

using namespace zettors;
using namespace zettors::fuzz;
using namespace zettors::test;

namespace
{

// The reference is quadratic; longer texts only cost time.
constexpr qsizetype kMaxInput = 600;

void compare(const char *what, const QString &input, const QString &expected, const QString &actual)
{
    // The four strings go to one arg() call, which fills the places in a single pass, so a "%1" or
    // "%2" inside the input stays text and is not replaced.
    if (expected != actual)
        fail(QString("%1\n  input    %2\n  expected %3\n  actual   %4")
                 .arg(what, visible(input), visible(expected), visible(actual)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        // Seeds are written as the target reads them: tokenByte gives the byte for a text that
        // plain ASCII cannot spell, here one byte per token.
        const QByteArray ideo(1, tokenByte(QString(QChar(0x3000))));
        const QByteArray kana(1, tokenByte(QString::fromUtf16(u"ゴ")));
        const QByteArray cjk(1, tokenByte(QString::fromUtf16(u"中")));
        const QByteArray pair(1, tokenByte(QString::fromUtf16(u"😀")));
        const QByteArray lone(1, tokenByte(QString(QChar(0xD83D))));
        // The first byte selects the code page. Zero is built with a count because the literal
        // "\0" would convert to an empty array and "  Title" would lose its first blank to the
        // selector.
        add(QByteArray(1, 0) + "  Title  \r\n\r\n\r\n\r\nbody \t\r\n  indented\r\r\n\n");
        // The selector is a literal of its own: in "\x01a" the escape would take the "a" too and
        // give the single byte 0x1A.
        add(QByteArray("\x01") + "a/zqb, b/ZQB@zqb, c/zqbne, d/ZqBnE@zQbNe, e\r\n");
        add(QByteArray("\x02") + ideo + "\r\n" + ideo + "x" + ideo + " \t\r \n" + kana + "a" +
            kana + kana);
        add(QByteArray("\x03") + "\x01\x02\x1f\x7f" + cjk + pair + lone + "\x0b\x0c\x0e" + cjk +
            "\x01");
        add(QByteArray(1, 0) + "\r\r\r\r\n\n\n     \t\t   x   \r\n");
        add(QByteArray("\x01") + pair + pair + lone + "?" + cjk + "\x08\t\r\n\x1b[0m");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    const uint8_t page = input.byte();
    const QByteArray bytes = input.rest();
    if (bytes.size() > kMaxInput)
        return 0;
    // Comes before the cleaning, since the call without a code function depends on the configured
    // page.
    chooseCodePage(page);
    const QString text = tokenText(bytes);

    compare("trimText", text, referenceTrimText(text), trimText(text));

    const QString cleanedMadeUp = cleanCtrlChars(text, &madeUpCharCode);
    compare("cleanCtrlChars, made-up code page", text,
            referenceCleanCtrlChars(text, &madeUpCharCode), cleanedMadeUp);
    const QString cleaned = cleanCtrlChars(text);
    compare("cleanCtrlChars, configured code page", text,
            referenceCleanCtrlChars(text, &ansiCharCodeAt), cleaned);
    // Catches what the comparison cannot: the reference and the function both changing the length
    // in the same way.
    require(cleaned.size() == text.size(), "cleanCtrlChars changed the length");
    return 0;
}
