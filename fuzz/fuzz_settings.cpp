// The settings reader over arbitrary INI bytes, and the writer on top of
// them: a value stored under a section and key reads back as stored, and a
// second key's value is left as it was.

#include "common/codepages.h"
#include "common/fuzzsupport.h"
#include "startup/settings.h"
#include "startup/textcodec.h"

#include <QFile>

#include <algorithm>

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

constexpr qsizetype kMaxInput = 1 << 14;

// A name or value the writer can keep as it is: no line breaks, no outer
// blanks, no "=", "[", ";" or "#" that would make the line read differently.
QString plainText(const QByteArray &bytes, qsizetype maxLength)
{
    static const char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.";
    QString text;
    for (const char b : bytes.left(maxLength))
        text += QChar(alphabet[uchar(b) % (sizeof alphabet - 1)]);
    return text.isEmpty() ? QStringLiteral("k") : text;
}

// Whether the writer rewrites this file. It leaves alone what it cannot read
// back whole: UTF-32, text that would not decode, text that written back the
// way it came (same encoding, same mark) would not give the file's bytes, and
// a NUL read from an 8-bit file (no settings file holds one; it means another
// encoding). A file of nothing but NULs holds no setting to lose.
bool writerKeepsFile(const QString &path, const QByteArray &bytes)
{
    int encoding = EncodingDetect;
    const QString text = readTextFile(path, encoding);
    if (encoding < EncodingAnsi || encoding > EncodingUtf16Be)
        return false;
    quint32 mark = 0;
    if (text.isEmpty() && bytes.size() > getBom(encoding, mark))
        return false;
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isNull(); }))
        return true;
    if ((encoding == EncodingAnsi || encoding == EncodingUtf8) && text.contains(QChar(0)))
        return false;
    const QString copy = scratchPath("written-back.ini");
    int written = encoding;
    require(writeTextFile(copy, text, false, written, encoding, encoding != EncodingAnsi),
            "cannot write the copy");
    QFile file(copy);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        // page, section, NUL, key, NUL, value, NUL, INI text
        auto seed = [&](const char *section, const char *key, const char *value,
                        const QByteArray &ini) {
            add(QByteArray(1, 0) + section + '\0' + key + '\0' + value + '\0' + ini);
        };
        const QByteArray options = "[Options]\r\nlang=1\r\nfullText=0\r\nfontName=Tahoma\r\n";
        seed("Options", "lang", "0", options);
        seed("options", "FONTNAME", "Noto", options);
        seed("Options", "newKey", "v", options + "[Other]\nlang=2\n");
        seed("Other", "x", "y", "; comment\n#lang=1\n[Options]\nlang = \"quoted\"\n[Other]");
        seed("Options", "lang", "1", "\xEF\xBB\xBF[Options]\nlang=9");
        seed("Options", "lang", "1", literal("\xFF\xFE[\0O\0]\0\r\0\n\0k\0=\0v\0"));
        seed("Options", "lang", "1", literal("\xFF\xFE\0\0"));
        seed("Options", "dbPath", "x", "[Options]\r\ndbPath=" + QByteArray(300, 'p') + "\r\n");
        seed("O", "k", "v", literal("[O\n[O]]\nk\n=v\n k=w\n[ O ]\nk=z\0rest"));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    chooseCodePage(input.byte());
    const QString section = plainText(input.upTo('\0'), 20);
    const QString key = plainText(input.upTo('\0'), 20);
    const QString value = plainText(input.upTo('\0'), 300);
    const QByteArray ini = input.rest();
    if (ini.size() > kMaxInput)
        return 0;
    const QString path = scratchPath("zettors.ini");
    require(writeFile(path, ini), "cannot write the settings file");

    // Reading: the default for what is absent, and never more than 255 characters.
    const QString before = getPrefValue(path, section, key, QStringLiteral("<default>"));
    require(before.size() <= 255, "a value longer than 255 characters");
    const QString otherKey = key + QStringLiteral("2");
    const QString otherBefore = getPrefValue(path, section, otherKey, QStringLiteral("<none>"));

    const bool rewritten = writerKeepsFile(path, ini);
    setPrefValue(path, section, key, value);
    const QString after = getPrefValue(path, section, key, QStringLiteral("<default>"));
    if (rewritten) {
        if (after != value.left(255))
            fail(QString("stored [%1] %2=%3, read back %4")
                     .arg(section, key, value, visible(after)));
        const QString otherAfter = getPrefValue(path, section, otherKey, QStringLiteral("<none>"));
        if (otherAfter != otherBefore)
            fail(QString("[%1] %2 changed from %3 to %4")
                     .arg(section, otherKey, visible(otherBefore), visible(otherAfter)));
    } else {
        require(after == before, "a file the writer cannot keep was changed");
        QFile file(path);
        require(file.open(QIODevice::ReadOnly) && file.readAll() == ini,
                "a file the writer cannot keep was rewritten");
    }
    return 0;
}
