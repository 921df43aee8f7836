#pragma once

// The text of a web archive (.mht, .mhtml): its HTML part, decoded from its
// transfer encoding and character set, reduced to plain text.

#include "transfer/documenttext.h"

#include <QByteArray>

namespace zettors
{

DocumentText readMht(const QString &path);

// The same for the archive's bytes.
DocumentText mhtText(const QByteArray &archive);

// An HTML file's bytes as text: by its byte order mark, else the character
// set its <meta> names, else as a text file without a mark is read.
QString htmlFileText(const QByteArray &bytes);

// Bytes in a named character set ("utf-8", "gb2312", "windows-1252", ...);
// false when the set is unknown.
bool decodeCharset(const QByteArray &bytes, const QByteArray &charset, QString &text);

} // namespace zettors
