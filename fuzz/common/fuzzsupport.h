#pragma once

// What every fuzz target shares: a scratch folder for the files a reader
// wants a path to, the seed writer, and the way a broken property is
// reported (an abort, which libFuzzer records as a crash with its input).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zettors::fuzz
{

// The bytes of one fuzz input, with a read position.
class Input final
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    size_t left() const { return m_size - m_pos; }
    // The next byte, 0 once the input is used up.
    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    // Everything not read yet.
    QByteArray rest();
    // The bytes up to (not including) the next `separator`, or the rest.
    QByteArray upTo(char separator);

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A string literal's bytes, embedded NULs included.
template <size_t N> QByteArray literal(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

// A file path inside this process's own scratch folder (removed at exit).
QString scratchPath(const QString &name);
bool writeFile(const QString &path, const QByteArray &bytes);

// Prints what went wrong and aborts.
[[noreturn]] void fail(const QString &what);
inline void require(bool condition, const QString &what)
{
    if (!condition)
        fail(what);
}
// A text with control and non-ASCII characters shown as <hex>.
QString visible(const QString &text);

// Seed corpora: when ZETTORS_FUZZ_SEEDS names a folder, the target writes its
// seeds there (one file per call of `add`) and the process ends instead of
// fuzzing. Call from LLVMFuzzerInitialize.
using SeedAdder = std::function<void(const QByteArray &seed)>;
void writeSeedsIfAsked(const std::function<void(const SeedAdder &add)> &generator);

// Texts made from bytes so that mutations reach the characters that matter:
// a byte below 0x80 is that ASCII character, a higher byte picks one entry of
// a table of special characters (ideographic space, CJK, voiced katakana,
// letters with case variants of other UTF-8 lengths, surrogate pairs and
// lone surrogate halves, ...).
QString tokenText(const QByteArray &bytes);
// The byte that tokenText maps to `token`'s table entry, for seeds.
char tokenByte(const QString &token);

} // namespace zettors::fuzz
