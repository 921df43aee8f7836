#include "store/normaliser.h"

#include "startup/textcodec.h"

#include <algorithm>
#include <array>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zettors
{

// The rules of trimText, in the order they apply:
//   1. "/ZQB@ZQB, ", "/ZQB, ", "/ZQBNE@ZQBNE, " and "/ZQBNE, " (any letter
//      case) each become the upper-case suffix, its comma and CR LF, so a
//      list of such addresses gets one address per line.
//   2.-4. Spaces right before a CR go, then ideographic spaces (U+3000)
//      right before a CR, then tabs right before a CR. An LF that follows no
//      CR counts as a CR LF here, so a text with LF line breaks (as files
//      written on Linux have) loses its trailing blanks as the same text
//      with CR LF breaks does, and both come out the same.
//   5.-6. CR LF becomes LF until none is left, then every CR becomes LF.
//   7.-8. Spaces right after an LF go, then U+3000 right after an LF.
//   9. Every LF becomes CR LF.
//   10. Three CR LF in a row become two until no three are left.
//   11.-12. Leading and trailing CR LF go.
//   13. Three spaces in a row become one until no three are left.
//   14. The 26 voiced katakana listed below are removed.
// Each "until" rule done as a loop of replacements is quadratic on texts
// such as a line ending in a million blanks. Every such loop converges to
// something a single pass can produce; the reasons are given where each pass
// is built. Together the passes give the very same text as the loops.

namespace
{

constexpr char16_t Cr = u'\r';
constexpr char16_t Lf = u'\n';
constexpr char16_t Space = u' ';
constexpr char16_t IdeographicSpace = u'\u3000';
constexpr char16_t Tab = u'\t';

// --- Rule 1 ---------------------------------------------------------------

// The four address-list suffixes in lower case, in the order the rule names
// them. Every one starts with the only "/" it contains and ends with the only
// ", " it contains, and no two of them agree up to the shorter one's comma
// (they part at their fifth or seventh character). So no two matches, of the
// same suffix or of different ones, can overlap in the text, and a
// replacement ("," + CR LF instead of ", ") cannot take part in a later
// match. Replacing the four one after the other therefore equals one scan
// that tries all four at every "/".
struct AddressSuffix {
    std::u16string_view lower;       // what is looked for, in any letter case
    std::u16string_view replacement; // as written in the rule: upper case
};
constexpr std::array<AddressSuffix, 4> AddressSuffixes = {{
    {u"/zqb@zqb, ", u"/ZQB@ZQB,\r\n"},
    {u"/zqb, ", u"/ZQB,\r\n"},
    {u"/zqbne@zqbne, ", u"/ZQBNE@ZQBNE,\r\n"},
    {u"/zqbne, ", u"/ZQBNE,\r\n"},
}};

// Case-insensitive for the ASCII letters, exact for everything else. No
// character outside ASCII folds to z, q, b, n or e.
bool matchesAt(const char16_t *text, qsizetype left, std::u16string_view lower)
{
    if (left < qsizetype(lower.size()))
        return false;
    for (size_t k = 0; k < lower.size(); ++k) {
        const char16_t want = lower[k];
        char16_t got = text[k];
        if (want >= u'a' && want <= u'z' && got >= u'A' && got <= u'Z')
            got = char16_t(got + (u'a' - u'A'));
        if (got != want)
            return false;
    }
    return true;
}

QString breakAddressLists(const QString &text)
{
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    QString out;
    qsizetype copied = 0; // text[0, copied) is already in out
    for (qsizetype i = 0; i < n; ++i) {
        if (src[i] != u'/')
            continue;
        for (const AddressSuffix &suffix : AddressSuffixes) {
            if (!matchesAt(src + i, n - i, suffix.lower))
                continue;
            if (out.isNull())
                out.reserve(n + n / 8 + 2);
            out.append(QStringView(src + copied, i - copied));
            out.append(QStringView(suffix.replacement));
            i += qsizetype(suffix.lower.size()) - 1;
            copied = i + 1;
            break;
        }
    }
    if (out.isNull())
        return text;
    out.append(QStringView(src + copied, n - copied));
    return out;
}

// --- Rules 2 to 4 ---------------------------------------------------------

// Removing a space before a CR until none is left removes, for every CR, the
// whole run of spaces right before it; nothing else changes. Rules 3 and 4
// do the same for U+3000 and tabs on what rule 2 left. Since blanks are only
// ever removed right before a line end, the blanks before one at the moment
// it is reached in a left-to-right copy are exactly those the rules see. So:
// copy, and at each line end take back the spaces, then the U+3000s, then
// the tabs at the end of what was copied. Each character is taken back at
// most once.
//
// A lone LF is read as CR LF. It is copied as the LF alone: rule 5 makes a
// single LF of CR...CR LF whatever the number of CRs, so the CR it stands
// for would make no difference to the result. An LF right after a CR needs
// no test of its own: a CR is no blank, so nothing is taken back before it.
bool isBlankBeforeLineEnd(char16_t c)
{
    return c == Space || c == IdeographicSpace || c == Tab;
}

bool hasBlankBeforeLineEnd(const char16_t *src, qsizetype n)
{
    for (qsizetype i = 1; i < n; ++i) {
        if ((src[i] == Cr || src[i] == Lf) && isBlankBeforeLineEnd(src[i - 1]))
            return true;
    }
    return false;
}

QString trimBeforeLineEnds(const QString &text)
{
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    // Most texts have no blank before any line end; they stay as they are,
    // without a copy.
    if (!hasBlankBeforeLineEnd(src, n))
        return text;
    const QStringView view(text);
    QString out(n, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    qsizetype len = 0;
    qsizetype i = 0;
    // The next CR and LF, found with the vectorised search and kept until
    // the copy passes them.
    qsizetype nextCr = view.indexOf(Cr);
    qsizetype nextLf = view.indexOf(Lf);
    while (i < n) {
        if (nextCr != -1 && nextCr < i)
            nextCr = view.indexOf(Cr, i);
        if (nextLf != -1 && nextLf < i)
            nextLf = view.indexOf(Lf, i);
        // Everything up to the next line end goes over as it is.
        const qsizetype next = nextCr == -1   ? nextLf
                               : nextLf == -1 ? nextCr
                                              : std::min(nextCr, nextLf);
        const qsizetype runEnd = next < 0 ? n : next;
        std::copy(src + i, src + runEnd, dst + len);
        len += runEnd - i;
        i = runEnd;
        if (i == n)
            break;
        while (len > 0 && dst[len - 1] == Space)
            --len;
        while (len > 0 && dst[len - 1] == IdeographicSpace)
            --len;
        while (len > 0 && dst[len - 1] == Tab)
            --len;
        dst[len++] = src[i];
        ++i;
    }
    out.truncate(len);
    return out;
}

// --- Rules 5 to 14 --------------------------------------------------------

// Rule 14's characters, all in the katakana block U+30A0 to U+30FF.
constexpr std::u16string_view RemovedKatakana =
    u"ゴガギグゲザジズヅデドポベプビパヴボペブピバヂダゾゼ";
constexpr char16_t KatakanaBlock = 0x30A0;
constexpr auto RemovedKatakanaTable = [] {
    std::array<bool, 0x60> table{};
    for (char16_t c : RemovedKatakana)
        table[c - KatakanaBlock] = true;
    return table;
}();
static_assert(RemovedKatakana.size() == 26);

bool isRemovedKatakana(char16_t c)
{
    const unsigned offset = unsigned(c) - KatakanaBlock;
    return offset < RemovedKatakanaTable.size() && RemovedKatakanaTable[offset];
}

// Receives the text as rules 5 to 8 leave it (characters, and line breaks
// standing for its LFs) and writes what rules 9 to 14 make of it.
//
// Rule 9 turns each LF into one CR LF, so "three CR LF in a row" are three
// line breaks with nothing between them. One pass of rule 10 turns a run of
// k >= 3 breaks into 2*(k div 3) + (k mod 3) breaks, which is fewer than k
// and still at least 2; so the loop ends with every run of three or more at
// exactly two, and shorter runs untouched. Rules 11 and 12 then drop every
// break before the first character and after the last one. Hence: breaks
// wait in `m_pendingBreaks` (at most two) and are written only when another
// character follows, and only if some character came before.
//
// One pass of rule 13 turns a run of k >= 3 spaces into (k div 3) + (k mod 3)
// spaces, which removes 2*(k div 3) spaces: fewer spaces, same parity. So
// the loop ends with every run of three or more at one space when it was odd
// and two when it was even; runs of one and two are already that. Space runs
// are not merged by rules 10 to 12 (a dropped break has no character on one
// side), so each run of spaces that reaches us is one run of rule 13.
//
// Rule 14 comes last: a removed katakana still ends a run of spaces and
// still counts as a character for rules 10 to 13; it is just not written.
class LineEmitter
{
public:
    explicit LineEmitter(qsizetype capacity) : m_out(capacity, Qt::Uninitialized)
    {
        m_dst = reinterpret_cast<char16_t *>(m_out.data());
    }

    void put(char16_t c)
    {
        if (c == Space) {
            flushBreaks();
            ++m_spaceRun;
            return;
        }
        flushSpaces();
        flushBreaks();
        m_started = true;
        if (!isRemovedKatakana(c))
            m_dst[m_len++] = c;
    }

    // The same as put() for each of `count` characters that are neither
    // spaces nor removed katakana (nor line breaks): after the first, there
    // is nothing left to flush.
    void putPlain(const char16_t *run, qsizetype count)
    {
        flushSpaces();
        flushBreaks();
        m_started = true;
        std::copy(run, run + count, m_dst + m_len);
        m_len += count;
    }

    void lineBreak()
    {
        flushSpaces();
        if (m_started && m_pendingBreaks < 2)
            ++m_pendingBreaks;
    }

    QString finish()
    {
        flushSpaces();
        m_out.truncate(m_len); // trailing breaks are dropped
        return std::move(m_out);
    }

private:
    void flushSpaces()
    {
        if (m_spaceRun == 0)
            return;
        m_dst[m_len++] = Space;
        if (m_spaceRun % 2 == 0)
            m_dst[m_len++] = Space;
        m_spaceRun = 0;
        m_started = true;
    }

    // Every character read gives at most one character out, except a break
    // made from a single CR or LF, which gives two: the caller sizes the
    // buffer for that.
    void flushBreaks()
    {
        for (; m_pendingBreaks > 0; --m_pendingBreaks) {
            m_dst[m_len++] = Cr;
            m_dst[m_len++] = Lf;
        }
    }

    QString m_out;
    char16_t *m_dst = nullptr;
    qsizetype m_len = 0;
    qsizetype m_spaceRun = 0;
    int m_pendingBreaks = 0;
    bool m_started = false; // a character (or space) has been put
};

// Rule 5 replaces CR LF by LF until none is left: each pass shortens every
// run of CRs that ends in an LF by one, so CR...CR LF becomes a single LF,
// and a CR not followed (after its run) by an LF is left for rule 6, which
// makes it one LF of its own. Rules 7 and 8 then drop the spaces right after
// each LF, and after that the U+3000s right after it. Rules 5 and 6 touch
// nothing but CRs and LFs, so the characters after an LF in their result are
// the characters after the CRs and LFs just read.
// The CRs and LFs of a text, eight code units at a time where the processor
// can: this sizes the output of a text of a hundred megabytes.
qsizetype countBreakCharacters(const char16_t *src, qsizetype n)
{
    qsizetype count = 0;
    qsizetype k = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(short(Cr));
    const __m128i lf = _mm_set1_epi16(short(Lf));
    for (; k + 8 <= n; k += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + k));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf));
        // Two mask bits per code unit.
        count += __builtin_popcount(unsigned(_mm_movemask_epi8(hits))) / 2;
    }
#endif
    for (; k < n; ++k)
        count += (src[k] == Cr) | (src[k] == Lf);
    return count;
}

QString breakAndSqueeze(const QString &text)
{
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    LineEmitter out(n + countBreakCharacters(src, n));
    qsizetype i = 0;
    const auto isPlain = [](char16_t c) {
        return c != Cr && c != Lf && c != Space && !isRemovedKatakana(c);
    };
    while (i < n) {
        const char16_t c = src[i];
        if (isPlain(c)) {
            qsizetype j = i + 1;
            while (j < n && isPlain(src[j]))
                ++j;
            out.putPlain(src + i, j - i);
            i = j;
            continue;
        }
        if (c != Cr && c != Lf) {
            out.put(c);
            ++i;
            continue;
        }
        if (c == Lf) {
            out.lineBreak();
            ++i;
        } else {
            qsizetype j = i;
            while (j < n && src[j] == Cr)
                ++j;
            if (j < n && src[j] == Lf) {
                out.lineBreak();
                ++j;
            } else {
                for (qsizetype k = i; k < j; ++k)
                    out.lineBreak();
            }
            i = j;
        }
        while (i < n && src[i] == Space)
            ++i;
        while (i < n && src[i] == IdeographicSpace)
            ++i;
    }
    return out.finish();
}

} // namespace

QString trimText(const QString &text)
{
    if (text.isEmpty())
        return text;
    return breakAndSqueeze(trimBeforeLineEnds(breakAddressLists(text)));
}

QString keepShape(const QString &text)
{
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype n = text.size();
    while (n > 0 && (src[n - 1] == Cr || src[n - 1] == Lf))
        --n;
    QString out;
    out.reserve(n + n / 32 + 8);
    qsizetype start = 0; // of the run copied next
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c != Cr && c != Lf)
            continue;
        out.append(QStringView(src + start, i - start));
        out.append(u"\r\n");
        if (c == Cr && i + 1 < n && src[i + 1] == Lf)
            ++i;
        start = i + 1;
    }
    out.append(QStringView(src + start, n - start));
    return out;
}

// --- cleanCtrlChars -------------------------------------------------------

// The rule goes through the text position by position and, when the
// character there has a control code, replaces every occurrence of that
// character in the whole text. The replacements (space, "?") are themselves
// characters the rule keeps, and a character once replaced never comes back,
// so the outcome depends only on each character's own code: one pass that
// maps every character by its code gives the same text. A surrogate pair is
// one character: the code page either encodes it (it stays) or not (both
// halves become "?"), which keeps the length.

namespace
{

enum class Action : quint8 { Unknown, Keep, ToSpace, ToQuestionMark };

Action actionForCode(int code)
{
    if ((code >= 0 && code <= 8) || code == 11 || code == 12 || (code >= 14 && code <= 31) ||
        (code >= 129 && code <= 255))
        return Action::ToSpace;
    if (code == 63)
        return Action::ToQuestionMark;
    return Action::Keep;
}

struct CodeCache {
    using PlaneTable = std::array<Action, 0x100000>;
    std::array<Action, 0x10000> units{}; // single code units, lone surrogates included
    std::unique_ptr<PlaneTable> pairs;   // characters beyond U+FFFF, made when first met
};

QString cleanWith(const QString &text, CodeCache &cache, CharCodeFunction codeOf)
{
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    QString out;
    char16_t *dst = nullptr;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = src[i];
        qsizetype width = 1;
        Action action;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            width = 2;
            if (!cache.pairs)
                cache.pairs = std::make_unique<CodeCache::PlaneTable>();
            Action &known = (*cache.pairs)[QChar::surrogateToUcs4(c, src[i + 1]) - 0x10000];
            if (known == Action::Unknown)
                known = actionForCode(codeOf(text, i));
            action = known;
        } else {
            action = cache.units[c];
            if (action == Action::Unknown) {
                action = actionForCode(codeOf(text, i));
                cache.units[c] = action;
            }
        }
        if (action != Action::Keep) {
            const char16_t replacement = action == Action::ToSpace ? Space : u'?';
            if (width == 2 || c != replacement) {
                if (!dst) {
                    out = text;
                    dst = reinterpret_cast<char16_t *>(out.data()); // detaches
                }
                dst[i] = replacement;
                if (width == 2)
                    dst[i + 1] = replacement;
            }
        }
        i += width;
    }
    return dst ? out : text;
}

// The codes of the configured code page, kept between calls: asking the
// converter costs far more than a table look-up, and the maintenance tools
// clean every record of a table in a row.
struct AnsiCodeCache {
    QString codePage;
    std::unique_ptr<CodeCache> codes;
};

CodeCache &ansiCodeCache()
{
    thread_local AnsiCodeCache cache;
    const QString current = ansiCodePage();
    if (!cache.codes || cache.codePage != current) {
        cache.codes = std::make_unique<CodeCache>();
        cache.codePage = current;
    }
    return *cache.codes;
}

} // namespace

QString cleanCtrlChars(const QString &text)
{
    if (text.isEmpty())
        return text;
    return cleanWith(text, ansiCodeCache(), &ansiCharCodeAt);
}

QString cleanCtrlChars(const QString &text, CharCodeFunction codeOf)
{
    if (text.isEmpty())
        return text;
    auto codes = std::make_unique<CodeCache>();
    return cleanWith(text, *codes, codeOf);
}

} // namespace zettors
