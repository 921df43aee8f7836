/*
 * Maps a byte onto four code pages by remainder: 6 selects CP1252.
 */
#include "common/codepages.h"

#include "startup/textcodec.h"

namespace zettors::fuzz
{

void chooseCodePage(uint8_t choice)
{
    static const char *const names[] = {"UTF-8", "GBK", "CP1252", "SHIFT_JIS"};
    // Matches no index, so the first call always sets a page.
    static int current = -1;
    const int wanted = choice % 4;
    if (wanted != current) {
        setAnsiCodePage(QString::fromLatin1(names[wanted]));
        current = wanted;
    }
}

} // namespace zettors::fuzz
