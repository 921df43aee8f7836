#include "transfer/mhtreader.h"

#include "startup/ansicodepage.h"
#include "startup/filehelpers.h"
#include "transfer/htmltext.h"

#include <QFile>
#include <QRegularExpression>

#include <iconv.h>

namespace zettors
{

namespace
{

// In bytes, compared with the file's size before reading. A file of exactly 268435456 bytes is
// still read.
constexpr qint64 kArchiveLimit = 256 * 1024 * 1024;

struct Part {
    QByteArray contentType; // lower-cased, with its parameters
    QByteArray encoding;    // lower-cased transfer encoding
    QByteArray body;
};

// Splits header lines (folded continuation lines joined) from the body.
Part parsePart(const QByteArray &data)
{
    Part part;
    qsizetype bodyStart = data.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    const qsizetype lf = data.indexOf("\n\n");
    // The earlier blank line ends the headers, whichever line ending it uses. With "\n\n" at 40
    // and "\r\n\r\n" at 900, the body starts at 42. With neither, bodyStart stays -1 and all the
    // data counts as headers.
    if (bodyStart < 0 || (lf >= 0 && lf < bodyStart)) {
        bodyStart = lf;
        separator = 2;
    }
    const QByteArray head = bodyStart < 0 ? data : data.left(bodyStart);
    part.body = bodyStart < 0 ? QByteArray() : data.mid(bodyStart + separator);
    QList<QByteArray> headers;
    for (QByteArray line : head.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A boundary often stands on a continuation line of its own. "Content-Type:
        // multipart/related;" followed by a tab and "boundary=x" becomes one header, so
        // parameter() can find it.
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t') && !headers.isEmpty())
            headers.last() += ' ' + line.trimmed();
        else
            headers.append(line);
    }
    for (const QByteArray &header : headers) {
        const qsizetype colon = header.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = header.left(colon).trimmed().toLower();
        const QByteArray value = header.mid(colon + 1).trimmed();
        // The value keeps its case, since a boundary must match the archive byte for byte; tests
        // on the type lower-case a copy. When a header is repeated, the last one wins.
        if (name == "content-type")
            part.contentType = value;
        else if (name == "content-transfer-encoding")
            part.encoding = value.toLower();
    }
    return part;
}

QByteArray parameter(const QByteArray &contentType, const QByteArray &name)
{
    // Group 1 is the whole value, group 2 the text inside quotes. The name goes into the pattern
    // unescaped, so it must hold no regular expression characters.
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*(\"([^\"]*)\"|[^;\\s]+)")
                                         .arg(QString::fromLatin1(name)),
                                     QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromLatin1(contentType));
    if (!match.hasMatch())
        return {};
    // The test for a leading quote catches an empty quoted value: charset="" gives nothing, not
    // the two quote characters.
    return (match.capturedLength(2) > 0 || match.captured(1).startsWith(u'"') ? match.captured(2)
                                                                              : match.captured(1))
        .toLatin1();
}

QByteArray decodeQuotedPrintable(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 1 < data.size() && data.at(i + 1) == '\n') {
            i += 1; // soft line break
        } else if (i + 2 < data.size() && data.at(i + 1) == '\r' && data.at(i + 2) == '\n') {
            i += 2;
        } else if (i + 2 < data.size()) {
            bool ok = false;
            // "=E4" becomes the byte 0xE4 and i skips both digits. When the two characters are no
            // hex number, the "=" stays as it is and they are read as ordinary text.
            const int value = data.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 2;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray decodeBody(const Part &part)
{
    if (part.encoding == "base64")
        return QByteArray::fromBase64(part.body);
    if (part.encoding == "quoted-printable")
        return decodeQuotedPrintable(part.body);
    return part.body;
}

// The character set a page names for itself in a <meta> element.
QByteArray metaCharset(const QByteArray &html)
{
    static const QRegularExpression pattern(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the ASCII markup can be searched before the
    // character set is known. Only the first 64 KiB are looked at.
    const auto match = pattern.match(QString::fromLatin1(html.left(64 * 1024)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

} // namespace

// An empty name counts as UTF-8. The text is set only when the result is true; undecodable bytes
// do not make it false.
bool decodeCharset(const QByteArray &bytes, const QByteArray &charset, QString &text)
{
    const QByteArray name = charset.trimmed().toLower();
    if (name.isEmpty() || name == "utf-8" || name == "utf8") {
        text = QString::fromUtf8(bytes);
        return true;
    }
    // gb2312 pages routinely hold GBK characters; read them with the superset.
    const QByteArray from = (name == "gb2312" || name == "x-gbk") ? QByteArray("GBK")
                            : name == "us-ascii"                  ? QByteArray("windows-1252")
                                                                  : name;
    // Naming the byte order keeps iconv from writing a byte order mark into the text.
    iconv_t cd = iconv_open("UTF-16LE", from.constData());
    if (cd == iconv_t(-1))
        return false;
    QByteArray out;
    // Four output bytes for each input byte leave room for a surrogate pair; 10 bytes of input get
    // 56.
    out.resize(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // Even when it fails, iconv has moved the pointers and counts past what it converted, so
        // "in" stands at the offending byte.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
            if (errno == EILSEQ || errno == EINVAL) {
                // An undecodable byte becomes U+FFFD and decoding goes on.
                if (outLeft < 2)
                    break;
                *outPtr++ = char(0xFD);
                *outPtr++ = char(0xFF);
                // iconv did not write these two bytes, so the count is adjusted by hand; the
                // length of the text is worked out from it.
                outLeft -= 2;
                ++in;
                --inLeft;
            } else {
                break;
            }
        }
    }
    iconv_close(cd);
    const qsizetype written = out.size() - qsizetype(outLeft);
    text = QString(reinterpret_cast<const QChar *>(out.constData()), written / 2);
    return true;
}

QString htmlFileText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.at(0) == '\xFF';
        QString text;
        text.reserve((bytes.size() - 2) / 2);
        // Starts after the two mark bytes and takes whole pairs only, so an odd last byte is
        // dropped. FF FE 41 00 gives "A".
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            text.append(QChar(le ? (uchar(bytes.at(i)) | uchar(bytes.at(i + 1)) << 8)
                                 : (uchar(bytes.at(i + 1)) | uchar(bytes.at(i)) << 8)));
        return text;
    }
    QString text;
    const QByteArray charset = metaCharset(bytes);
    if (!charset.isEmpty() && decodeCharset(bytes, charset, text))
        return text;
    // Also reached when the page names a character set that iconv does not know.
    return codepage::decodeUnmarked(bytes.constData(), bytes.size());
}

DocumentText mhtText(const QByteArray &archive)
{
    DocumentText result;
    const Part top = parsePart(archive);
    Part html;
    bool found = false;
    if (top.contentType.toLower().startsWith("multipart/")) {
        const QByteArray boundary = parameter(top.contentType, "boundary");
        if (boundary.isEmpty()) {
            result.error = {kReadCorrupt,
                            QStringLiteral("The web archive names no part boundary.")};
            return result;
        }
        const QByteArray delimiter = "--" + boundary;
        qsizetype at = archive.indexOf(delimiter);
        while (at >= 0 && !found) {
            qsizetype start = at + delimiter.size();
            if (archive.mid(start, 2) == "--")
                break; // the closing delimiter
            // The last part of an archive cut off before its closing delimiter runs to the end of
            // the data.
            const qsizetype next = archive.indexOf(delimiter, start);
            const Part part =
                parsePart(archive.mid(start, (next < 0 ? archive.size() : next) - start).trimmed());
            if (part.contentType.toLower().startsWith("text/html")) {
                // The first HTML part is taken as the page; later ones, such as frames, are not
                // looked at.
                html = part;
                found = true;
            }
            at = next;
        }
    } else if (top.contentType.isEmpty() || top.contentType.toLower().startsWith("text/html")) {
        html = top;
        found = true;
    }
    if (!found) {
        result.error = {kReadCorrupt, QStringLiteral("The web archive holds no HTML page.")};
        return result;
    }
    const QByteArray bytes = decodeBody(html);
    // The part's header takes precedence over the page's own <meta>. With neither, the empty name
    // makes decodeCharset read UTF-8.
    QByteArray charset = parameter(html.contentType, "charset");
    if (charset.isEmpty())
        charset = metaCharset(bytes);
    QString page;
    if (!decodeCharset(bytes, charset, page)) {
        result.error = {kReadCorrupt, QStringLiteral("The web archive's character set %1 is not "
                                                     "known.")
                                          .arg(QString::fromLatin1(charset))};
        return result;
    }
    result.text = htmlToText(page);
    return result;
}

DocumentText readMht(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {QString(), {kReadFileMissing, QStringLiteral("The file does not exist.")}};
    // Checked before opening, because opening or reading a pipe could block.
    if (!isRegularFile(path))
        return {QString(), notARegularFile()};
    if (!file.open(QIODevice::ReadOnly))
        return {QString(),
                {kReadFileAccess, QStringLiteral("The file cannot be opened for reading.")}};
    if (file.size() > kArchiveLimit)
        return {QString(),
                {kReadPartTooLarge, QStringLiteral("The web archive is larger than %1 MiB.")
                                        .arg(kArchiveLimit / (1024 * 1024))}};
    return mhtText(file.readAll());
}

} // namespace zettors
