#pragma once

// The text of a word-processor document in the zip-based format (.docx,
// .docm, .dotx, .dotm), read without an office suite. The text is the main
// story in document order, with the marks a word processor's plain text of
// the document carries: CR after every paragraph, TAB for tabs, 11 for a
// line break, 12 for a page or column break, and CR + 7 closing every table
// cell and every table row.

#include "transfer/documenttext.h"

#include <QByteArray>

namespace zettors
{

DocumentText readDocx(const QString &path);

// The text of a document part (word/document.xml); the error is set when
// the XML is malformed.
DocumentText docxBodyText(const QByteArray &documentXml);

} // namespace zettors
