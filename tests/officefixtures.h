#pragma once

// Small office files written by the tests themselves: a zip package from a
// list of parts, a word-processor document from its body XML, a workbook
// from its sheets' XML.

#include "compoundfixtures.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace zettors::test
{

using Parts = QList<QPair<QString, QByteArray>>;

// Returns false on any failure, and the archive is then discarded or left unwritten.
inline bool writeZip(const QString &path, const Parts &parts)
{
    // Removed up front so that a failed call does not leave an older package for the test to read
    // by mistake.
    QFile::remove(path);
    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    // The sources must stay alive until zip_close writes them.
    QList<QByteArray> kept;
    for (const auto &part : parts) {
        kept.append(part.second);
        // The 0 tells libzip not to free the buffer, which stays with kept. Growing the list does
        // not move the bytes, since each QByteArray holds them in its own heap block.
        zip_source_t *source = zip_source_buffer(archive, kept.last().constData(),
                                                 zip_uint64_t(kept.last().size()), 0);
        // A successful add hands the source to the archive; after a failed one it still belongs to
        // the caller and has to be freed here. ZIP_FL_OVERWRITE makes a repeated part name replace
        // the earlier entry.
        if (!source ||
            zip_file_add(archive, part.first.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // libzip does the actual writing here, so a full disk or an unwritable folder shows up only in
    // this result.
    return zip_close(archive) == 0;
}

inline const char *kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const char *kSheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char *kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The target is relative to the package root and is not escaped.
inline QByteArray rootRels(const char *target)
{
    return QByteArray("<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships/officeDocument\" Target=\"") +
           target + "\"/></Relationships>";
}

// A document whose <w:body> holds `body`.
inline bool writeDocx(const QString &path, const QByteArray &body)
{
    // Binds the w prefix, so the body can use it without declaring it. Starting from a QByteArray
    // makes the + signs join text; two plain literals cannot be added.
    const QByteArray document = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                           "<w:document xmlns:w=\"") +
                                kWordNs + "\"><w:body>" + body + "</w:body></w:document>";
    return writeZip(path, {{"[Content_Types].xml",
                            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats."
                            "org/package/2006/content-types\"><Default Extension=\"xml\" "
                            "ContentType=\"application/xml\"/></Types>"},
                           {"_rels/.rels", rootRels("word/document.xml")},
                           {"word/document.xml", document}});
}

struct Sheet {
    QString name;
    // The worksheet element around this declares just the default namespace, so any prefix used
    // here needs its own declaration.
    QByteArray xml; // the <sheetData> element and whatever surrounds it
};

// A workbook of these sheets, with a shared string table and cell styles:
// style 1 is "0.00", style 2 "0%", style 3 the short date, style 4 the
// custom format "#,##0.000".
inline bool writeXlsx(const QString &path, const QList<Sheet> &sheets,
                      const QStringList &sharedStrings = {})
{
    QByteArray workbook = QByteArray("<?xml version=\"1.0\"?><workbook xmlns=\"") + kSheetNs +
                          "\" xmlns:r=\"" + kRelNs + "\"><sheets>";
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    Parts parts;
    for (int i = 0; i < sheets.size(); ++i) {
        // One number ties the parts together: the second sheet gets sheetId 2, rId2 and the file
        // sheet2.xml.
        const QByteArray n = QByteArray::number(i + 1);
        // The name stands in an attribute, so a sheet called R&D must be written as R&amp;D.
        workbook += "<sheet name=\"" + sheets[i].name.toHtmlEscaped().toUtf8() + "\" sheetId=\"" +
                    n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet" +
                n + ".xml\"/>";
        // The zip entry carries the full path, while the Target above is relative to xl/, the
        // folder of workbook.xml.
        parts.append({"xl/worksheets/sheet" + QString::number(i + 1) + ".xml",
                      QByteArray("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kSheetNs + "\">" +
                          sheets[i].xml + "</worksheet>"});
    }
    workbook += "</sheets></workbook>";
    // The ids rS and rT cannot collide with the numbered sheet ids.
    rels += "<Relationship Id=\"rS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
    QByteArray shared = QByteArray("<?xml version=\"1.0\"?><sst xmlns=\"") + kSheetNs + "\">";
    // Cells refer to these by position from 0, so the list order matters and duplicates are kept.
    // The preserve attribute protects leading and trailing blanks.
    for (const QString &s : sharedStrings)
        shared += "<si><t xml:space=\"preserve\">" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    shared += "</sst>";
    // A cell's s attribute is a position in cellXfs, not a numFmtId: s="2" picks the third xf,
    // format 9, and 0.25 shows as 25%. Inserting an xf in the middle would shift the styles tests
    // rely on.
    const QByteArray styles =
        QByteArray("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kSheetNs +
        "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.000\"/></numFmts>"
        "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"2\"/><xf numFmtId=\"9\"/>"
        "<xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    // Each prepend goes in front of the last, so the finished package starts with
    // [Content_Types].xml and ends with the sheets.
    parts.prepend({"xl/styles.xml", styles});
    parts.prepend({"xl/sharedStrings.xml", shared});
    parts.prepend({"xl/_rels/workbook.xml.rels", rels});
    parts.prepend({"xl/workbook.xml", workbook});
    parts.prepend({"_rels/.rels", rootRels("xl/workbook.xml")});
    QByteArray types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                       "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\""
                       "application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                       "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    // Without an override a sheet would count as plain application/xml. PartName needs the leading
    // slash that the zip entry name lacks.
    for (int i = 0; i < sheets.size(); ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i + 1) +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.worksheet+xml\"/>";
    types += "</Types>";
    parts.prepend({"[Content_Types].xml", types});
    return writeZip(path, parts);
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// A compound file (the container of the older binary office formats and of
// encrypted zip-based ones) holding a stream named `streamName` when given.
inline QByteArray compoundFile(const char *streamName = nullptr)
{
    QList<CompoundEntry> entries;
    if (streamName)
        entries.append({QString::fromLatin1(streamName), QByteArray(600, 'x')});
    return writeCompound(entries).bytes;
}

} // namespace zettors::test
