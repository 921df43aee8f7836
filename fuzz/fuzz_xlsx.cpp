// The workbook reader over mutated archives (whole files) and over packages
// whose workbook, relationships, worksheet, shared strings and styles the
// fuzzer writes.

#include "common/fuzzsupport.h"
#include "common/packages.h"
#include "officefixtures.h"
#include "transfer/xlsxreader.h"

#include <QStringList>

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

constexpr qsizetype kMaxInput = 1 << 18;
// The order is part of the input format: joined parts are matched to these names by position, and
// the seeds replace the worksheet and the styles by index. Reordering the list changes what
// existing inputs mean.
const QStringList kPartNames = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                "xl/styles.xml"};

// States what holds for any input, whether it was read or refused, since the right text of a
// mutated workbook is not known here.
void checkResult(const WorkbookText &result)
{
    // An error must bring a description; a result without an error passes whatever its description
    // is.
    require(!result.error.isError() || !result.error.description.isEmpty(),
            "an error without a description");
    require(result.sheets.size() <= result.sheetCount, "more sheets than the workbook has");
    for (const SheetText &sheet : result.sheets)
        require(sheet.text.isEmpty() || sheet.text.endsWith(QLatin1String("\r\n")),
                "a sheet's last row without its line break");
}

// Two workbooks that mix ordinary cells with edge cases: a skipped row, cells without a reference,
// the last cell a worksheet can have (XFD1048576), and a shared string index of 99 and a style of
// 77 that lie far beyond the few entries a seed would need.
QList<QList<test::Sheet>> seedWorkbooks()
{
    return {
        {{"Data",
          "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
          "s=\"1\"><v>3.14159</v>"
          "</c><c r=\"C1\" s=\"2\"><v>0.25</v></c></row><row r=\"3\"><c r=\"B3\" s=\"3\"><v>45000"
          "</v></c><c r=\"D3\" s=\"4\"><v>-1234.5</v></c><c t=\"b\"><v>1</v></c></row>"
          "</sheetData>"},
         {"Second",
          "<sheetData><row><c t=\"inlineStr\"><is><t>in</t><rPh><t>x</t></rPh><r><t>line</t></r>"
          "</is></c><c t=\"str\"><f>A1</f><v>_x0009_tab</v></c><c t=\"e\"><v>#N/A</v></c></row>"
          "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1E+300</v></c></row></sheetData>"}},
        {{"Q",
          "<sheetData><row r=\"2\"><c r=\"AA2\" t=\"s\"><v>1</v></c><c t=\"s\"><v>99</v></c>"
          "<c t=\"d\"><v>2024-01-02T03:04:05</v></c><c s=\"77\"><v>7</v></c></row></sheetData>"}},
    };
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        const QString path = scratchPath("seed.xlsx");
        for (const auto &sheets : seedWorkbooks()) {
            require(test::writeXlsx(path, sheets, {"shared \"one\"", "two\ttabs", "_x000D_"}),
                    "cannot write a seed workbook");
            // Each workbook gives two seeds, one for each mode: the whole archive after a 0 byte,
            // and its five parts joined after a 1 byte.
            add(QByteArray(1, 0) + fileBytes(path));
            add(QByteArray(1, 1) + joinParts(readParts(path, kPartNames)));
        }
        // A compound file in place of a zip archive, the container Office uses for a workbook
        // protected by a password.
        add(QByteArray(1, 0) + test::compoundFile("EncryptedPackage"));
        // Number formats of every kind in the styles part.
        const QByteArray styles =
            "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"[$-409]d-mmm-yy;@\"/>"
            "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00_);[Red](#,##0.00)\"/><numFmt "
            "numFmtId=\"166\" formatCode=\"0.00E+00\"/><numFmt numFmtId=\"167\" formatCode="
            "\"hh:mm:ss.000 AM/PM\"/><numFmt numFmtId=\"168\" formatCode=\"# ?/?\"/>"
            "<numFmt numFmtId=\"169\" formatCode=\"&quot;x&quot;\\ 0.0%;;&quot;zero&quot;;@\"/>"
            "</numFmts><cellXfs><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
            "<xf numFmtId=\"167\"/><xf numFmtId=\"168\"/><xf numFmtId=\"169\"/><xf "
            "numFmtId=\"22\"/>"
            "<xf numFmtId=\"49\"/></cellXfs></styleSheet>";
        // One row with 48 cells: each of the eight styles with each of six values. A cell's s
        // attribute is a position in cellXfs and not a format number, so s="0" leads to format
        // 164, s="6" to 22 and s="7" to 49.
        QByteArray cells = "<worksheet><sheetData><row>";
        const char *values[] = {"45000.75", "-0.5", "1e-10", "0", "123456789012", "-45000"};
        for (int style = 0; style < 8; ++style)
            for (const char *v : values)
                cells += "<c s=\"" + QByteArray::number(style) + "\"><v>" + v + "</v></c>";
        cells += "</row></sheetData></worksheet>";
        // The workbook and relationships parts come from a written file, so they fit together;
        // only the worksheet (index 2) and the styles (index 4) are then replaced.
        require(test::writeXlsx(path, {{"S", ""}}), "cannot write a seed workbook");
        QList<QByteArray> parts = readParts(path, kPartNames);
        parts[2] = cells;
        parts[4] = styles;
        add(QByteArray(1, 1) + joinParts(parts));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    // The remainder makes every first byte a valid mode, so no input is lost to an unknown one.
    const uint8_t mode = input.byte() % 2;
    const QByteArray bytes = input.rest();
    if (bytes.size() > kMaxInput)
        return 0;
    const QString path = scratchPath("in.xlsx");
    if (mode == 0) {
        require(writeFile(path, bytes), "cannot write the input file");
    } else {
        // The number of names is passed along because the loop below takes one part for each name
        // by index.
        const QList<QByteArray> parts = splitParts(bytes, int(kPartNames.size()));
        // The root relationships are fixed and point to the workbook part, so that the fuzzer's
        // bytes lie where a reader following them will look.
        PartList package = {{"_rels/.rels", test::rootRels("xl/workbook.xml")}};
        for (qsizetype i = 0; i < kPartNames.size(); ++i)
            package.append({kPartNames.at(i), parts.at(i)});
        require(writePackage(path, package), "cannot write the package");
    }
    checkResult(readXlsx(path));
    return 0;
}
