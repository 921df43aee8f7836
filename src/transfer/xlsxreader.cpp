/*
 * Turns an .xlsx workbook into one tab-separated text per worksheet. The workbook part comes
 * first, for the sheet names, their order and the date system; its relations then lead to the
 * styles and shared strings, which have to be loaded before the sheets because cells refer to both
 * by index. Each sheet is gathered into a sorted map of shown values, measured, and only then
 * written out with the TABs and line breaks that place its cells. A failure in the workbook, the
 * shared strings or a worksheet ends the reading and is returned in the result, while a sheet that
 * is too large is merely flagged.
 */
#include "transfer/xlsxreader.h"

#include "transfer/cellformat.h"
#include "transfer/zippackage.h"

#include <QHash>
#include <QMap>
#include <QXmlStreamReader>

#include <vector>

namespace zettors
{

namespace
{

// sheetText counts this break as 2 units when it works out the length in advance; the two have to
// agree.
const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxRows = 1048576; // rows of a worksheet

ReadError xmlError(const QString &part, const QXmlStreamReader &reader)
{
    return {kReadBadXml,
            QStringLiteral("The part %1 is damaged (%2).").arg(part, reader.errorString())};
}

// Characters XML cannot carry are written as _xHHHH_ in cell strings.
QString unescapeCellString(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The seventh character must exist, hence i + 6 < size. "_x000D_" becomes a carriage
        // return. Decoded characters are not scanned again, so "_x005F_x000D_" gives the literal
        // text "_x000D_": the first seven characters yield "_" and the rest no longer starts with
        // an underscore.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' &&
            text.at(i + 6) == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                // Six here and one from the loop step over the whole seven-character escape.
                // Without valid hex digits the underscore is copied as it stands and the scan goes
                // on behind it.
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t> runs, without the
// phonetic guides (<rPh>) some East Asian workbooks add.
QString stringItem(QXmlStreamReader &reader)
{
    QString text;
    // Copied, because the name the reader returns changes with the next token. The reader must
    // stand on the item's start tag on entry and is left on its end tag.
    const QString end = reader.name().toString();
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == u"rPh" || reader.name() == u"phoneticPr")
                reader.skipCurrentElement();
            else if (reader.name() == u"t")
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (reader.isEndElement() && reader.name() == end) {
            break;
        }
    }
    return unescapeCellString(text);
}

// "BC12" -> column 54 (0-based 54), row 11 (0-based); false when malformed.
bool parseCellRef(QStringView ref, int &column, int &row)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // 16384 is column XFD (24 * 676 + 6 * 26 + 4). Checking after each letter also keeps a
        // long run of letters from overflowing the int.
        if (col > 16384)
            return false;
        ++i;
    }
    // Needs both letters and digits; a cell without an r attribute arrives as an empty text and
    // fails here.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    // The outputs are set only once the whole reference has proved valid.
    column = col - 1;
    row = r - 1;
    return true;
}

struct Styles {
    QList<CellFormat> cellFormats; // by cell style index (the s attribute)
};

// Builds the list that a cell's s attribute indexes. With no styles part, or one that cannot be
// read, the list stays empty and sheetText formats numbers with a default CellFormat.
Styles readStyles(ZipPackage &package, const QString &part)
{
    Styles styles;
    if (part.isEmpty() || !package.contains(part))
        return styles;
    const ReadError before = package.error();
    const QByteArray xml = package.read(part);
    if (package.error().isError())
        return styles; // styles only refine how numbers look
    QHash<int, QString> codes;
    QXmlStreamReader reader(xml);
    // Other style lists, such as cellStyleXfs, hold xf elements too. Counting those would shift
    // the index of each cell format.
    bool inCellXfs = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto attributes = reader.attributes();
            if (reader.name() == u"numFmt") {
                codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                             attributes.value(QLatin1String("formatCode")).toString());
            } else if (reader.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && reader.name() == u"xf") {
                // A code the workbook defines itself wins over the built-in one of the same
                // number. The lookup happens at once, so it relies on numFmt elements standing
                // before cellXfs.
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                styles.cellFormats.append(codes.contains(id) ? CellFormat::fromCode(codes.value(id))
                                                             : CellFormat::builtIn(id));
            }
        } else if (reader.isEndElement() && reader.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    Q_UNUSED(before);
    return styles;
}

// One sheet element of the workbook. An entry that is not a worksheet, such as a chart sheet,
// counts towards the number of sheets but gives no text.
struct SheetEntry {
    QString name, part;
    bool worksheet = true;
};

// The text of one worksheet part.
QString sheetText(const QByteArray &xml, const QStringList &shared, const Styles &styles,
                  bool date1904, ReadError &error, const QString &part, bool &tooLarge)
{
    // The maps sort by key, so the output is in order even when the file's rows or cells are not.
    // When two cells name the same position, the later one with a value wins.
    QMap<int, QMap<int, QString>> rows; // row -> column -> shown value
    QXmlStreamReader reader(xml);
    // The position of a row that gives no usable number: the one after the row before it.
    int nextRow = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == u"row") {
            bool ok = false;
            const int r = reader.attributes().value(QLatin1String("r")).toInt(&ok);
            // A number past the sheet's last row is no position: believed, it
            // would make the export gigabytes of empty lines.
            const int row = ok && r >= 1 && r <= kMaxRows ? r - 1 : nextRow;
            nextRow = row + 1;
            int nextColumn = 0;
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isEndElement() && reader.name() == u"row")
                    break;
                if (!reader.isStartElement() || reader.name() != u"c")
                    continue;
                const auto attributes = reader.attributes();
                int column = nextColumn, cellRow = row;
                // A valid reference decides both row and column, even against the enclosing row's
                // number. Without one the cell follows its predecessor: after C5 the next cell
                // goes to column D.
                if (!parseCellRef(attributes.value(QLatin1String("r")), column, cellRow)) {
                    column = nextColumn;
                    cellRow = row;
                }
                nextColumn = column + 1;
                const QString type = attributes.value(QLatin1String("t")).toString();
                const int style = attributes.value(QLatin1String("s")).toInt();
                QString raw, inlineText;
                bool hasInline = false;
                while (!reader.atEnd()) {
                    reader.readNext();
                    if (reader.isEndElement() && reader.name() == u"c")
                        break;
                    if (!reader.isStartElement())
                        continue;
                    if (reader.name() == u"v") {
                        raw = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (reader.name() == u"is") {
                        inlineText = stringItem(reader);
                        hasInline = true;
                    } else {
                        // Skipping the whole element also keeps anything nested in it from being
                        // taken for the cell's value or its end.
                        reader.skipCurrentElement(); // the formula itself, extensions
                    }
                }
                QString shown;
                // The value is an index into the shared strings. One that is out of range leaves
                // the cell empty instead of failing the sheet.
                if (type == u"s") {
                    bool ok = false;
                    const int index = raw.toInt(&ok);
                    if (ok && index >= 0 && index < shared.size())
                        shown = shared.at(index);
                } else if (type == u"inlineStr") {
                    shown = hasInline ? inlineText : unescapeCellString(raw);
                } else if (type == u"b") {
                    shown =
                        raw.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (type == u"str" || type == u"e" || type == u"d") {
                    // Formula text, error values such as #DIV/0! and ISO dates are already stored
                    // as they are to be shown.
                    shown = unescapeCellString(raw);
                } else if (!raw.isEmpty()) {
                    // No type or an unknown one means a number. A missing s attribute reads as
                    // style 0, an index outside the list takes the default format, and text that
                    // is no number is shown unchanged.
                    bool ok = false;
                    const double value = raw.toDouble(&ok);
                    const CellFormat format = style >= 0 && style < styles.cellFormats.size()
                                                  ? styles.cellFormats[style]
                                                  : CellFormat();
                    shown = ok ? format.format(value, date1904) : raw;
                }
                // Blank cells that only carry a style are dropped, so they add neither TABs nor
                // rows to the text.
                if (!shown.isEmpty())
                    rows[cellRow][column] = shown;
            }
        }
    }
    // An XML error also makes atEnd() true and so ends all the nested loops above; it is told
    // apart from a normal end only here, and the rows gathered so far are discarded.
    if (reader.hasError()) {
        error = xmlError(part, reader);
        return {};
    }
    // Only cells with a value are held; the TABs and line breaks that place
    // them are counted first, so a sheet past the limit is refused before
    // anything is built (a lone cell in column XFD on each of 200,000 rows
    // would need 6 GB), and one within it is built in one allocation.
    std::vector<QString> shownCells; // exportRow form, in row and column order
    // Counted in UTF-16 units. For A1 = "x" and C3 = "y", row 1 adds 2 + 1; row 3 adds 4 for the
    // empty row and its own break, then 2 TABs and 1 character. The sum of 10 matches "x", break,
    // break, TAB, TAB, "y", break.
    qint64 length = 0;
    int expectedRow = 0;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        length += 2 * qint64(row.key() - expectedRow) + 2; // empty rows above, the row's break
        int column = 0;
        for (auto cell = row->cbegin(); cell != row->cend(); ++cell) {
            // A one-cell row gets exportRow's quoting without any TAB; the TABs are added when the
            // text is built.
            shownCells.push_back(exportRow({cell.value()}));
            length += cell.key() - column + shownCells.back().size();
            column = cell.key();
        }
        expectedRow = row.key() + 1;
        if (length > kSheetTextLimit) {
            tooLarge = true;
            return {};
        }
    }
    QString text;
    text.reserve(qsizetype(length));
    // The second walk has to mirror the first step by step, since `next` pairs shownCells with the
    // map cells purely by order.
    expectedRow = 0;
    size_t next = 0;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        for (; expectedRow < row.key(); ++expectedRow)
            text += kCrLf; // empty rows above keep their place
        int column = 0;
        for (auto cell = row->cbegin(); cell != row->cend(); ++cell) {
            // One TAB per column moved: none for a first cell in column A, two for a first cell in
            // C.
            text.append(QString(cell.key() - column, u'\t'));
            text += shownCells[next++];
            column = cell.key();
        }
        text += kCrLf;
        expectedRow = row.key() + 1;
    }
    return text;
}

} // namespace

// Empty cells at the end are dropped and those in between keep their TABs: "a", "", "b", "" gives
// a, TAB, TAB, b. A row of empty cells gives an empty text.
QString exportRow(const QStringList &cells)
{
    qsizetype last = cells.size();
    while (last > 0 && cells.at(last - 1).isEmpty())
        --last;
    QString row;
    for (qsizetype i = 0; i < last; ++i) {
        if (i > 0)
            row += u'\t';
        const QString &cell = cells.at(i);
        // These characters would otherwise be read as the end of a cell or row, or as a quote. 5"
        // pipe becomes "5"" pipe".
        if (cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'\r') ||
            cell.contains(u'"')) {
            // replace() changes the string it is called on, and the caller's cell is const.
            QString quoted = cell;
            row += u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
        } else {
            row += cell;
        }
    }
    return row;
}

// On an error the result may still hold the sheets finished before it, so the caller has to look
// at `error` first.
WorkbookText readXlsx(const QString &path)
{
    WorkbookText result;
    ZipPackage package(path);
    if (!package.isOpen()) {
        result.error = package.error();
        return result;
    }
    const QString workbookPart = package.mainPart(QStringLiteral("xl/workbook.xml"));
    const QByteArray workbookXml = package.read(workbookPart);
    if (package.error().isError()) {
        result.error = package.error();
        return result;
    }
    const auto relations = package.relations(workbookPart);

    QList<SheetEntry> entries;
    bool date1904 = false;
    QXmlStreamReader reader(workbookXml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto attributes = reader.attributes();
        if (reader.name() == u"workbookPr") {
            const QStringView value = attributes.value(QLatin1String("date1904"));
            date1904 = value == u"1" || value == u"true";
        } else if (reader.name() == u"sheet") {
            QString id;
            // name() leaves out the namespace prefix, so r:id matches whatever prefix the file
            // uses, and sheetId does not.
            for (const auto &attribute : attributes)
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            const auto relation = relations.value(id);
            // A relation without a type counts as a worksheet, so a sheet whose target is missing
            // too ends in the error below instead of being passed over silently.
            SheetEntry entry{attributes.value(QLatin1String("name")).toString(), relation.target,
                             relation.type.isEmpty() || relation.type.endsWith(u"/worksheet")};
            entries.append(entry);
        }
    }
    if (reader.hasError()) {
        result.error = xmlError(workbookPart, reader);
        return result;
    }
    // Set before the limit is tested: above 32 the result has no sheets and no error, and this
    // count is the only sign of why.
    result.sheetCount = int(entries.size());
    if (result.sheetCount > 32)
        return result; // too many to import; the caller says so

    // Relation types are long URIs that differ between the transitional and strict forms of the
    // format; the last segment is the same in both.
    QString stylesPart, sharedPart;
    for (const auto &relation : relations) {
        if (relation.type.endsWith(u"/styles"))
            stylesPart = relation.target;
        else if (relation.type.endsWith(u"/sharedStrings"))
            sharedPart = relation.target;
    }
    const Styles styles = readStyles(package, stylesPart);

    QStringList shared;
    if (!sharedPart.isEmpty() && package.contains(sharedPart)) {
        const QByteArray xml = package.read(sharedPart);
        if (package.error().isError()) {
            result.error = package.error();
            return result;
        }
        QXmlStreamReader strings(xml);
        while (!strings.atEnd()) {
            strings.readNext();
            // Each si adds an entry, even an empty one, because cells refer to the strings by
            // position.
            if (strings.isStartElement() && strings.name() == u"si")
                shared.append(stringItem(strings));
        }
        if (strings.hasError()) {
            result.error = xmlError(sharedPart, strings);
            return result;
        }
    }

    for (const SheetEntry &entry : std::as_const(entries)) {
        if (!entry.worksheet)
            continue;
        SheetText sheet{entry.name, QString()};
        if (entry.part.isEmpty()) {
            result.error = {kReadPartMissing,
                            QStringLiteral("The worksheet %1 has no part.").arg(entry.name)};
            return result;
        }
        const QByteArray xml = package.read(entry.part);
        if (package.error().isError()) {
            result.error = package.error();
            return result;
        }
        // A sheet over the limit comes back with empty text and its tooLarge flag set. It is still
        // added to the result, and the remaining sheets are read.
        sheet.text =
            sheetText(xml, shared, styles, date1904, result.error, entry.part, sheet.tooLarge);
        if (result.error.isError())
            return result;
        result.sheets.append(sheet);
    }
    return result;
}

} // namespace zettors
