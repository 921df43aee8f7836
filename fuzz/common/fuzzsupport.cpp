/*
 * Supports the fuzz targets at both ends: it cuts raw input into pieces and turns bytes into
 * texts, and it writes scratch files and seeds and reports broken properties. The scratch folder
 * and the token table are built on first use and then shared for the life of the process.
 * tokenText and tokenByte read the same table in opposite directions, so seeds built with one
 * decode through the other.
 */
#include "common/fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zettors::fuzz
{

QByteArray Input::rest()
{
    const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(left()));
    m_pos = m_size;
    return bytes;
}

QByteArray Input::upTo(char separator)
{
    size_t end = m_pos;
    while (end < m_size && m_data[end] != uint8_t(separator))
        ++end;
    const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(end - m_pos));
    // Steps over the separator, so "a", NUL, "b" gives "a" and then "b". A separator at the very
    // end leaves atEnd() true, with no empty piece after it.
    m_pos = end < m_size ? end + 1 : end;
    return bytes;
}

QString scratchPath(const QString &name)
{
    // The static owner deletes the folder on a normal exit; std::abort runs no static destructors,
    // so after fail() the folder stays on disk.
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zettors-fuzz-XXXXXX");
        if (!d->isValid()) {
            std::fprintf(stderr, "cannot create a scratch folder\n");
            std::abort();
        }
        return d;
    }();
    return dir->filePath(name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure too, not only an error result of -1.
    return file.write(bytes) == bytes.size();
}

void fail(const QString &what)
{
    std::fprintf(stderr, "\n*** property broken: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::abort();
}

QString visible(const QString &text)
{
    QString out;
    // Goes by UTF-16 unit, so U+1F600 shows as <d83d><de00> and a lone half stays recognisable.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            out += QString("<%1>").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    return out;
}

void writeSeedsIfAsked(const std::function<void(const SeedAdder &add)> &generator)
{
    const QByteArray folder = qgetenv("ZETTORS_FUZZ_SEEDS");
    // An unset variable and an empty one look alike here, and fuzzing goes ahead.
    if (folder.isEmpty())
        return;
    const QString dir = QString::fromLocal8Bit(folder);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", folder.constData());
        std::exit(1);
    }
    int count = 0;
    generator([&](const QByteArray &seed) {
        // Names start at seed-001; the number is padded to three digits and grows wider from 1000
        // on.
        const QString path = QString("%1/seed-%2").arg(dir).arg(++count, 3, 10, QChar('0'));
        if (!writeFile(path, seed)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    });
    std::printf("%d seeds written to %s\n", count, folder.constData());
    std::exit(0);
}

namespace
{

const QStringList &tokenTable()
{
    // An entry's position is its byte value less 0x80, so inserting or reordering entries changes
    // what saved inputs mean. The loops over string literals also visit the closing NUL, which the
    // test on c drops.
    static const QStringList table = [] {
        QStringList t;
        // White space and breaks the normaliser and the splitters care about.
        t << QString(QChar(0x3000)) << "\r\n"
          << "\r\n\r\n\r\n"
          << "   " << QString(QChar(0x00A0)) << QString(QChar(0xFEFF));
        // The voiced katakana the normaliser removes, and unvoiced neighbours.
        for (const char16_t c : u"ゴガギグゲザジズヅデドポベプビパヴボペブピバヂダゾゼカキ")
            if (c)
                t << QString(QChar(c));
        // CJK, Hangul, letters whose case variants differ in UTF-8 length.
        for (const char16_t c : u"中文字한éÉüÜßẞΣσςſ\u212AİıΩ\u2126€\u0081\u00FF")
            if (c)
                t << QString(QChar(c));
        // Surrogates: whole pairs, and halves on their own.
        t << QString::fromUtf16(u"😀") << QString::fromUtf16(u"💩") << QString(QChar(0xD83D))
          << QString(QChar(0xDE00));
        // Address-list suffixes and connection-string pieces.
        t << "/ZQB@ZQB, "
          << "/zqb, "
          << "/ZQBNE@ZQBNE, "
          << "/zqbne, "
          << "Data Source="
          << ".mdb"
          << ".accdb"
          << ".xlsx"
          << "Provider=Microsoft.Jet.OLEDB.4.0;";
        return t;
    }();
    return table;
}

} // namespace

QString tokenText(const QByteArray &bytes)
{
    const QStringList &table = tokenTable();
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        // char may be signed, and a byte from 0x80 up would then be negative and pass the ASCII
        // test. With the cast, 0x80 gives the first entry and 0x81 a line break; indexes past the
        // table wrap round.
        const uchar u = uchar(b);
        if (u < 0x80)
            text += QChar(u);
        else
            text += table.at((u - 0x80) % table.size());
    }
    return text;
}

char tokenByte(const QString &token)
{
    const qsizetype index = tokenTable().indexOf(token);
    if (index < 0)
        fail("tokenByte: no such token " + visible(token));
    // Fits one byte only while the table has at most 128 entries.
    return char(0x80 + index);
}

} // namespace zettors::fuzz
