/*
 * Converts UTF-8 to UTF-16, checks UTF-8 and swaps UTF-16 byte order, keeping no state between
 * calls. The decoder and the checker walk the bytes the same way: with SSE2, blocks of sixteen
 * ASCII bytes are passed at once, and other bytes are classed by their lead byte, which fixes the
 * sequence length and the range of the second byte. The decoder replaces a fault and goes on,
 * while the checker stops at the first one. Their range tables are separate copies, so a change to
 * one must be made in the other to keep their verdicts equal.
 */
#include "startup/unicodeunits.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zettors::unicode
{

// The flag behind `malformed` is only ever raised, never cleared, so the caller must set it to
// false beforehand.
qsizetype decodeUtf8(const char *in, qsizetype size, char16_t *out, bool *malformed)
{
    const auto *src = reinterpret_cast<const uchar *>(in);
    qsizetype i = 0; // bytes read
    qsizetype j = 0; // units written; j <= i throughout
    while (i < size) {
#if defined(__SSE2__)
        // ASCII runs sixteen bytes at a time. The sixteen bytes are loaded
        // before their units are stored, and the stores end at byte
        // 2 * (i + 16) <= size + i + 16, the first byte not yet loaded.
        while (i + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            if (_mm_movemask_epi8(bytes) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            // Interleaving with zero bytes widens each byte to a little-endian unit: 0x41 becomes
            // 0x0041.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j + 8),
                             _mm_unpackhi_epi8(bytes, zero));
            i += 16;
            j += 16;
        }
        // The block loop may have used up the input, and reading src[i] would then pass its end.
        if (i >= size)
            break;
#endif
        const uchar lead = src[i];
        if (lead < 0x80) {
            out[j++] = lead;
            ++i;
            continue;
        }
        // Well-formed two- and three-byte forms (accented letters, CJK) take
        // the short road; everything else, errors included, the long one.
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (src[i + 1] & 0xC0) == 0x80) {
            out[j++] = char16_t(((lead & 0x1F) << 6) | (src[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if ((lead & 0xF0) == 0xE0 && i + 2 < size && (src[i + 1] & 0xC0) == 0x80 &&
            (src[i + 2] & 0xC0) == 0x80) {
            const char16_t unit =
                char16_t(((lead & 0x0F) << 12) | ((src[i + 1] & 0x3F) << 6) | (src[i + 2] & 0x3F));
            // E0 80 80 has the right bit pattern but gives 0, below 0x800, so it falls through to
            // the long road and is rejected there.
            if (unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF)) {
                out[j++] = unit;
                i += 3;
                continue;
            }
        }
        int needed;
        char32_t code;
        uchar low = 0x80; // the allowed range of the second byte
        uchar high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0; // shorter forms are overlong
            else if (lead == 0xED)
                high = 0x9F; // beyond are the surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F; // beyond is past U+10FFFF
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence; each is
            // replaced singly.
            out[j++] = 0xFFFD;
            if (malformed)
                *malformed = true;
            ++i;
            continue;
        }
        qsizetype k = i + 1;
        bool complete = true;
        for (int n = 0; n < needed; ++n, ++k) {
            if (k >= size || src[k] < low || src[k] > high) {
                complete = false;
                break;
            }
            code = (code << 6) | (src[k] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        // k stops on the byte that did not fit, which is then read afresh as a lead: E4 41 gives
        // U+FFFD followed by "A".
        i = k;
        if (!complete) {
            out[j++] = 0xFFFD;
            if (malformed)
                *malformed = true;
        } else if (code >= 0x10000) {
            // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, whose upper ten bits make
            // D83D and lower ten DE00. Four bytes yield two units, so j stays behind i.
            out[j++] = char16_t(0xD800 + ((code - 0x10000) >> 10));
            out[j++] = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out[j++] = char16_t(code);
        }
    }
    return j;
}

// Empty input counts as valid.
bool isValidUtf8(const char *in, qsizetype size)
{
    const auto *src = reinterpret_cast<const uchar *>(in);
    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Runs of ASCII, sixteen bytes at a time.
        while (i + 16 <= size &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i))) == 0)
            i += 16;
        if (i >= size)
            break;
#endif
        const uchar lead = src[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int needed;
        uchar low = 0x80;
        uchar high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // i + needed is the index of the last byte, so this one test lets the loop below read
        // without checking bounds.
        if (i + needed >= size) // cut short at the end
            return false;
        for (int n = 1; n <= needed; ++n) {
            if (src[i + n] < low || src[i + n] > high)
                return false;
            // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
            low = 0x80;
            high = 0xBF;
        }
        i += needed + 1;
    }
    return true;
}

// `count` is in units, not bytes. 0x4E2D becomes 0x2D4E, and a second call restores it.
void swapBytePairs(char16_t *units, qsizetype count)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        auto *p = reinterpret_cast<__m128i *>(units + i);
        const __m128i v = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
#endif
    // Takes the up to seven units left after the blocks, or all of them without SSE2; the cast
    // drops the bits shifted above sixteen.
    for (; i < count; ++i)
        units[i] = char16_t((units[i] << 8) | (units[i] >> 8));
}

} // namespace zettors::unicode
