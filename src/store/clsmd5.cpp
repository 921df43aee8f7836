#include "store/clsmd5.h"

#include <QCryptographicHash>

#include <algorithm>

namespace zettors
{

namespace
{

// Small enough to stay in the first-level cache between narrowing and
// hashing, large enough that the per-chunk call costs nothing.
constexpr qsizetype ChunkBytes = 16 * 1024;

void narrow(const char16_t *src, qsizetype count, char *dst)
{
    // A plain loop the compiler turns into packing instructions.
    for (qsizetype i = 0; i < count; ++i)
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
