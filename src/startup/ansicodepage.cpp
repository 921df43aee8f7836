// The 8-bit "ANSI" code page: which one is in effect, and conversions through
// glibc's iconv. UTF-8, the usual choice on Linux, bypasses iconv and uses
// the program's own decoder and Qt's encoder, several times faster.

#include "startup/ansicodepage.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/textcodec.h"
#include "startup/unicodeunits.h"

#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <mutex>
#include <vector>

namespace zettors
{
namespace
{

const char *const kUnicodeName =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

struct CodePageConfig {
    std::mutex mutex;
    bool chosen = false; // false until the first setAnsiCodePage (explicit or implied)
    bool utf8 = true;
    bool fromLocale = true;    // no code page was named: the locale's codeset is in effect
    QByteArray name = "UTF-8"; // the iconv name in effect
    QString rejected;          // the last name that could not be used
    std::atomic<quint64> generation{1};
};

CodePageConfig &config()
{
    static CodePageConfig c;
    return c;
}

bool isUtf8Name(const QByteArray &name)
{
    QByteArray plain = name.toUpper();
    plain.replace('-', "").replace('_', "");
    return plain == "UTF8";
}

// A code page stands in for the system's 8-bit one only when iconv knows it in
// both directions and it leaves ASCII alone, as every Windows ANSI code page
// does; "UTF-16" or an EBCDIC page would turn every written log line into
// something no reader of the file expects.
bool isUsableCodePage(const QByteArray &name)
{
    iconv_t to = iconv_open(name.constData(), kUnicodeName);
    if (to == kNoConverter)
        return false;
    iconv_t from = iconv_open(kUnicodeName, name.constData());
    if (from == kNoConverter) {
        iconv_close(to);
        return false;
    }
    const char16_t probe[] = u"Az09 ?\r\n";
    char *in = reinterpret_cast<char *>(const_cast<char16_t *>(probe));
    size_t inLeft = (sizeof(probe) / sizeof(char16_t) - 1) * sizeof(char16_t);
    char out[64];
    char *dst = out;
    size_t outLeft = sizeof(out);
    const bool converted = iconv(to, &in, &inLeft, &dst, &outLeft) != size_t(-1) &&
                           iconv(to, nullptr, nullptr, &dst, &outLeft) != size_t(-1);
    iconv_close(to);
    iconv_close(from);
    return converted && QByteArray(out, dst - out) == "Az09 ?\r\n";
}

// Caller holds the configuration lock.
void choose(CodePageConfig &c, const QString &requested)
{
    c.chosen = true;
    c.rejected.clear();
    c.fromLocale = requested.trimmed().isEmpty();
    QByteArray name;
    if (c.fromLocale) {
        std::setlocale(LC_CTYPE, "");
        name = nl_langinfo(CODESET);
        // A missing or "C" locale reports plain ASCII; the program then
        // behaves as on a modern system rather than losing every non-ASCII
        // character of a log line.
        if (name.isEmpty() || name == "ANSI_X3.4-1968")
            name = "UTF-8";
    } else {
        const QString trimmed = requested.trimmed();
        bool plain = true;
        for (QChar ch : trimmed) {
            // Printable ASCII only, and no "//" suffixes (TRANSLIT, IGNORE),
            // which would change what unencodable characters become.
            if (ch.unicode() <= 0x20 || ch.unicode() >= 0x7F || ch == u'/')
                plain = false;
        }
        if (!plain) {
            c.rejected = requested;
            name = "UTF-8";
        } else {
            name = trimmed.toLatin1();
        }
    }
    if (isUtf8Name(name)) {
        c.utf8 = true;
        c.name = "UTF-8";
    } else if (isUsableCodePage(name)) {
        c.utf8 = false;
        c.name = name;
    } else {
        if (c.rejected.isEmpty())
            c.rejected = requested.trimmed().isEmpty() ? QString::fromLatin1(name) : requested;
        c.utf8 = true;
        c.name = "UTF-8";
    }
    c.generation.fetch_add(1);
}

// Each thread keeps its own iconv descriptors (they carry conversion state)
// and its own table of character codes, renewed when the code page changes.
struct Converters {
    quint64 generation = 0;
    bool utf8 = true;
    iconv_t toAnsi = kNoConverter;
    iconv_t fromAnsi = kNoConverter;
    std::vector<qint32> codes; // per BMP code unit; kCodeUnknown until first asked

    static constexpr qint32 kCodeUnknown = INT32_MIN;

    void close()
    {
        if (toAnsi != kNoConverter)
            iconv_close(toAnsi);
        if (fromAnsi != kNoConverter)
            iconv_close(fromAnsi);
        toAnsi = fromAnsi = kNoConverter;
        codes.clear();
    }
    ~Converters() { close(); }
};

thread_local Converters t_converters;

Converters &converters()
{
    CodePageConfig &c = config();
    Converters &t = t_converters;
    if (t.generation == c.generation.load() && t.generation != 0)
        return t;
    std::lock_guard lock(c.mutex);
    if (!c.chosen)
        choose(c, QString());
    t.close();
    t.generation = c.generation.load();
    t.utf8 = c.utf8;
    if (!t.utf8) {
        t.toAnsi = iconv_open(c.name.constData(), kUnicodeName);
        t.fromAnsi = iconv_open(kUnicodeName, c.name.constData());
        // Checked when chosen; should iconv still refuse now, fall back to
        // UTF-8 rather than convert nothing.
        if (t.toAnsi == kNoConverter || t.fromAnsi == kNoConverter) {
            t.close();
            t.utf8 = true;
        }
    }
    return t;
}

QByteArray iconvEncode(iconv_t cd, const QString &text)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype count = text.size();
    QByteArray out(count * 2 + 16, Qt::Uninitialized);
    char *in = reinterpret_cast<char *>(const_cast<char16_t *>(units));
    size_t inLeft = size_t(count) * sizeof(char16_t);
    qsizetype used = 0;
    auto convert = [&](char **src, size_t *srcLeft) {
        for (;;) {
            char *dst = out.data() + used;
            size_t outLeft = size_t(out.size() - used);
            const size_t r = iconv(cd, src, srcLeft, &dst, &outLeft);
            used = dst - out.data();
            if (r != size_t(-1) || errno != E2BIG)
                return r != size_t(-1);
            out.resize(out.size() * 2);
        }
    };
    while (inLeft > 0) {
        if (convert(&in, &inLeft))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // One '?' per character the code page lacks; a surrogate pair is one
        // character. The '?' goes through iconv too, so a stateful code page
        // gets it in the right shift state.
        const qsizetype pos = qsizetype((in - reinterpret_cast<const char *>(units)) / 2);
        const bool pair = QChar::isHighSurrogate(units[pos]) && pos + 1 < count &&
                          QChar::isLowSurrogate(units[pos + 1]);
        const size_t skip = (pair ? 2 : 1) * sizeof(char16_t);
        in += skip;
        inLeft -= skip;
        const char16_t question = u'?';
        char *q = reinterpret_cast<char *>(const_cast<char16_t *>(&question));
        size_t qLeft = sizeof(question);
        convert(&q, &qLeft);
    }
    convert(nullptr, nullptr);
    out.truncate(used);
    return out;
}

QString iconvDecode(iconv_t cd, const char *data, qsizetype size)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString out(size + 8, Qt::Uninitialized);
    char *in = const_cast<char *>(data);
    size_t inLeft = size_t(size);
    qsizetype used = 0; // in bytes of the output
    auto outBytes = [&]() { return reinterpret_cast<char *>(out.data()); };
    auto convert = [&](char **src, size_t *srcLeft) {
        for (;;) {
            char *dst = outBytes() + used;
            size_t outLeft = size_t(out.size()) * 2 - size_t(used);
            const size_t r = iconv(cd, src, srcLeft, &dst, &outLeft);
            used = dst - outBytes();
            if (r != size_t(-1) || errno != E2BIG)
                return r != size_t(-1);
            out.resize(out.size() * 2);
        }
    };
    auto replacement = [&]() {
        if (size_t(out.size()) * 2 - size_t(used) < 2)
            out.resize(out.size() * 2);
        out.data()[used / 2] = QChar::ReplacementCharacter;
        used += 2;
    };
    while (inLeft > 0) {
        if (convert(&in, &inLeft))
            break;
        if (errno == EILSEQ) {
            replacement();
            ++in;
            --inLeft;
        } else {
            if (errno == EINVAL) // a multi-byte character cut off at the end
                replacement();
            break;
        }
    }
    convert(nullptr, nullptr);
    out.truncate(used / 2);
    return out;
}

// The first two bytes as a signed 16-bit number; the lead byte of every
// multi-byte form in an ASCII-compatible code page has its high bit set, so
// the code is negative. A stateful page's escape bytes may not, and are
// forced negative to keep "more than one byte" recognisable.
int codeOfBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return '?';
    if (bytes.size() == 1)
        return uchar(bytes.at(0));
    const int code = qint16((uchar(bytes.at(0)) << 8) | uchar(bytes.at(1)));
    return code < 0 ? code : code | -0x8000;
}

int utf8Code(char32_t ucs)
{
    if (ucs < 0x80)
        return int(ucs);
    if (ucs < 0x800)
        return qint16(((0xC0 | (ucs >> 6)) << 8) | (0x80 | (ucs & 0x3F)));
    if (ucs < 0x10000)
        return qint16(((0xE0 | (ucs >> 12)) << 8) | (0x80 | ((ucs >> 6) & 0x3F)));
    return qint16(((0xF0 | (ucs >> 18)) << 8) | (0x80 | ((ucs >> 12) & 0x3F)));
}

// The code page for text files without a mark that are not UTF-8 when the
// locale's UTF-8 stands for the code page: such files come from Windows
// systems, GBK or GB18030 ones for a Chinese user, windows-1252 for others.
QByteArray unmarkedFallbackName()
{
    return app().chinese ? QByteArray("GB18030") : QByteArray("WINDOWS-1252");
}

} // namespace

QString unmarkedTextCodePage()
{
    Converters &t = converters();
    CodePageConfig &c = config();
    std::lock_guard lock(c.mutex);
    if (!t.utf8)
        return QString::fromLatin1(c.name);
    return c.fromLocale ? QString::fromLatin1(unmarkedFallbackName()) : QStringLiteral("UTF-8");
}

void setAnsiCodePage(const QString &iconvName)
{
    CodePageConfig &c = config();
    std::lock_guard lock(c.mutex);
    choose(c, iconvName);
}

QString ansiCodePage()
{
    converters();
    CodePageConfig &c = config();
    std::lock_guard lock(c.mutex);
    return QString::fromLatin1(c.name);
}

QString ansiCodePageProblem()
{
    converters();
    CodePageConfig &c = config();
    std::lock_guard lock(c.mutex);
    if (c.rejected.isEmpty())
        return {};
    return L(QStringLiteral("The code page \"%1\" is not available; UTF-8 is used instead."),
             QStringLiteral("代码页“%1”不可用，已改用 UTF-8。"))
        .arg(c.rejected);
}

QByteArray encodeAnsi(const QString &text)
{
    Converters &t = converters();
    if (t.utf8)
        return codepage::encodeUtf8(text);
    return iconvEncode(t.toAnsi, text);
}

QString decodeAnsi(const QByteArray &bytes)
{
    return codepage::decode(bytes.constData(), bytes.size());
}

int ansiCharCode(QChar c)
{
    if (c.isSurrogate())
        return '?';
    Converters &t = converters();
    if (t.utf8)
        return utf8Code(c.unicode());
    if (t.codes.empty())
        t.codes.assign(0x10000, Converters::kCodeUnknown);
    qint32 &code = t.codes[c.unicode()];
    if (code == Converters::kCodeUnknown)
        code = codeOfBytes(iconvEncode(t.toAnsi, QString(c)));
    return code;
}

int ansiCharCodeAt(const QString &text, qsizetype pos)
{
    if (pos < 0 || pos >= text.size())
        return '?';
    const QChar c = text.at(pos);
    qsizetype first = -1;
    if (c.isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
        first = pos;
    else if (c.isLowSurrogate() && pos > 0 && text.at(pos - 1).isHighSurrogate())
        first = pos - 1;
    if (first < 0)
        return ansiCharCode(c);
    Converters &t = converters();
    if (t.utf8)
        return utf8Code(QChar::surrogateToUcs4(text.at(first), text.at(first + 1)));
    return codeOfBytes(iconvEncode(t.toAnsi, text.mid(first, 2)));
}

namespace codepage
{

QString decode(const char *data, qsizetype size)
{
    Converters &t = converters();
    if (t.utf8)
        return decodeUtf8(data, size);
    return iconvDecode(t.fromAnsi, data, size);
}

QString decodeUtf8(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    out.truncate(unicode::decodeUtf8(data, size, reinterpret_cast<char16_t *>(out.data())));
    return out;
}

QString decodeUnmarked(const char *data, qsizetype size)
{
    if (unicode::isValidUtf8(data, size))
        return decodeUtf8(data, size);
    Converters &t = converters();
    if (!t.utf8)
        return iconvDecode(t.fromAnsi, data, size);
    bool fromLocale;
    {
        CodePageConfig &c = config();
        std::lock_guard lock(c.mutex);
        fromLocale = c.fromLocale;
    }
    if (!fromLocale)
        return decodeUtf8(data, size); // UTF-8 named: invalid bytes become U+FFFD
    iconv_t cd = iconv_open(kUnicodeName, unmarkedFallbackName().constData());
    if (cd == kNoConverter)
        return decodeUtf8(data, size);
    QString text = iconvDecode(cd, data, size);
    iconv_close(cd);
    return text;
}

bool isUtf8()
{
    return converters().utf8;
}

QByteArray encodeUtf8(const QString &text)
{
    // Qt writes '?' in place of a lone surrogate half.
    return text.toUtf8();
}

} // namespace codepage
} // namespace zettors
