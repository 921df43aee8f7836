/*
 * Decodes by trying each form of the table at the current position. A form that agrees over its
 * full length yields a character; otherwise the longest partial agreement decides how many bytes
 * one replacement character covers.
 */
#include "common/referenceutf8.h"

namespace zettors::fuzz
{

namespace
{

struct Range {
    uchar low, high;
};
// The well-formed sequences, byte by byte.
struct Form {
    int length;
    Range bytes[4];
};
const Form kForms[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, {0x80, 0xBF}}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {3, {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

// How many bytes at `at` agree with the form (up to its length).
int agreeing(const Form &form, const uchar *p, qsizetype left)
{
    int n = 0;
    // The check against left comes before p[n] is read, so a sequence cut off by the end of input
    // counts as partial.
    while (n < form.length && n < left && p[n] >= form.bytes[n].low && p[n] <= form.bytes[n].high)
        ++n;
    return n;
}

} // namespace

QString referenceDecodeUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    QString out;
    qsizetype i = 0;
    while (i < size) {
        int best = 0;
        const Form *whole = nullptr;
        // The lead-byte ranges do not overlap, so at most one form agrees at all and whole is
        // never overwritten by another.
        for (const Form &form : kForms) {
            const int n = agreeing(form, p + i, size - i);
            if (n == form.length)
                whole = &form;
            best = qMax(best, n);
        }
        if (whole) {
            // The shift strips the length marker from the lead byte. For E4 B8 AD the mask is
            // 0x0F, leaving 4; adding six bits at a time gives 0x138 and then 0x4E2D.
            char32_t code = whole->length == 1 ? p[i] : p[i] & (0x7F >> whole->length);
            for (int k = 1; k < whole->length; ++k)
                code = (code << 6) | (p[i + k] & 0x3F);
            // Not QString::fromUcs4: it would drop U+FEFF as a byte order mark.
            if (QChar::requiresSurrogates(code)) {
                out += QChar(QChar::highSurrogate(code));
                out += QChar(QChar::lowSurrogate(code));
            } else {
                out += QChar(char16_t(code));
            }
            i += whole->length;
        } else {
            out += QChar(0xFFFD);
            // E4 B8 followed by "x" skips two bytes and then reads the "x". A byte that starts no
            // form, such as FF, has best 0, and the minimum of one keeps the loop moving.
            i += qMax(best, 1);
        }
    }
    return out;
}

} // namespace zettors::fuzz
