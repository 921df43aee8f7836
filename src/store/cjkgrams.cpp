#include "store/cjkgrams.h"

namespace zettors
{

bool isCjkGramChar(char32_t c)
{
    return (c >= 0x3041 && c <= 0x3096) || // hiragana
           (c >= 0x30A1 && c <= 0x30FA) || // katakana
           c == 0x30FC ||                  // prolonged sound mark
           (c >= 0x3400 && c <= 0x4DBF) || // extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // unified ideographs
           (c >= 0xAC00 && c <= 0xD7A3) || // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF);   // compatibility ideographs
}

void appendCjkGrams(std::string_view utf8, std::string &out)
{
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    const size_t size = utf8.size();
    size_t previous = std::string_view::npos; // start of the run's last character
    auto endRun = [&] {
        if (previous != std::string_view::npos) {
            out.append(utf8.substr(previous, 3));
            out += ' ';
        }
        previous = std::string_view::npos;
    };
    size_t at = 0;
    while (at < size) {
        const unsigned char b = s[at];
        // Every character of the set is three bytes long, E3..ED lead bytes.
        if (b < 0xE3 || b > 0xEF || at + 3 > size || (s[at + 1] & 0xC0) != 0x80 ||
            (s[at + 2] & 0xC0) != 0x80) {
            endRun();
            ++at;
            continue;
        }
        const char32_t c = (char32_t(b & 0x0F) << 12) | (char32_t(s[at + 1] & 0x3F) << 6) |
                           char32_t(s[at + 2] & 0x3F);
        if (!isCjkGramChar(c)) {
            endRun();
            at += 3;
            continue;
        }
        if (previous != std::string_view::npos) {
            out.append(utf8.substr(previous, 6));
            out += ' ';
        }
        previous = at;
        at += 3;
    }
    endRun();
}

} // namespace zettors
