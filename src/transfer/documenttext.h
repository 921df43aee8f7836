#pragma once

// What the document readers hand back: the text they found, or why they
// could not read the file. The number and description go into the import's
// log line, so the description says in plain words what was wrong or missing.

#include <QList>
#include <QString>

namespace zettors
{

// Error numbers of the readers (the log line shows them before the description).
inline constexpr qint64 kReadFileMissing = 53;        // the file vanished before it was read
inline constexpr qint64 kReadFileAccess = 75;         // the file cannot be opened or read
inline constexpr qint64 kReadNoConverter = 429;       // LibreOffice (soffice) is not installed
inline constexpr qint64 kReadCorrupt = 1001;          // not a readable package of its kind
inline constexpr qint64 kReadEncrypted = 1002;        // password-protected (encrypted) document
inline constexpr qint64 kReadPartMissing = 1003;      // a part the format requires is absent
inline constexpr qint64 kReadPartTooLarge = 1004;     // a part unpacks to more than the cap
inline constexpr qint64 kReadBadXml = 1005;           // a part is not well-formed XML
inline constexpr qint64 kReadWrongContent = 1006;     // content does not match the extension
inline constexpr qint64 kReadConverterFailed = 1007;  // the converter wrote no output
inline constexpr qint64 kReadConverterTimeout = 1008; // the converter ran out of time
inline constexpr qint64 kReadConverterStopped = 1009; // the import was stopped during it

struct ReadError {
    qint64 number = 0; // 0 = no error
    QString description;
    bool isError() const { return number != 0; }
};

// A pipe, socket or device where a file was expected: opening it could
// block for good, so no reader does.
inline ReadError notARegularFile()
{
    return {kReadFileAccess,
            QStringLiteral("The path names a pipe, socket or device, not a file.")};
}

// A document that needs a password: no reader is given one.
inline ReadError passwordProtected()
{
    return {kReadEncrypted, QStringLiteral("The document is password-protected (encrypted).")};
}

struct DocumentText {
    QString text; // the document's raw text, before any tidying
    ReadError error;
};

struct SheetText {
    QString name;
    // Tab-separated cells, CR LF after every row, as a Unicode text export
    // of the sheet would hold them.
    QString text;
    // The text grew past what one record takes (kSheetTextLimit) and was
    // given up while it was built; `text` is then empty.
    bool tooLarge = false;
};

// The most text a sheet is built to: 128 Mi UTF-16 code units (256 MiB).
inline constexpr qsizetype kSheetTextLimit = qsizetype(128) * 1024 * 1024;

struct WorkbookText {
    int sheetCount = 0;      // every sheet of the workbook, chart sheets included
    QList<SheetText> sheets; // the worksheets, in workbook order
    ReadError error;
};

} // namespace zettors
