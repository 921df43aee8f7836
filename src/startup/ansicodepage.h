#pragma once

// Decoding straight from a read buffer, for the file reader: the public
// decodeAnsi() takes a QByteArray, and copying a large file's bytes into one
// just to convert them would double the work.

#include <QString>

namespace zettors::codepage
{

// Bytes in the ANSI code page; undecodable bytes become U+FFFD.
QString decode(const char *data, qsizetype size);

// UTF-8; invalid sequences become U+FFFD (see unicode::decodeUtf8). A leading
// U+FEFF is kept as a character: the file reader has already skipped the mark
// it recognised.
QString decodeUtf8(const char *data, qsizetype size);

// A text file's bytes that carry no mark: UTF-8 when they are well-formed
// UTF-8, else the ANSI code page; when that is the locale's UTF-8, the
// Windows code page of the interface language (unmarkedTextCodePage()).
QString decodeUnmarked(const char *data, qsizetype size);

// The ANSI code page in effect is UTF-8.
bool isUtf8();

// UTF-8 with '?' for lone surrogate halves, which UTF-8 cannot carry.
QByteArray encodeUtf8(const QString &text);

} // namespace zettors::codepage
