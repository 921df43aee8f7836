#include "store/clsmd5.h"

#include <QCryptographicHash>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zettors
{

namespace
{

// Small enough to stay in the first-level cache between narrowing and
// hashing, large enough that the per-chunk call costs nothing.
constexpr qsizetype ChunkBytes = 16 * 1024;

void narrow(const char16_t *src, qsizetype count, char *dst)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen code units at a time: keep the low byte of each, then pack.
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
        const __m128i packed =
            _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), packed);
    }
#endif
    for (; i < count; ++i)
        dst[i] = static_cast<char>(src[i] & 0xFF);
}

} // namespace

QString clsMD5::MD5(const QString &text) const
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    char buffer[ChunkBytes];
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        const qsizetype count = std::min(left, ChunkBytes);
        narrow(src, count, buffer);
        hash.addData(QByteArrayView(buffer, count));
        src += count;
        left -= count;
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace zettors
