#pragma once

// Reading and writing whole text files, and the 8-bit "ANSI" code page.
//
// Encoding identifiers: -1 detect (reader; writer only when appending),
// 0 ANSI (the configured code page), 1 UTF-8, 2 UTF-16 little-endian,
// 3 UTF-16 big-endian, 4 and 5 UTF-32 little/big-endian (their marks are
// recognised, but such files are neither read nor written).

#include <QByteArray>
#include <QChar>
#include <QString>

namespace zettors
{

constexpr int EncodingDetect = -1;
constexpr int EncodingAnsi = 0;
constexpr int EncodingUtf8 = 1;
constexpr int EncodingUtf16Le = 2;
constexpr int EncodingUtf16Be = 3;
constexpr int EncodingUtf32Le = 4;
constexpr int EncodingUtf32Be = 5;

// The first four bytes of a file as one little-endian value (missing bytes of
// a short file are zero). Returns the byte order mark's length (0, 2, 3 or 4)
// and sets `encoding` to the identifier it names (0 when there is none).
int detectBom(quint32 firstFourBytes, int &encoding);

// The mark of `encoding`, packed little-endian into `mark` (its first
// "length" bytes go to the file). Returns the length; 0 for ANSI and for
// invalid identifiers.
int getBom(int encoding, quint32 &mark);

// The whole file as text; empty on any failure (invalid identifier, missing or
// unreadable file, 2^31 bytes or more, UTF-32). With -1 the detected
// identifier is stored back into `encoding`; a file without a mark then
// reports 0 and is decoded as unmarkedTextCodePage() says.
QString readTextFile(const QString &path, int &encoding);

// Why readTextFile gave empty text for a file that is not empty.
enum class TextReadProblem {
    None,        // read (an empty file, or a UTF-32 one, also reads as empty text)
    CannotOpen,  // missing, not a regular file, or no permission
    TooLarge,    // 2^31 bytes or more
    OutOfMemory, // the text does not fit in the memory the program may use
};
QString readTextFile(const QString &path, int &encoding, TextReadProblem &problem);

// Writes (or appends) `text`. `encoding` may be changed and then says what was
// written: appending with -1 takes the encoding of the file's mark, and an
// empty file is always written as new, in `defaultEncoding` when `encoding`
// is -1. Returns true on success.
bool writeTextFile(const QString &path, const QString &text, bool append, int &encoding,
                   int defaultEncoding, bool writeMark);

// Chooses the ANSI code page by its iconv name ("GBK", "CP1252", ...). Empty:
// the locale's codeset. An unknown or unusable name selects UTF-8 and sets
// ansiCodePageProblem().
void setAnsiCodePage(const QString &iconvName);

// The code page in effect ("UTF-8" after a fallback).
QString ansiCodePage();

// What a text file read with detection that has no mark and is not valid
// UTF-8 is decoded with: the ANSI code page, or, when no code page is named
// and the locale's codeset is UTF-8, GB18030 for the Chinese interface and
// WINDOWS-1252 otherwise. (Valid UTF-8 without a mark is read as UTF-8.)
QString unmarkedTextCodePage();

// Empty, or the one log message about the last setAnsiCodePage() name that
// could not be used.
QString ansiCodePageProblem();

// Text to and from the ANSI code page. Characters it cannot encode become
// '?'; undecodable bytes become U+FFFD.
QByteArray encodeAnsi(const QString &text);
QString decodeAnsi(const QByteArray &bytes);

// The character's code in the ANSI code page: 0 to 255 for a single byte, a
// negative value (the first two bytes as a signed 16-bit number) when it takes
// more bytes, 63 ("?") when the code page cannot encode it (a lone surrogate
// half included).
int ansiCharCode(QChar c);

// As ansiCharCode, but a surrogate pair at `pos` (either half) is coded as the
// one character it forms. Positions outside the text give 63.
int ansiCharCodeAt(const QString &text, qsizetype pos);

} // namespace zettors
