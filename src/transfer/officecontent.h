#pragma once

// What a file named as an office document really holds. Web systems export
// HTML tables, XML spreadsheets and plain text under .xls and .doc; those are
// read for what they are instead of being refused.

#include <QString>

namespace zettors
{

enum class OfficeContent {
    Compound,  // an OLE compound file (the binary .doc and .xls)
    Rtf,       // "{\rtf"
    Zip,       // a zip package (.docx, .xlsx, .xlsb)
    Html,      // an HTML page (a table exported "for Excel", a page saved "for Word")
    Xml,       // other XML (Word 2003 XML, Excel 2003 XML spreadsheets)
    PlainText, // text without a markup or binary start
    Other,     // binary bytes of no known kind, or an unreadable file
};

// Looks at the first 64 KiB of the file.
OfficeContent sniffOfficeContent(const QString &path);

} // namespace zettors
