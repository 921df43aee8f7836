// trimText and cleanCtrlChars against their literal reference, over texts
// built from tokens, with a made-up code page and with real ones.

#include "common/codepages.h"
#include "common/fuzzsupport.h"
#include "common/referencenormaliser.h"
#include "editing/normaliser.h"
#include "transfer/textcodec.h"

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

// The reference is quadratic; longer texts only cost time.
constexpr qsizetype kMaxInput = 600;

// A code page with every kind of code, chosen by the character itself so
// that the reference and the real function see the same page: ASCII as
// itself, a few single bytes above 128, double-byte CJK, and unencodable
// characters (Hangul, one emoji, lone surrogate halves).
int madeUpCode(const QString &text, qsizetype pos)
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
    if (c >= 0x4E00 && c <= 0x9FFF)
        return -24000 + (c & 0xFF);
    return 63;
}

void compare(const char *what, const QString &input, const QString &expected, const QString &actual)
{
    if (expected != actual)
        fail(QString("%1\n  input    %2\n  expected %3\n  actual   %4")
                 .arg(what, visible(input), visible(expected), visible(actual)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        const QByteArray ideo(1, tokenByte(QString(QChar(0x3000))));
        const QByteArray kana(1, tokenByte(QString::fromUtf16(u"ゴ")));
        const QByteArray cjk(1, tokenByte(QString::fromUtf16(u"中")));
        const QByteArray pair(1, tokenByte(QString::fromUtf16(u"😀")));
        const QByteArray lone(1, tokenByte(QString(QChar(0xD83D))));
        add(QByteArray(1, 0) + "  Title  \r\n\r\n\r\n\r\nbody \t\r\n  indented\r\r\n\n");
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
    chooseCodePage(page);
    const QString text = tokenText(bytes);

    compare("trimText", text, referenceTrimText(text), trimText(text));

    const QString cleanedMadeUp = cleanCtrlChars(text, &madeUpCode);
    compare("cleanCtrlChars, made-up code page", text, referenceCleanCtrlChars(text, &madeUpCode),
            cleanedMadeUp);
    const QString cleaned = cleanCtrlChars(text);
    compare("cleanCtrlChars, configured code page", text,
            referenceCleanCtrlChars(text, &ansiCharCodeAt), cleaned);
    require(cleaned.size() == text.size(), "cleanCtrlChars changed the length");
    return 0;
}
