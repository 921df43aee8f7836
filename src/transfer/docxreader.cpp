/*
 * Turns the main part of a zipped word-processor document into plain text in one forward pass over
 * its XML. readDocx opens the package, finds and reads the part, and hands the bytes to
 * docxBodyText, which needs no package and can be given XML from elsewhere. Start tags supply
 * characters and breaks, end tags supply the closing marks, so nesting alone decides their order.
 * Failures come back in the result's error with empty text.
 */
#include "transfer/docxreader.h"

#include "transfer/zippackage.h"

#include <QXmlStreamReader>

namespace zettors
{

namespace
{

constexpr QChar kParagraphMark = u'\r';
constexpr QChar kLineBreak = QChar(11);
constexpr QChar kPageBreak = QChar(12);
constexpr QChar kCellMark = QChar(7);

// Elements whose content is not part of the main story's text: deleted
// revisions, field instructions, text boxes (their own stories), the
// fallback copy of alternate content, and properties.
bool skippedElement(QStringView name)
{
    // Names are compared without their namespace prefix. The property elements must be here
    // because pPr can hold tab stop definitions also named "tab", which would otherwise add TABs
    // to the text. Leaving out Fallback keeps alternate content from appearing twice.
    static const QStringView skipped[] = {u"delText",
                                          u"instrText",
                                          u"delInstrText",
                                          u"txbxContent",
                                          u"Fallback",
                                          u"pPr",
                                          u"rPr",
                                          u"tblPr",
                                          u"trPr",
                                          u"tcPr",
                                          u"sectPr",
                                          u"footnoteReference",
                                          u"endnoteReference",
                                          u"commentReference"};
    for (QStringView s : skipped)
        if (name == s)
            return true;
    return false;
}

} // namespace

DocumentText docxBodyText(const QByteArray &documentXml)
{
    DocumentText result;
    QXmlStreamReader reader(documentXml);
    QString &text = result.text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (skippedElement(name)) {
                // Consumes everything up to and including the matching end tag, so paragraphs
                // inside a text box add no paragraph mark either.
                reader.skipCurrentElement();
            } else if (name == u"t") {
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == u"tab" || name == u"ptab") {
                text += u'\t';
            } else if (name == u"br") {
                const QStringView type = reader.attributes().value(QLatin1String("w:type"));
                // A break without a type, or with any type other than page or column, becomes a
                // line break.
                text += (type == u"page" || type == u"column") ? kPageBreak : kLineBreak;
            } else if (name == u"cr") {
                text += kLineBreak;
            } else if (name == u"noBreakHyphen") {
                text += QChar(30);
            } else if (name == u"softHyphen") {
                text += QChar(31);
            } else if (name == u"sym") {
                // A symbol-font character: its code is in the private use area.
                bool ok = false;
                const uint code =
                    reader.attributes().value(QLatin1String("w:char")).toUInt(&ok, 16);
                // A missing or non-hexadecimal code adds nothing. The upper bound keeps the value
                // within one UTF-16 unit: "F0B7" is added as U+F0B7, "1F600" is dropped.
                if (ok && code > 0 && code < 0x10000)
                    text += QChar(char16_t(code));
            }
        } else if (reader.isEndElement()) {
            // A one-cell row holding "a" thus gives "a", CR, 7 from the paragraph and cell ends,
            // then CR, 7 from the row end.
            const QStringView name = reader.name();
            if (name == u"p")
                text += kParagraphMark;
            else if (name == u"tc")
                text += kCellMark; // follows the cell's last paragraph mark
            else if (name == u"tr")
                text += QStringView(u"\r\a");
        }
    }
    if (reader.hasError()) {
        result.error = {
            kReadBadXml,
            QStringLiteral("The document's text part is damaged (%1).").arg(reader.errorString())};
        // Text gathered before the damage is dropped, so a caller never takes part of a document
        // for the whole.
        result.text.clear();
    }
    return result;
}

DocumentText readDocx(const QString &path)
{
    ZipPackage package(path);
    if (!package.isOpen())
        return {QString(), package.error()};
    const QString part = package.mainPart(QStringLiteral("word/document.xml"));
    const QByteArray xml = package.read(part);
    // One check covers both finding and reading the part, and comes before the bytes are parsed,
    // so a package failure is not reported as bad XML.
    if (package.error().isError())
        return {QString(), package.error()};
    return docxBodyText(xml);
}

} // namespace zettors
