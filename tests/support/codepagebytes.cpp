/*
 * Converts through iconv into a buffer of four times the UTF-8 size plus 16, then trims it to what
 * was written.
 */
#include "support/codepagebytes.h"

#include <iconv.h>

namespace zettors::test
{

QByteArray codePageBytes(const QString &text, const char *codePage)
{
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 4 + 16, '\0');
    char *src = in.data(), *dst = out.data();
    size_t srcLeft = size_t(in.size()), dstLeft = size_t(out.size());
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
    iconv_close(cd);
    // dstLeft counts unused bytes: é in WINDOWS-1252 leaves 23 of 24, so 1 is kept.
    return ok ? out.left(out.size() - qsizetype(dstLeft)) : QByteArray();
}

} // namespace zettors::test
