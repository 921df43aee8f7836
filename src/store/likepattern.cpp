/*
 * Compiles a LIKE pattern into segments split at '%', each a list of tokens that consume exactly
 * one character, and matches UTF-8 text against them without making a folded copy of it. The
 * constructor decodes and folds the pattern, then chooses for each segment, where it can, some
 * bytes that a vectorised search finds quickly. Matching pins the first segment to the start of
 * the value and the last to its end, then places those between from left to right: a byte search
 * proposes positions and a token-by-token comparison decides. Text is folded as it is read, so
 * tokens and needles must be folded beforehand. The Unicode fold tables are built once, at first
 * use, and shared by all patterns.
 */
#include "store/likepattern.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Only compiles the AVX2 scan in; whether it runs is decided at run time by hasAvx2().
#define ZETTORS_HAVE_AVX2_PATH 1
#endif

namespace zettors
{

namespace
{

// A byte that is not part of valid UTF-8 reads as this plus its value, so it
// equals only itself.
constexpr char32_t kInvalidBase = 0x110000;

// Maps A-Z to a-z and leaves every other byte alone. Bytes from 0x80 up map to themselves, so
// multi-byte UTF-8 sequences can pass through the table byte by byte without damage.
constexpr std::array<unsigned char, 256> makeLowerTable()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    return table;
}
constexpr std::array<unsigned char, 256> kLower = makeLowerTable();

// Decodes the character at s[at] (at < size); returns its length in bytes.
inline size_t decode(const unsigned char *s, size_t at, size_t size, char32_t &c)
{
    const unsigned char b = s[at];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    size_t n;
    char32_t v;
    char32_t min;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; the last
    // branch below turns them, stray continuation bytes and 0xF5 upwards into single invalid
    // bytes.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        v = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        v = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        v = b & 0x07;
        min = 0x10000;
    } else {
        c = kInvalidBase + b;
        return 1;
    }
    // A sequence cut off by the end of the text is not read past size: its lead byte counts as one
    // invalid character and decoding resumes at the next byte.
    if (at + n > size) {
        c = kInvalidBase + b;
        return 1;
    }
    for (size_t i = 1; i < n; ++i) {
        const unsigned char t = s[at + i];
        if ((t & 0xC0) != 0x80) {
            c = kInvalidBase + b;
            return 1;
        }
        // Each continuation byte adds six bits: E2 82 AC starts with v = 0x02, becomes 0x82 and
        // then 0x20AC.
        v = (v << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are invalid UTF-8. Only the lead byte
    // is consumed, so the bytes after it are each decoded afresh.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
        c = kInvalidBase + b;
        return 1;
    }
    c = v;
    return n;
}

// The start of the character that ends at `at` (0 < at <= size, `at` a
// character boundary), consistent with decode() reading forwards.
inline size_t stepBack(const unsigned char *s, size_t at, size_t size)
{
    size_t b = at - 1;
    if ((s[b] & 0xC0) != 0x80)
        return b;
    // A UTF-8 character has at most four bytes, so the walk back over continuation bytes stops
    // there even in a long run of stray ones.
    const size_t lowest = at >= 4 ? at - 4 : 0;
    while (b > lowest && (s[b] & 0xC0) == 0x80)
        --b;
    if ((s[b] & 0xC0) == 0x80)
        return at - 1;
    // The lead byte found counts only if its character ends exactly at `at`. In C3 A9 A9 with at =
    // 3 the walk reaches C3, but that character ends at 2, so the last A9 is a character of its
    // own and 2 is returned.
    char32_t c;
    return b + decode(s, b, size, c) == at ? b : at - 1;
}

// Invalid bytes lie above the Unicode range and are returned unchanged, so they never become equal
// to a real character.
inline char32_t foldValue(char32_t c)
{
    if (c < 0x80)
        return kLower[c];
    return c < kInvalidBase ? QChar::toCaseFolded(c) : c;
}

// The inverse of decode(): an invalid byte, carried as kInvalidBase plus its value, is written
// back as that one raw byte.
void appendUtf8(std::string &out, char32_t c)
{
    if (c >= kInvalidBase) {
        out += static_cast<char>(c - kInvalidBase);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Every (folded, original) pair where a character beyond ASCII folds to
// another one, sorted. No character beyond U+1FFFF has case in Unicode.
const std::vector<std::pair<char32_t, char32_t>> &foldSources()
{
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> list;
        for (char32_t c = 0x80; c < 0x20000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char32_t folded = QChar::toCaseFolded(c);
            if (folded != c)
                list.emplace_back(folded, c);
        }
        // The loop runs in order of the original character, so the list has to be sorted by the
        // folded one before variantsOf() can use a binary search on it.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return pairs;
}

// Folded characters that some other character folds to through a different
// byte sequence than ASCII's case bit (for example KELVIN SIGN to 'k', 'É' to
// 'é'). A byte search cannot find their variants, so they never anchor.
const std::vector<char32_t> &foldTargets()
{
    static const std::vector<char32_t> targets = [] {
        std::vector<char32_t> list;
        for (const auto &pair : foldSources())
            list.push_back(pair.first);
        // Equal folded characters are neighbours because the source is sorted; removing repeats
        // keeps the order that isByteSearchable() needs for its binary search.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }();
    return targets;
}

// The encodings of every character that folds to `folded`, itself included.
std::vector<std::string> variantsOf(char32_t folded)
{
    std::vector<std::string> out(1);
    appendUtf8(out.back(), folded);
    // foldSources() starts at 0x80, so the ASCII capital is added by hand. For 'k' the result is
    // "k", "K" and the three bytes of KELVIN SIGN.
    if (folded >= 'a' && folded <= 'z')
        out.emplace_back(1, static_cast<char>(folded - 32));
    const auto &pairs = foldSources();
    // Zero is the smallest possible second member, so this lands on the first pair for `folded`,
    // and the loop takes its neighbours until the folded character changes.
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(folded, char32_t(0)));
    for (; it != pairs.end() && it->first == folded; ++it) {
        out.emplace_back();
        appendUtf8(out.back(), it->second);
    }
    return out;
}

// Tells whether a search that folds only ASCII finds every spelling of the character. 'a' passes;
// 'k' and 's' do not, since KELVIN SIGN and the long s fold to them.
bool isByteSearchable(char32_t folded)
{
    if (folded >= kInvalidBase)
        return false;
    const auto &targets = foldTargets();
    return !std::binary_search(targets.begin(), targets.end(), folded);
}

// Only the text is folded here; a needle with a capital letter in it would never match.
inline bool equalFolded(const unsigned char *s, const unsigned char *needle, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        if (kLower[s[k]] != needle[k])
            return false;
    }
    return true;
}

#if defined(ZETTORS_HAVE_AVX2_PATH)
// The candidate scan of findFolded, 32 bytes at a time; returns the first
// position at or after `i` it did not look at, or the hit through `hit`.
__attribute__((target("avx2"))) size_t scanAvx2(const unsigned char *s, size_t size,
                                                const unsigned char *nd, size_t n, size_t i,
                                                size_t &hit)
{
    // The bytes left to compare once the first and last have matched. With a one-byte needle both
    // are the same byte and nothing is left.
    const size_t middle = n >= 2 ? n - 2 : 0;
    const __m256i vFirst = _mm256_set1_epi8(static_cast<char>(nd[0]));
    const __m256i vLast = _mm256_set1_epi8(static_cast<char>(nd[n - 1]));
    // The comparisons are signed, so bytes from 0x80 up count as negative, fail the test against
    // 'A' - 1 and keep their value.
    const __m256i belowA = _mm256_set1_epi8('A' - 1);
    const __m256i aboveZ = _mm256_set1_epi8('Z' + 1);
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    // The second load reads 32 bytes from i + n - 1, so its end, i + n + 31, must not pass size.
    // With n = 4 and size = 40 one round runs at i = 0, and the scan stops at 32 for the caller to
    // finish.
    while (i + n + 31 <= size) {
        // A-Z get the case bit; everything else stays as it is.
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + n - 1));
        a = _mm256_or_si256(a, _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi8(a, belowA),
                                                                 _mm256_cmpgt_epi8(aboveZ, a)),
                                                caseBit));
        b = _mm256_or_si256(b, _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi8(b, belowA),
                                                                 _mm256_cmpgt_epi8(aboveZ, b)),
                                                caseBit));
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, vFirst), _mm256_cmpeq_epi8(b, vLast))));
        while (mask) {
            // Bit j stands for position i + j. Taking the lowest set bit first makes the hit
            // returned the leftmost one.
            const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
            if (equalFolded(s + i + j + 1, nd + 1, middle)) {
                hit = i + j;
                return i;
            }
            // Clears the lowest set bit, moving on to the next candidate in this block.
            mask &= mask - 1;
        }
        i += 32;
    }
    hit = std::string_view::npos;
    return i;
}

// The processor is asked once and the answer kept. scanAvx2() is built for AVX2 whatever the rest
// is built for, so calling it without this check could hit an illegal instruction.
bool hasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

// A segment whose fixed piece lies offset characters into it starts offset
// characters before one of that piece's hits: steps back from each hit in
// turn (find gives the next at or after a byte position) and lets confirm
// decide whether the segment matches there.
template <typename Find, typename Confirm>
bool startFromHits(const unsigned char *s, size_t from, size_t limit, int offset, Find &&find,
                   Confirm &&confirm, size_t &start)
{
    // Each of the offset characters before the piece takes at least one byte, so a hit nearer to
    // `from` could not belong to a segment that starts there or later.
    size_t searchFrom = from + static_cast<size_t>(offset);
    for (;;) {
        const size_t hit = find(searchFrom);
        if (hit == std::string_view::npos)
            return false;
        size_t at = hit;
        int back = offset;
        while (back > 0 && at > from) {
            at = stepBack(s, at, limit);
            --back;
        }
        // Reaching `from` with steps still to go means the segment would begin too early.
        // Confirming is needed even otherwise, because the hit covers only part of the segment.
        if (back == 0 && at >= from && confirm(at)) {
            start = at;
            return true;
        }
        // Advances one byte rather than the length of the piece, so overlapping hits are tried
        // too: for "aa" in "aaab" both 0 and 1 are candidates. Hits come in rising order, so the
        // first confirmed start is the leftmost.
        searchFrom = hit + 1;
    }
}

} // namespace

char32_t likeFold(char32_t c)
{
    return foldValue(c);
}

// The needle must already be folded, and needleHasLetters must be true if it holds any a-z;
// otherwise capitals in the haystack are missed. The widest scan available runs first, and each
// narrower one carries on from the position where the last stopped.
size_t findFolded(std::string_view haystack, std::string_view needle, size_t from,
                  bool needleHasLetters)
{
    const size_t n = needle.size();
    const size_t size = haystack.size();
    // Testing from > size first keeps the unsigned subtraction from wrapping around.
    if (from > size || size - from < n)
        return std::string_view::npos;
    if (n == 0)
        return from;
    // Without letters no haystack byte needs folding, so a plain byte search gives the same
    // answer.
    if (!needleHasLetters) {
        const void *hit = memmem(haystack.data() + from, size - from, needle.data(), n);
        return hit ? static_cast<size_t>(static_cast<const char *>(hit) - haystack.data())
                   : std::string_view::npos;
    }
    const auto *s = reinterpret_cast<const unsigned char *>(haystack.data());
    const auto *nd = reinterpret_cast<const unsigned char *>(needle.data());
    const unsigned char first = nd[0];
    const unsigned char last = nd[n - 1];
    const size_t middle = n >= 2 ? n - 2 : 0;
    size_t i = from;
#if defined(ZETTORS_HAVE_AVX2_PATH)
    if (hasAvx2()) {
        size_t hit;
        i = scanAvx2(s, size, nd, n, i, hit);
        if (hit != std::string_view::npos)
            return hit;
    }
#endif
#if defined(__SSE2__)
    // Candidates are the positions where the first and the last byte match
    // (after folding A-Z); only those are compared in full.
    const __m128i vFirst = _mm_set1_epi8(static_cast<char>(first));
    const __m128i vLast = _mm_set1_epi8(static_cast<char>(last));
    // As in scanAvx2(), signed comparison keeps bytes from 0x80 up out of the A-Z range.
    const __m128i belowA = _mm_set1_epi8('A' - 1);
    const __m128i aboveZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    auto fold = [&](__m128i v) {
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, belowA), _mm_cmplt_epi8(v, aboveZ));
        return _mm_or_si128(v, _mm_and_si128(upper, caseBit));
    };
    // Both 16-byte loads must end within size. With n = 3 and size = 20 the block at 0 is scanned,
    // the next would pass the end, and the loop below checks positions 16 and 17.
    while (i + n + 15 <= size) {
        const __m128i a = fold(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)));
        const __m128i b = fold(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + n - 1)));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vFirst), _mm_cmpeq_epi8(b, vLast))));
        while (mask) {
            const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
            if (equalFolded(s + i + j + 1, nd + 1, middle))
                return i + j;
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    // Covers the positions too close to the end for a full block, or all of them where no vector
    // code is compiled in.
    for (; i + n <= size; ++i) {
        if (kLower[s[i]] == first && kLower[s[i + n - 1]] == last &&
            equalFolded(s + i + 1, nd + 1, middle))
            return i;
    }
    return std::string_view::npos;
}

// Bytes are compared exactly, without folding: the needles spell out each variant themselves. They
// must not be empty, since their first and last bytes are read.
size_t findAnyOf(std::string_view haystack, const std::vector<std::string> &needles, size_t from)
{
    const size_t size = haystack.size();
    const auto *s = reinterpret_cast<const unsigned char *>(haystack.data());
    auto startsAt = [&](size_t p) {
        for (const std::string &needle : needles) {
            // The needles can differ in length, so each is checked against the end of the text
            // separately.
            if (p + needle.size() <= size && std::memcmp(s + p, needle.data(), needle.size()) == 0)
                return true;
        }
        return false;
    };
    size_t longest = 0;
    for (const std::string &needle : needles)
        longest = std::max(longest, needle.size());
    size_t i = from;
#if defined(__SSE2__)
    // Candidates: the first and the last byte of some needle are in place.
    if (needles.size() <= 4 && longest >= 1) {
        // Four slots are enough because the block is entered only for up to four needles; a longer
        // list is handled by the plain loop at the end.
        __m128i first[4], last[4];
        size_t length[4];
        for (size_t k = 0; k < needles.size(); ++k) {
            first[k] = _mm_set1_epi8(needles[k].front());
            last[k] = _mm_set1_epi8(needles[k].back());
            length[k] = needles[k].size();
        }
        // Uses the longest needle, so that the second load stays inside the text for each of them.
        while (i + longest + 15 <= size) {
            unsigned mask = 0;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            for (size_t k = 0; k < needles.size(); ++k) {
                const __m128i b =
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + length[k] - 1));
                // The masks of all needles are merged, so a bit no longer says which needle it
                // came from, and inner bytes are still unchecked; startsAt() settles both.
                mask |= static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi8(a, first[k]), _mm_cmpeq_epi8(b, last[k]))));
            }
            while (mask) {
                const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
                if (startsAt(i + j))
                    return i + j;
                mask &= mask - 1;
            }
            i += 16;
        }
    }
#endif
    for (; i < size; ++i) {
        if (startsAt(i))
            return i;
    }
    return std::string_view::npos;
}

// Expects a character that is already folded, because the members are stored folded.
bool LikePattern::CharClass::contains(char32_t c) const
{
    bool member;
    if (c < 128) {
        // Two 64-bit words hold the ASCII members: 'a' is 97, so it is bit 33 of word 1.
        member = (ascii[c >> 6] >> (c & 63)) & 1;
    } else {
        member = std::any_of(ranges.begin(), ranges.end(),
                             [c](const auto &r) { return c >= r.first && c <= r.second; });
    }
    // Flips the answer for a negated class. An invalid byte is never a listed member unless the
    // class names it, so "[^a]" accepts it.
    return member != negated;
}

// Works on decoded characters rather than bytes, so that '_', the escape and class members each
// mean one whole character. The order of the tests matters: the escape is looked at before the
// wildcards.
LikePattern::LikePattern(std::string_view pattern, char32_t escape) : m_escape(escape)
{
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.data());
    std::vector<char32_t> cps;
    for (size_t at = 0; at < pattern.size();) {
        char32_t c;
        at += decode(p, at, pattern.size(), c);
        cps.push_back(c);
    }

    // There is one segment from the start and one more for each run of '%', so front() and back()
    // exist even for an empty pattern. "a%b%%c" gives the three segments a, b and c.
    m_segments.emplace_back();
    auto literal = [this](char32_t c) {
        m_segments.back().tokens.push_back({Token::Literal, foldValue(c), -1});
    };
    const size_t n = cps.size();
    for (size_t i = 0; i < n;) {
        const char32_t c = cps[i];
        if (escape != kNoEscape && c == escape) {
            // An escape that ends the pattern has nothing to protect and stands for itself.
            literal(i + 1 < n ? cps[i + 1] : c);
            i += 2;
            continue;
        }
        if (c == '%') {
            m_hasRun = true;
            // Neighbouring '%' mean the same as one, so they are skipped together and add a single
            // segment.
            while (i < n && cps[i] == '%')
                ++i;
            m_segments.emplace_back();
            continue;
        }
        if (c == '_') {
            m_segments.back().tokens.push_back({Token::AnyOne, 0, -1});
            ++i;
            continue;
        }
        if (c == '[') {
            size_t j = i + 1;
            bool negated = false;
            if (j < n && (cps[j] == '^' || cps[j] == '!')) {
                negated = true;
                ++j;
            }
            // The first ']' closes the class, so ']' cannot be a member: "[]a]" is an empty class
            // followed by the literals "a]".
            const auto close =
                std::find(cps.begin() + static_cast<std::ptrdiff_t>(j), cps.end(), U']');
            if (close == cps.end()) {
                // Only the '[' is consumed; whatever follows it, including '^' or '_', is read
                // again as ordinary pattern text.
                literal(c);
                ++i;
                continue;
            }
            const size_t k = static_cast<size_t>(close - cps.begin());
            if (j == k) {
                // "[]" is nothing at all; "[^]" excludes nothing.
                if (negated)
                    m_segments.back().tokens.push_back({Token::AnyOne, 0, -1});
                i = k + 1;
                continue;
            }
            CharClass cls;
            cls.negated = negated;
            auto add = [&cls](char32_t lo, char32_t hi) {
                // A range that crosses 128 is split: for [a-é] the bits for 0x61 to 0x7F are set
                // and 0x80 to 0xE9 goes into the ranges.
                for (char32_t x = lo; x <= hi && x < 128; ++x)
                    cls.ascii[x >> 6] |= uint64_t(1) << (x & 63);
                if (hi >= 128)
                    cls.ranges.emplace_back(std::max<char32_t>(lo, 128), hi);
            };
            for (size_t m = j; m < k; ++m) {
                // Ends of ranges are folded before they are compared, since contains() sees folded
                // characters.
                const char32_t lo = foldValue(cps[m]);
                // A '-' makes a range only with a member on both sides before the ']'. In "[a-]"
                // the test fails at 'a', so 'a' and '-' are added one by one.
                if (m + 2 < k && cps[m + 1] == '-') {
                    const char32_t hi = foldValue(cps[m + 2]);
                    // A range whose folded ends are in reverse order adds no members but is still
                    // consumed. Folding can cause this: [Z-a] becomes z to a.
                    if (lo <= hi)
                        add(lo, hi);
                    m += 2;
                } else {
                    add(lo, lo);
                }
            }
            // Tokens refer to classes by index, which stays valid when the vector grows and moves
            // its elements.
            m_classes.push_back(std::move(cls));
            m_segments.back().tokens.push_back(
                {Token::Class, 0, static_cast<int>(m_classes.size() - 1)});
            i = k + 1;
            continue;
        }
        literal(c);
        ++i;
    }
    // Runs last because an anchor depends on all the tokens of its segment.
    for (Segment &segment : m_segments)
        chooseAnchor(segment);
}

// Picks how findSegment() will look for the segment: the longest byte-searchable run, else one
// literal with few spellings, else neither, which leaves trying every character.
void LikePattern::chooseAnchor(Segment &segment)
{
    size_t bestStart = 0;
    std::string best;
    std::string run;
    size_t runStart = 0;
    auto finish = [&] {
        // Length is measured in bytes, and a tie keeps the earlier run. "book_12" has the runs
        // "boo" and "12", because 'k' is not searchable, so "boo" wins.
        if (run.size() > best.size()) {
            best = run;
            bestStart = runStart;
        }
        run.clear();
    };
    for (size_t t = 0; t < segment.tokens.size(); ++t) {
        const Token &token = segment.tokens[t];
        if (token.kind == Token::Literal && isByteSearchable(token.ch)) {
            if (run.empty())
                runStart = t;
            appendUtf8(run, token.ch);
        } else {
            finish();
        }
    }
    finish();
    segment.anchor = best;
    // Counted in tokens, not bytes. Each token consumes one character, so this is also how many
    // characters to step back from a hit: 2 for "been" in "a_been".
    segment.anchorOffset = static_cast<int>(bestStart);
    segment.anchorHasLetters =
        std::any_of(best.begin(), best.end(), [](char b) { return b >= 'a' && b <= 'z'; });
    if (!best.empty())
        return;
    for (size_t t = 0; t < segment.tokens.size(); ++t) {
        // A stray byte may sit inside a whole character: no byte search for it.
        if (segment.tokens[t].kind != Token::Literal || segment.tokens[t].ch >= kInvalidBase)
            continue;
        std::vector<std::string> variants = variantsOf(segment.tokens[t].ch);
        // More spellings than findAnyOf() scans in blocks would make the search slow, so another
        // literal is tried.
        if (variants.size() > 4)
            continue;
        // The first suitable literal is taken. For "sk" that is 's', found as "s", "S" or the long
        // s, with no characters to step back over.
        segment.variantToken = static_cast<int>(t);
        segment.variants = std::move(variants);
        return;
    }
}

// Compares the segment with the text from `at`, one character per token, and sets `end` just past
// the last one. On failure `end` is left as it was; a segment without tokens matches with end
// equal to `at`.
bool LikePattern::matchAt(const Segment &segment, const char *text, size_t at, size_t limit,
                          size_t &end) const
{
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    for (const Token &token : segment.tokens) {
        // The text ran out while tokens remain; even '_' needs a character.
        if (at >= limit)
            return false;
        char32_t c;
        if (s[at] < 0x80) {
            c = kLower[s[at]];
            ++at;
        } else {
            // Decoding stops at limit, so a character cannot reach into text reserved for the last
            // segment.
            at += decode(s, at, limit, c);
            c = foldValue(c);
        }
        switch (token.kind) {
        case Token::Literal:
            if (c != token.ch)
                return false;
            break;
        case Token::AnyOne:
            break;
        case Token::Class:
            if (!m_classes[static_cast<size_t>(token.charClass)].contains(c))
                return false;
            break;
        }
    }
    end = at;
    return true;
}

// Finds the leftmost place in [from, limit) where the whole segment matches. `start` and `end` are
// meaningful only when it returns true; `end` is then the one matchAt() set for that start.
bool LikePattern::findSegment(const Segment &segment, const char *text, size_t from, size_t limit,
                              size_t &start, size_t &end) const
{
    // A segment between two '%' can be empty, as in "%[]%", and then matches where it stands
    // without using any text.
    if (segment.tokens.empty()) {
        start = end = from;
        return from <= limit;
    }
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    if (segment.anchor.empty() && segment.variantToken >= 0) {
        const std::string_view haystack(text, limit);
        return startFromHits(
            s, from, limit, segment.variantToken,
            [&](size_t at) { return findAnyOf(haystack, segment.variants, at); },
            [&](size_t at) { return matchAt(segment, text, at, limit, end); }, start);
    }
    if (segment.anchor.empty()) {
        // With no bytes to search for, as for a segment of only '_' and classes, each character
        // boundary is tried in turn.
        for (size_t at = from; at < limit;) {
            if (matchAt(segment, text, at, limit, end)) {
                start = at;
                return true;
            }
            char32_t c;
            at += decode(s, at, limit, c);
        }
        return false;
    }
    // The view ends at limit, so no hit can run into the part taken by the last segment.
    const std::string_view haystack(text, limit);
    return startFromHits(
        s, from, limit, segment.anchorOffset,
        [&](size_t at) {
            return findFolded(haystack, segment.anchor, at, segment.anchorHasLetters);
        },
        [&](size_t at) { return matchAt(segment, text, at, limit, end); }, start);
}

// Each segment starts with an empty run, so literals on either side of a '%' are not joined. An
// invalid pattern byte appears as a value above U+10FFFF.
std::vector<std::u32string> LikePattern::literalRuns() const
{
    std::vector<std::u32string> runs;
    for (const Segment &segment : m_segments) {
        std::u32string run;
        for (const Token &token : segment.tokens) {
            if (token.kind == Token::Literal) {
                run += token.ch;
            } else if (!run.empty()) {
                runs.push_back(std::move(run));
                run.clear();
            }
        }
        if (!run.empty())
            runs.push_back(std::move(run));
    }
    return runs;
}

bool LikePattern::matches(std::string_view value) const
{
    const char *text = value.data();
    const size_t size = value.size();
    size_t end = 0;
    // Without '%' there is a single segment, and it has to use up the whole value; otherwise "ab"
    // would match "abc".
    if (!m_hasRun)
        return matchAt(m_segments.front(), text, 0, size, end) && end == size;

    size_t pos = 0;
    const Segment &head = m_segments.front();
    if (!head.tokens.empty()) {
        if (!matchAt(head, text, 0, size, end))
            return false;
        pos = end;
    }
    size_t limit = size;
    const Segment &tail = m_segments.back();
    // The last segment has a fixed number of characters, so its only possible start is that many
    // characters before the end of the value.
    if (!tail.tokens.empty()) {
        const auto *s = reinterpret_cast<const unsigned char *>(text);
        size_t at = size;
        for (size_t k = 0; k < tail.tokens.size(); ++k) {
            // The last segment may not share characters with the first. "ab%ba" against "aba" has
            // pos = 2; one step back reaches 2, and the second is refused.
            if (at <= pos)
                return false;
            at = stepBack(s, at, size);
        }
        if (at < pos || !matchAt(tail, text, at, size, end) || end != size)
            return false;
        // The middle segments must fit before the last one.
        limit = at;
    }
    // Taking the leftmost match for each segment leaves the most room for those after it, so no
    // choice has to be undone. For "a%b%c" on "abbc", pos is 1 and limit is 3; 'b' is found at 1
    // and the value matches.
    for (size_t i = 1; i + 1 < m_segments.size(); ++i) {
        size_t start = 0;
        if (!findSegment(m_segments[i], text, pos, limit, start, end))
            return false;
        pos = end;
    }
    return true;
}

const std::vector<std::pair<char32_t, char32_t>> &likeFoldSources()
{
    return foldSources();
}

// Walks the segments in order and puts an AnyRun between neighbours, so a pattern that starts or
// ends with '%' yields one there too, next to the empty segment.
std::vector<LikePattern::Piece> LikePattern::pieces() const
{
    std::vector<Piece> out;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (i > 0)
            out.push_back({Piece::AnyRun});
        for (const Token &token : m_segments[i].tokens) {
            if (token.kind == Token::Literal) {
                out.push_back({Piece::Literal, token.ch});
            } else if (token.kind == Token::AnyOne) {
                out.push_back({Piece::AnyOne});
            } else {
                const CharClass &cls = m_classes[size_t(token.charClass)];
                Piece piece{Piece::Class};
                piece.negated = cls.negated;
                for (char32_t x = 0; x < 128; ++x) {
                    if (!((cls.ascii[x >> 6] >> (x & 63)) & 1))
                        continue;
                    // Joins neighbouring bits into ranges: the members a, b, c and x become (a, c)
                    // and (x, x).
                    if (!piece.folded.empty() && piece.folded.back().second + 1 == x)
                        piece.folded.back().second = x;
                    else
                        piece.folded.emplace_back(x, x);
                }
                // The ranges beyond ASCII are appended as they were written in the class, neither
                // sorted nor merged, so [a-é] comes out as two adjoining ranges and repeated
                // members can overlap.
                piece.folded.insert(piece.folded.end(), cls.ranges.begin(), cls.ranges.end());
                out.push_back(std::move(piece));
            }
        }
    }
    return out;
}

} // namespace zettors
