/*
 * Recognises a text's encoding from its byte order mark and supplies the mark for a given
 * encoding. detectBom and getBom share one convention: the mark is a number whose lowest byte is
 * the first byte of the file, so bytes EF BB BF are 0xBFBBEF. Both return the mark's length in
 * bytes, which is 0 for EncodingAnsi.
 */
#include "transfer/textcodec.h"

namespace zettors
{

int detectBom(quint32 firstFourBytes, int &encoding)
{
    // The four-byte marks must be tested first. FF FE 00 00 also starts with the UTF-16
    // little-endian mark FF FE, so a two-byte test placed earlier would report UTF-16 and a length
    // of 2 instead of 4.
    if (firstFourBytes == 0x0000FEFFu) {
        encoding = EncodingUtf32Le;
        return 4;
    }
    if (firstFourBytes == 0xFFFE0000u) {
        encoding = EncodingUtf32Be;
        return 4;
    }
    if ((firstFourBytes & 0xFFFFu) == 0xFEFFu) {
        encoding = EncodingUtf16Le;
        return 2;
    }
    if ((firstFourBytes & 0xFFFFu) == 0xFFFEu) {
        encoding = EncodingUtf16Be;
        return 2;
    }
    if ((firstFourBytes & 0xFFFFFFu) == 0xBFBBEFu) {
        encoding = EncodingUtf8;
        return 3;
    }
    encoding = EncodingAnsi;
    return 0;
}

int getBom(int encoding, quint32 &mark)
{
    switch (encoding) {
    case EncodingUtf8:
        mark = 0xBFBBEFu;
        return 3;
    case EncodingUtf16Le:
        mark = 0xFEFFu;
        return 2;
    case EncodingUtf16Be:
        mark = 0xFFFEu;
        return 2;
    case EncodingUtf32Le:
        mark = 0x0000FEFFu;
        return 4;
    case EncodingUtf32Be:
        mark = 0xFFFE0000u;
        return 4;
    default:
        mark = 0;
        return 0;
    }
}

// Interface only for now: the file and code page functions follow.
QString readTextFile(const QString &, int &)
{
    return {};
}
bool writeTextFile(const QString &, const QString &, bool, int &, int, bool)
{
    return false;
}
void setAnsiCodePage(const QString &) {}
QString ansiCodePage()
{
    return QStringLiteral("UTF-8");
}
QString ansiCodePageProblem()
{
    return {};
}
QByteArray encodeAnsi(const QString &text)
{
    return text.toUtf8();
}
QString decodeAnsi(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}
int ansiCharCode(QChar c)
{
    return c.unicode() < 0x80 ? c.unicode() : 63;
}
int ansiCharCodeAt(const QString &text, qsizetype pos)
{
    return pos >= 0 && pos < text.size() ? ansiCharCode(text.at(pos)) : 63;
}

} // namespace zettors
