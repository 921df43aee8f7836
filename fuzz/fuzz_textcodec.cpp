// readTextFile over arbitrary bytes with every encoding argument (valid or
// not) and several ANSI code pages: the text must be what the bytes say in
// that encoding, and what it writes back must read the same.

#include "common/codepages.h"
#include "common/fuzzsupport.h"
#include "common/referenceutf8.h"
#include "startup/textcodec.h"

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

constexpr qsizetype kMaxInput = 1 << 16;

QString utf16Units(const QByteArray &bytes, bool bigEndian)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const uchar a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
        text += QChar(char16_t(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    // An odd last byte of a little-endian file is a unit of its own.
    if (!bigEndian && bytes.size() % 2)
        text += QChar(char16_t(uchar(bytes.back())));
    return text;
}

// The mark the file starts with, judged as the reader must: a mark longer
// than the file is no mark (FF FE alone is UTF-16, not UTF-32).
int markOf(const QByteArray &bytes, int &encoding)
{
    quint32 value = 0;
    for (qsizetype i = 0; i < bytes.size() && i < 4; ++i)
        value |= quint32(uchar(bytes[i])) << (8 * i);
    int length = detectBom(value, encoding);
    if (length > bytes.size()) {
        require(encoding == EncodingUtf32Le, "a mark longer than the file");
        encoding = EncodingUtf16Le;
        length = 2;
    }
    return length;
}

void check(bool ok, const char *what, int asked, const QByteArray &bytes, const QString &expected,
           const QString &actual)
{
    if (!ok)
        fail(QString("%1 (encoding %2, %3 bytes)\n  expected %4\n  actual   %5")
                 .arg(what)
                 .arg(asked)
                 .arg(bytes.size())
                 .arg(visible(expected), visible(actual)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        const QByteArray utf8 = QString::fromUtf16(u"Zettors 中文 é 😀\r\nline two").toUtf8();
        const QString wide = QString::fromUtf16(u"UTF-16 中文 😀\r\n");
        QByteArray le, be;
        for (const QChar c : wide) {
            le += char(c.unicode() & 0xFF);
            le += char(c.unicode() >> 8);
            be += char(c.unicode() >> 8);
            be += char(c.unicode() & 0xFF);
        }
        for (char choice = 0; choice < 9; ++choice) {
            const QByteArray head = QByteArray(1, choice) + char(choice % 4);
            add(head + utf8);
            add(head + "\xEF\xBB\xBF" + utf8);
            add(head + "\xFF\xFE" + le);
            add(head + "\xFE\xFF" + be);
        }
        add(literal("\x01\x00") + "\xFF\xFE");
        add(literal("\x01\x00") + literal("\xFF\xFE\x00\x00xyz"));
        add(literal("\x05\x00") + literal("\x00\x00\xFE\xFFxyz"));
        add(literal("\x03\x00") +
            "bad \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82 \xF0\x9F\x98");
        add(literal("\x02\x01") + "GBK \xD6\xD0\xCE\xC4 \x81\x30\x81\x30 \xFF");
        add(literal("\x02\x03") + "SJIS \x82\xA0\x93\xFA\x96\x7B \x80\xA0");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    const int asked = int(input.byte() % 9) - 2; // -2 and 6 are invalid identifiers
    const uint8_t page = input.byte();
    const QByteArray bytes = input.rest();
    if (bytes.size() > kMaxInput)
        return 0;
    chooseCodePage(page);
    const QString path = scratchPath("in.txt");
    require(writeFile(path, bytes), "cannot write the input file");

    int encoding = asked;
    const QString text = readTextFile(path, encoding);
    if (asked < EncodingDetect || asked > EncodingUtf32Be) {
        check(text.isEmpty() && encoding == asked, "invalid identifier", asked, bytes, {}, text);
        return 0;
    }

    int detected = EncodingAnsi;
    const int markLength = markOf(bytes, detected);
    if (asked == EncodingDetect)
        check(encoding == detected, "detected encoding", asked, bytes, QString::number(detected),
              QString::number(encoding));
    else
        check(encoding == asked, "encoding changed", asked, bytes, QString::number(asked),
              QString::number(encoding));
    const QByteArray body = bytes.mid(encoding == detected ? markLength : 0);

    QString expected;
    switch (encoding) {
    case EncodingAnsi: {
        // Detection reads unmarked bytes that are well-formed UTF-8 as UTF-8,
        // whatever the code page; a forced ANSI read always takes the code page.
        const QString asUtf8 = referenceDecodeUtf8(body);
        const bool wellFormedUtf8 = asUtf8.toUtf8() == body;
        if (ansiCodePage() == QLatin1String("UTF-8") || (asked == EncodingDetect && wellFormedUtf8))
            expected = asUtf8;
        else
            expected = decodeAnsi(body);
        break;
    }
    case EncodingUtf8:
        expected = referenceDecodeUtf8(body);
        break;
    case EncodingUtf16Le:
        expected = utf16Units(body, false);
        break;
    case EncodingUtf16Be:
        expected = utf16Units(body, true);
        break;
    default: // UTF-32 is recognised, not read
        break;
    }
    check(text == expected, "text", asked, bytes, expected, text);

    // Written back with its mark, the text reads the same. A UTF-16
    // little-endian text starting with U+0000 would carry the UTF-32 mark.
    if (!text.isEmpty() && encoding >= EncodingUtf8 && encoding <= EncodingUtf16Be &&
        !(encoding == EncodingUtf16Le && text.front() == QChar(0))) {
        const QString copy = scratchPath("copy.txt");
        int written = encoding;
        require(writeTextFile(copy, text, false, written, encoding, true), "write failed");
        int again = EncodingDetect;
        const QString reread = readTextFile(copy, again);
        check(again == encoding && reread == text, "written and read back", asked, bytes, text,
              reread);
    }
    return 0;
}
