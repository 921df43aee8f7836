// The registered LIKE, called through SQLite as the search calls it, against
// a plain dynamic-programming matcher written from the wildcard rules; and
// over raw bytes (invalid UTF-8 included) against the matcher used directly.

#include "common/fuzzsupport.h"
#include "store/likepattern.h"
#include "store/sqlfunctions.h"

#include <QList>

#include <sqlite3.h>

#include <vector>

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

// Counted in UTF-16 units. Together they hold the reference matcher's table to 65 by 257 cells,
// 16,705 for one value. Raw inputs skip both limits, as they never reach that matcher.
constexpr qsizetype kMaxPattern = 64;
constexpr qsizetype kMaxValue = 256;

// One element of a pattern. ch matters for Literal only, negated and members for Class only.
struct Token {
    enum Kind { Literal, AnyOne, AnyRun, Class } kind;
    uint ch = 0;
    bool negated = false;
    std::vector<std::pair<uint, uint>> members; // folded, inclusive ranges
};

// Folds each code point to exactly one other, so the result keeps the length of raw and the same
// index means the same character in both lists.
QList<uint> folded(const QList<uint> &raw)
{
    QList<uint> out = raw;
    for (uint &c : out)
        c = QChar::toCaseFolded(c);
    return out;
}

// Splits a pattern into tokens. Syntax is read from the raw characters, so the escape is matched
// with its exact case, while the characters stored in tokens come from the folded list.
std::vector<Token> tokens(const QString &pattern, char32_t escape)
{
    const QList<uint> raw = pattern.toUcs4();
    const QList<uint> p = folded(raw);
    const qsizetype n = raw.size();
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < n) {
        // Tested before the wildcards, so an escape of '%' or '_' loses its wildcard meaning. An
        // escape at the very end stands for itself: with '!', the pattern "a!" is the two literals
        // "a" and "!".
        if (escape != LikePattern::kNoEscape && raw[i] == escape) {
            out.push_back({Token::Literal, i + 1 < n ? p[i + 1] : p[i]});
            i = qMin(i + 2, n);
        } else if (raw[i] == '%') {
            out.push_back({Token::AnyRun});
            ++i;
        } else if (raw[i] == '_') {
            out.push_back({Token::AnyOne});
            ++i;
        } else if (raw[i] == '[') {
            qsizetype first = i + 1;
            const bool negated = first < n && (raw[first] == '^' || raw[first] == '!');
            if (negated)
                ++first;
            // The escape is not looked at inside brackets: the first ']' closes the class even
            // with an escape before it.
            qsizetype close = first;
            while (close < n && raw[close] != ']')
                ++close;
            if (close == n) { // no closing bracket: the '[' is itself
                out.push_back({Token::Literal, p[i]});
                ++i;
                continue;
            }
            if (close == first) { // "[]" stands for nothing, "[^]" for any one character
                if (negated)
                    out.push_back({Token::AnyOne});
            } else {
                Token t{Token::Class};
                t.negated = negated;
                for (qsizetype k = first; k < close; ++k) {
                    // A '-' makes a range only with a character on both sides inside the brackets:
                    // "[x-z]" is one range, "[a-]" holds "a" and "-". Endpoints are folded like
                    // the value, and a reversed range such as "[z-a]" matches nothing.
                    if (k + 2 < close && raw[k + 1] == '-') {
                        t.members.push_back({p[k], p[k + 2]});
                        k += 2;
                    } else {
                        t.members.push_back({p[k], p[k]});
                    }
                }
                out.push_back(t);
            }
            i = close + 1;
        } else {
            out.push_back({Token::Literal, p[i]});
            ++i;
        }
    }
    return out;
}

// Fills a table from the ends of pattern and value back to their starts, so the answer for the
// whole of both ends up in cell(0, 0). Nothing is shared with LikePattern except the constant for
// no escape.
bool referenceLike(const QString &pattern, const QString &value, char32_t escape)
{
    const std::vector<Token> t = tokens(pattern, escape);
    const QList<uint> v = folded(value.toUcs4());
    const size_t T = t.size(), m = size_t(v.size());
    // at[i][j]: tokens from i match the value from j.
    std::vector<char> at((T + 1) * (m + 1), 0);
    auto cell = [&](size_t i, size_t j) -> char & { return at[i * (m + 1) + j]; };
    // No tokens left and no value left is a match; the other cells of that last row stay 0.
    cell(T, m) = 1;
    // Both indexes run downwards because a cell depends on cells at i + 1 and j + 1. Testing
    // before the decrement lets the unsigned counters reach 0 without wrapping.
    for (size_t i = T; i-- > 0;) {
        for (size_t j = m + 1; j-- > 0;) {
            const Token &k = t[i];
            bool r = false;
            switch (k.kind) {
            case Token::AnyRun:
                // The run either ends here or takes one more character and stays open. For "%b"
                // and "ab", cell(1, 1) is true, which makes cell(0, 1) and through it cell(0, 0)
                // true.
                r = cell(i + 1, j) || (j < m && cell(i, j + 1));
                break;
            case Token::AnyOne:
                // Without j < m, column m + 1 would land in the next row of the flat table.
                r = j < m && cell(i + 1, j + 1);
                break;
            case Token::Literal:
                r = j < m && v[j] == k.ch && cell(i + 1, j + 1);
                break;
            case Token::Class: {
                // Even a negated class needs a character, so at the end of the value r stays
                // false.
                if (j == m)
                    break;
                bool member = false;
                for (const auto &[low, high] : k.members)
                    member = member || (v[j] >= low && v[j] <= high);
                // True for a member of a plain class or a non-member of a negated one.
                r = member != k.negated && cell(i + 1, j + 1);
                break;
            }
            }
            cell(i, j) = r;
        }
    }
    return cell(0, 0);
}

// One connection with the program's functions, and the two statements.
struct Sql {
    sqlite3 *db = nullptr;
    sqlite3_stmt *plain = nullptr;
    sqlite3_stmt *escaped = nullptr;
    Sql()
    {
        require(sqlite3_open(":memory:", &db) == SQLITE_OK, "cannot open a database");
        registerSqlFunctions(db);
        // SQLite turns X LIKE Y into the function call like(Y, X), with the escape as a third
        // argument. Parameter 1 is the pattern, 2 the value and 3 the escape in both statements.
        require(sqlite3_prepare_v2(db, "SELECT ?2 LIKE ?1", -1, &plain, nullptr) == SQLITE_OK &&
                    sqlite3_prepare_v2(db, "SELECT ?2 LIKE ?1 ESCAPE ?3", -1, &escaped, nullptr) ==
                        SQLITE_OK,
                "cannot prepare the LIKE statements");
    }
};

Sql &sql()
{
    // Opened on first use, so a run that only writes seeds opens no database.
    static Sql s;
    return s;
}

void bindText(sqlite3_stmt *statement, int index, const QByteArray &text)
{
    sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The result of the statement for this value: 0, 1, or -1 for an error.
int run(sqlite3_stmt *statement, const QByteArray &value)
{
    // A statement that has been stepped must be reset before it takes a new binding. The reset
    // keeps the pattern and escape bound, so only the value is replaced.
    sqlite3_reset(statement);
    bindText(statement, 2, value);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW)
        return -1;
    // Reading a NULL as an int would give 0 and pass for "no match".
    require(sqlite3_column_type(statement, 0) == SQLITE_INTEGER, "LIKE gave no integer");
    return sqlite3_column_int(statement, 0);
}

// Picked by mode % 8. The null entry selects the statement without ESCAPE; the seventh is one
// character of two UTF-8 bytes, and "ab" is there to be refused.
const char *const kEscapes[] = {nullptr, "!", "\\", "%", "_", "[", "\xC3\x89", "ab"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        // mode (escape choice, raw bit 8), pattern, NUL, values separated by NUL
        auto seed = [&](char mode, const QByteArray &pattern, const QByteArray &values) {
            add(QByteArray(1, mode) + pattern + '\0' + values);
        };
        // Seeds without the raw bit pass through tokenText, so a special character has to be
        // written as its table byte, not as UTF-8.
        const QByteArray sigma(1, tokenByte(QString(QChar(0x03A3))));
        const QByteArray sharpS(1, tokenByte(QString(QChar(0x00DF))));
        const QByteArray longS(1, tokenByte(QString(QChar(0x017F))));
        const QByteArray cjk(1, tokenByte(QString::fromUtf16(u"中")));
        const QByteArray kelvin(1, tokenByte(QString(QChar(0x212A))));
        seed(0, "%abc%", literal("xxABCxx\0abd\0ABC"));
        seed(0, "a_c[x-z]%", literal("abcy\0aXcZzz\0ac"));
        seed(0, "%[^a-c]" + cjk + "%", "d" + cjk + QByteArray(1, '\0') + "b" + cjk);
        seed(0, "[!" + sigma + "]_%" + longS, "s" + sigma + "xS");
        seed(0, "%" + kelvin + "%" + sharpS, "xkx" + sharpS);
        seed(1, "a!%b!_c!!", literal("a%b_c!\0axbyc!"));
        // The value literal is in two pieces because "\0100" in one would be read as an octal
        // escape.
        seed(2, "100\\%%",
             literal("100%\0"
                     "100x"));
        // Mode 3 makes '%' the escape: the pattern becomes the literals "%", "a" and "%", the last
        // being a trailing escape, and "%a" is too short to match.
        seed(3, "%%a%", "%a");
        seed(5, "[a-", literal("[a-\0b"));
        seed(7, "a", "a");
        seed(0, "%[]%[^]%[a-]%", literal("x-\0"));
        // Mode 8 is raw without an escape. These patterns and some of the values cut UTF-8
        // sequences short.
        seed(8, "%\xC3%", literal("\xC3\xA9\0\xC3\0\xFF\xFE"));
        seed(8, "%\xE4\xB8_%", literal("\xE4\xB8\xAD\0\xE4\xB8x"));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    const uint8_t mode = input.byte();
    // The raw bit and the escape choice are independent: mode 10 is raw with the backslash, as 10
    // % 8 is 2.
    const bool raw = mode & 8;
    const char *escapeText = kEscapes[mode % 8];
    const QByteArray patternBytes = input.upTo('\0');
    QList<QByteArray> valueBytes;
    // Takes up to eight values and ignores the rest; with none, one empty value still runs the
    // pattern.
    while (!input.atEnd() && valueBytes.size() < 8)
        valueBytes << input.upTo('\0');
    if (valueBytes.isEmpty())
        valueBytes << QByteArray();

    // Through UTF-8 and back, as SQLite holds the texts (a lone surrogate half
    // does not survive the trip).
    const QString patternText =
        raw ? QString() : QString::fromUtf8(tokenText(patternBytes).toUtf8());
    // Checked after decoding, since one input byte can expand to a token of many characters.
    if (!raw && patternText.size() > kMaxPattern)
        return 0;
    const QByteArray pattern = raw ? patternBytes : patternText.toUtf8();

    sqlite3_stmt *statement = escapeText ? sql().escaped : sql().plain;
    // The statements outlive a single input, so the last pattern and escape are cleared before new
    // ones are bound.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    bindText(statement, 1, pattern);
    if (escapeText)
        bindText(statement, 3, QByteArray(escapeText));
    const QString escapeString = escapeText ? QString::fromUtf8(escapeText) : QString();
    const bool singleEscape = escapeText && escapeString.toUcs4().size() == 1;
    const char32_t escape = singleEscape ? escapeString.toUcs4().front() : LikePattern::kNoEscape;
    // Built from the same bytes that are bound to the statement. The view points into pattern,
    // which stays unchanged until the function returns.
    const LikePattern direct(std::string_view(pattern.constData(), size_t(pattern.size())), escape);

    // The same statement for every value: the compiled pattern is reused.
    for (const QByteArray &bytes : std::as_const(valueBytes)) {
        const QString valueText = raw ? QString() : QString::fromUtf8(tokenText(bytes).toUtf8());
        if (!raw && valueText.size() > kMaxValue)
            continue;
        const QByteArray value = raw ? bytes : valueText.toUtf8();
        const int result = run(statement, value);
        // Checked before the matcher is asked, because direct was built without an escape in this
        // case and its answer would say nothing about the statement.
        if (escapeText && !singleEscape) {
            require(result == -1, "an escape of two characters was accepted");
            continue;
        }
        require(result != -1, QString("LIKE failed: %1").arg(sqlite3_errmsg(sql().db)));
        const bool matched =
            direct.matches(std::string_view(value.constData(), size_t(value.size())));
        require(matched == (result == 1), "the registered LIKE and the matcher differ");
        // Raw bytes have no decoded text for the reference, so there only the statement and the
        // matcher are compared.
        if (!raw) {
            const bool expected = referenceLike(patternText, valueText, escape);
            // Calls fail directly so that the message is built only on a mismatch; as an argument
            // to require it would be built for each value.
            if (expected != matched)
                fail(QString("pattern %1 value %2 escape %3: expected %4")
                         .arg(visible(patternText), visible(valueText), visible(escapeString),
                              expected ? "a match" : "no match"));
        }
    }
    return 0;
}
