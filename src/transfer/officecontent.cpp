#include "transfer/officecontent.h"

#include "startup/filehelpers.h"

#include <QByteArray>
#include <QFile>

namespace zettors
{

namespace
{

constexpr qint64 kSniffLength = 64 * 1024;

// The head as one byte per character: UTF-16 (with its mark) keeps the low
// byte of each unit, so markup is found whatever the encoding. Characters
// past 0xFF become 'x'; the bytes that matter here are ASCII.
QByteArray narrowed(const QByteArray &head)
{
    const bool le = head.startsWith("\xFF\xFE");
    const bool be = head.startsWith("\xFE\xFF");
    if (!le && !be)
        return head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
    QByteArray out;
    out.reserve(head.size() / 2);
    for (qsizetype i = 2; i + 1 < head.size(); i += 2) {
        const uchar low = uchar(head.at(le ? i : i + 1));
        const uchar high = uchar(head.at(le ? i + 1 : i));
        out.append(high == 0 ? char(low) : 'x');
    }
    return out;
}

// Binary control bytes do not occur in text; ESC and form feed may.
bool looksLikeText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != 0x0C && u != 0x1B)
            return false;
    }
    return true;
}

} // namespace

OfficeContent sniffOfficeContent(const QString &path)
{
    // A pipe or device would block the read, or never end it.
    if (!isRegularFile(path))
        return OfficeContent::Other;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return OfficeContent::Other;
    const QByteArray head = file.read(kSniffLength);
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0", 4)))
        return OfficeContent::Compound;
    if (head.startsWith("{\\rtf"))
        return OfficeContent::Rtf;
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return OfficeContent::Zip;
    const QByteArray text = narrowed(head);
    if (!looksLikeText(text))
        return OfficeContent::Other;
    const QByteArray start = text.trimmed().left(4096).toLower();
    if (start.startsWith("<?xml"))
        // XHTML, or the XML forms of Word and Excel (whose <Table> is no HTML).
        return start.contains("<html") ? OfficeContent::Html : OfficeContent::Xml;
    if (start.startsWith('<')) {
        const bool html = start.contains("<html") || start.contains("<!doctype html") ||
                          start.contains("<table") || start.contains("<body") ||
                          start.contains("<meta");
        if (html)
            return OfficeContent::Html;
    }
    return OfficeContent::PlainText;
}

} // namespace zettors
