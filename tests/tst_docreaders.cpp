/*
 * Writes small documents, workbooks, web archives and damaged files into a temporary folder and
 * compares the text read from them with exact expectations. Several cases go through twice: first
 * the reader alone, whose result still holds the marks of cells and breaks or an error number,
 * then Importer, which tidies the text and turns errors into log lines. Older formats pass through
 * OfficeConverter, whose program and time limit are static and are therefore reset before each
 * test. Plain functions for cell formats, rows and markup are checked from data tables without
 * files. Tests that run the real LibreOffice ask first whether it is available.
 */
#include "officefixtures.h"
#include "startup/appstate.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/cellformat.h"
#include "transfer/docxreader.h"
#include "transfer/htmlentities.h"
#include "transfer/htmltext.h"
#include "transfer/importer.h"
#include "transfer/mhtreader.h"
#include "transfer/officeconverter.h"
#include "transfer/xlsxreader.h"
#include "transfer/zippackage.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

using namespace zettors;
using namespace zettors::test;

namespace
{

// True when the process no longer runs (gone, or a zombie waiting to be reaped).
bool processGone(const QByteArray &pid)
{
    // The state letter follows the program name in brackets, as in "123 (sleep) Z 1", so the
    // search includes the closing bracket. A zombie keeps its entry until its parent reaps it,
    // which is why a missing file alone is not enough.
    QFile stat("/proc/" + QString::fromLatin1(pid) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    return stat.readAll().contains(") Z ");
}

// The last paragraph mixes text to keep with text to drop: the deleted run "gone " and the field
// instruction PAGE must not appear, while the field's result 7 and the inserted " table" must.
// That leaves "After 7 table".
const QByteArray kDocumentBody =
    "<w:p><w:r><w:t>First</w:t></w:r><w:r><w:tab/><w:t>second</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>Line one</w:t><w:br/><w:t>line two</w:t></w:r></w:p>"
    "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"
    "<w:tbl><w:tblPr/>"
    "<w:tr><w:tc><w:tcPr/><w:p><w:r><w:t>A1</w:t></w:r></w:p></w:tc>"
    "<w:tc><w:p><w:r><w:t>B1</w:t></w:r></w:p></w:tc></w:tr>"
    "<w:tr><w:tc><w:p><w:r><w:t>A2</w:t></w:r></w:p></w:tc>"
    "<w:tc><w:p><w:r><w:t>B2a</w:t></w:r></w:p><w:p><w:r><w:t>B2b</w:t></w:r></w:p></w:tc></w:tr>"
    "</w:tbl>"
    "<w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:t xml:space=\"preserve\">After </w:t></w:r>"
    "<w:del><w:r><w:delText>gone </w:delText></w:r></w:del>"
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
    "<w:ins><w:r><w:t xml:space=\"preserve\"> table</w:t></w:r></w:ins></w:p>"
    "<w:sectPr/>";

// Sheet1: shared and inline strings, numbers, a boolean, formulas' cached
// values, a hidden row and a hidden column, a number format.
const QByteArray kSheet1 =
    "<cols><col min=\"2\" max=\"2\" hidden=\"1\"/></cols><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
    "t=\"inlineStr\"><is><t>Value</t></is></c>"
    "<c r=\"C1\" t=\"str\"><f>\"text \"&amp;\"result\"</f><v>text result</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>3.14159</v></c>"
    "<c r=\"C2\"><f>B2*2</f><v>6.28318</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" t=\"b\"><v>1</v></c>"
    "<c r=\"C3\" t=\"b\"><f>FALSE()</f><v>0</v></c></row>"
    "<row r=\"4\" hidden=\"1\"><c r=\"A4\" t=\"s\"><v>3</v></c></row>"
    "<row r=\"5\"><c r=\"D5\" s=\"1\"><v>2.5</v></c><c r=\"E5\" t=\"s\"><v>4</v></c></row>"
    "</sheetData><autoFilter ref=\"A1:E5\"/>";
// Hidden column B and hidden row 4 are part of the text. The boolean 1 reads TRUE and 0 reads
// FALSE, formulas give their cached value, and D5 follows three tabs for the empty cells before
// it, with 2.5 shown as 2.50 by its style.
const QString kSheet1Text = "Name\tValue\ttext result\r\n"
                            "pi\t3.14159\t6.28318\r\n"
                            "flag\tTRUE\tFALSE\r\n"
                            "hidden row\r\n"
                            "\t\t\t2.50\r\n";

// The two runs of A1 join to "xy" and the phonetic rPh text is left out. The escapes _x000D_ and
// _x000A_ stand for CR and LF. Row 3 does not exist, yet it must come out as an empty line to keep
// row 4 in its place.
const QByteArray kDataSheet =
    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>x</t></r><r><t>y</t></r>"
    "<rPh><t>ignored</t></rPh></is></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>say \"hi\"</t></is></c>"
    "<c r=\"B2\" t=\"inlineStr\"><is><t>two_x000D__x000A_lines</t></is></c></row>"
    "<row r=\"4\"><c r=\"C4\" s=\"2\"><v>0.25</v></c><c r=\"D4\" s=\"4\"><v>1234.5</v></c>"
    "<c r=\"E4\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row></sheetData>";
// A cell with a quote or a line break is put in quotes, and its inner quotes are doubled. C4 is
// the third column, hence two tabs; 0.25 reads 25% by its style, and the error cell shows its
// cached text.
const QString kDataText = "xy\r\n"
                          "\"say \"\"hi\"\"\"\t\"two\r\nlines\"\r\n"
                          "\r\n"
                          "\t\t25%\t1,234.500\t#DIV/0!\r\n";

// Numbers without a style are cut to what a spreadsheet shows: 0.30000000000000004 becomes 0.3.
// The 45000 in A2 is a day number that its style turns into 3/15/2023.
const QByteArray kTwelveSheet =
    "<sheetData><row r=\"1\"><c r=\"A1\"><v>42</v></c><c r=\"B1\"><v>0.1</v></c>"
    "<c r=\"C1\"><v>0.30000000000000004</v></c><c r=\"D1\"><v>1E+20</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" s=\"3\"><v>45000</v></c></row></sheetData>";
const QString kTwelveText = "42\t0.1\t0.3\t1E+20\r\n3/15/2023\r\n";

// Cells of type "s" hold a position in this list: A1 of Sheet1 has 0 and reads "Name", A4 has 3
// and reads "hidden row". Changing the order changes the sheets' text.
const QStringList kShared{"Name", "pi", "flag", "hidden row", ""};

QList<Sheet> threeSheets()
{
    // The third name consists of digits and must still come back as a name, not as a position.
    return {{"Sheet1", kSheet1}, {"Data", kDataSheet}, {"12", kTwelveSheet}};
}

} // namespace

// Text as UTF-16 little-endian with its mark.
QByteArray utf16Le(const QString &text)
{
    // The mark FF FE contains no zero byte, so the constructor that stops at a zero takes both
    // bytes.
    QByteArray bytes("\xFF\xFE");
    // The low byte goes first: U+4E2D becomes 2D 4E. A character above U+FFFF is already two
    // QChars in the string and comes out as its surrogate pair.
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// path() is valid only between init and cleanup, since it asks the environment of the running
// test. Each test starts with an empty folder, so the same file name can be used again in another
// one.
class TestDocReaders : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnvironment> m_env;
    QString path(const QString &name) const { return m_env->path(name); }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // The log lines and the question compared below are English, so the language has to be
        // fixed.
        app().chinese = false;
        app().logFile = m_env->path("zettors.log");
        // These settings belong to the class and outlive a test. The missing program of
        // converterMissing or the 1500 ms of converterTimeout would otherwise reach the tests
        // after them.
        OfficeConverter::setProgram(QString());
        OfficeConverter::setTimeout(OfficeConverter::kDefaultTimeoutMs);
    }
    void cleanup()
    {
        // The log path is cleared before the folder it points into is removed.
        app().logFile.clear();
        m_env.reset();
    }

    void documentText()
    {
        QVERIFY(writeDocx(path("a.docx"), kDocumentBody));
        const DocumentText document = readDocx(path("a.docx"));
        QVERIFY2(!document.error.isError(), qPrintable(document.error.description));
        // A paragraph ends in \r, a break inside it is \v and a page break \f. A cell ends in \r\a
        // and a row in one more \r\a, so the first row is "A1\r\aB1\r\a\r\a". B2a and B2b share a
        // cell, so only the second is followed by \a.
        QCOMPARE(document.text, QString("First\tsecond\r"
                                        "Line one\vline two\r"
                                        "\f\r"
                                        "A1\r\aB1\r\a\r\a"
                                        "A2\r\aB2a\rB2b\r\a\r\a"
                                        "After 7 table\r"));
        // Tidied as an import stores it: marks become blanks, one line per cell.
        Importer importer({}, path("z.ini"), {});
        // The \v becomes a blank, the page break and each row end leave an empty line, and the
        // final break is dropped.
        QCOMPARE(importer.getWordFile(path("a.docx"), false),
                 QString("First\tsecond\r\nLine one line two\r\n\r\nA1\r\nB1\r\n\r\n"
                         "A2\r\nB2a\r\nB2b\r\n\r\nAfter 7 table"));
    }

    void documentFamilies_data()
    {
        QTest::addColumn<QString>("name");
        // The extensions for macros and templates must take the same way through getWordFile as
        // .docx.
        for (const char *name : {"a.docm", "a.dotx", "a.dotm"})
            QTest::newRow(name) << name;
    }
    void documentFamilies()
    {
        QFETCH(QString, name);
        QVERIFY(writeDocx(path(name), "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>"));
        Importer importer({}, path("z.ini"), {});
        QCOMPARE(importer.getWordFile(path(name), true), QString("Hello"));
    }

    void workbookSheets()
    {
        QVERIFY(writeXlsx(path("b.xlsx"), threeSheets(), kShared));
        const WorkbookText workbook = readXlsx(path("b.xlsx"));
        QVERIFY2(!workbook.error.isError(), qPrintable(workbook.error.description));
        QCOMPARE(workbook.sheetCount, 3);
        // Compared before the sheets are indexed, because a failed comparison ends the test and an
        // index past the end of the list would crash it.
        QCOMPARE(workbook.sheets.size(), 3);
        QCOMPARE(workbook.sheets[0].name, QString("Sheet1"));
        QCOMPARE(workbook.sheets[1].name, QString("Data"));
        QCOMPARE(workbook.sheets[2].name, QString("12"));
        QCOMPARE(workbook.sheets[0].text, kSheet1Text);
        QCOMPARE(workbook.sheets[1].text, kDataText);
        QCOMPARE(workbook.sheets[2].text, kTwelveText);
    }

    void workbookWithoutCellReferences()
    {
        // Cells and rows without positions follow each other.
        QVERIFY(writeXlsx(path("c.xlsm"),
                          {{"S", "<sheetData><row><c><v>1</v></c><c><v>2</v></c></row>"
                                 "<row><c t=\"s\"><v>0</v></c></row></sheetData>"}},
                          {"a"}));
        const WorkbookText workbook = readXlsx(path("c.xlsm"));
        // The second row starts at the first column again, so "a" stands below the 1. value(0)
        // gives an empty sheet when none was read, which shows as a difference in the text.
        QCOMPARE(workbook.sheets.value(0).text, QString("1\t2\r\na\r\n"));
    }

    void rowNumbersPastTheLastRow_data()
    {
        QTest::addColumn<QByteArray>("first");
        // A sheet ends at row 1048576, so 1048577 is the smallest number out of range. The largest
        // int matters for the row after it, whose number is one more and would overflow.
        QTest::newRow("two thousand million") << QByteArray("2000000000");
        QTest::newRow("largest int") << QByteArray("2147483647");
        QTest::newRow("one past the last row") << QByteArray("1048577");
    }
    void rowNumbersPastTheLastRow()
    {
        // Such a row is placed as a row without a position: right after the one before.
        QFETCH(QByteArray, first);
        QVERIFY(writeXlsx(path("rows.xlsx"),
                          {{"S", "<sheetData><row r=\"" + first +
                                     "\"><c><v>1</v></c></row><row><c><v>2</v></c></row>"
                                     "</sheetData>"}}));
        const WorkbookText workbook = readXlsx(path("rows.xlsx"));
        QVERIFY2(!workbook.error.isError(), qPrintable(workbook.error.description));
        // Taken at its word, row 2000000000 would ask for that many empty lines before the 1. Here
        // the 1 lands in row 1 and the 2 in row 2.
        QCOMPARE(workbook.sheets.value(0).text, QString("1\r\n2\r\n"));
    }

    void cellFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("general integer") << "General" << 1234567.0 << "1234567";
        QTest::newRow("general fraction") << "General" << -0.125 << "-0.125";
        QTest::newRow("general tiny") << "General" << 1.5e-12 << "1.5E-12";
        QTest::newRow("fixed") << "0.00" << 3.14159 << "3.14";
        // The value is rounded before it is grouped: -1234567.4 becomes -1234567 and then
        // -1,234,567.
        QTest::newRow("grouped") << "#,##0" << -1234567.4 << "-1,234,567";
        // -0.001 rounds to zero at two places, and the minus sign has to go with it.
        QTest::newRow("negative zero") << "0.00" << -0.001 << "0.00";
        // 0.1234 times 100 is 12.34, rounded to one place 12.3.
        QTest::newRow("percent") << "0.0%" << 0.1234 << "12.3%";
        // A positive value uses the section before the semicolon. Its "_)" only reserves the width
        // of a bracket on screen and adds nothing to the text.
        QTest::newRow("accounting sections") << "#,##0.00_);(#,##0.00)" << 1000.0 << "1,000.00";
        QTest::newRow("scientific") << "0.00E+00" << 12345.0 << "1.23E+04";
        QTest::newRow("iso date") << "yyyy-mm-dd" << 45000.0 << "2023-03-15";
        // The whole part is the day and the fraction the time: 0.75 of 24 hours is 18:00. The
        // letter m means the month in the date part but minutes after h.
        QTest::newRow("date and time") << "yyyy/m/d h:mm" << 45000.75 << "2023/3/15 18:00";
        // 0.5003472222 times 86400 is 43229.999998 seconds, so the time must be rounded to 43230
        // (12:00:30); cutting it off would show 12:00:29.
        QTest::newRow("time with seconds") << "hh:mm:ss" << 0.5003472222 << "12:00:30";
        QTest::newRow("am pm") << "h:mm AM/PM" << 0.75 << "6:00 PM";
        // Brackets stop the hours from starting again at 24: 1.5 days are 36 hours, where a plain
        // h would show 12.
        QTest::newRow("elapsed hours") << "[h]:mm" << 1.5 << "36:00";
        QTest::newRow("month name") << "d-mmm-yy" << 45000.0 << "15-Mar-23";
        // A cached value "nan" reads as a number, but it is no date.
        QTest::newRow("date format, not a number") << "yyyy-mm-dd" << qQNaN() << "nan";
    }
    void cellFormats()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(CellFormat::fromCode(code).format(value), shown);
    }

    void exportRows_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("row");
        // The gap between a and b stays, since b would move to another column without it; the
        // empty cells at the end carry nothing and go.
        QTest::newRow("trailing empties dropped") << QStringList{"a", "", "b", "", ""} << "a\t\tb";
        QTest::newRow("all empty") << QStringList{"", ""} << "";
        // Unquoted, the tab inside the cell would read as the start of a new column.
        QTest::newRow("tab quoted") << QStringList{"a\tb"} << "\"a\tb\"";
        QTest::newRow("quote doubled") << QStringList{"5\" disk", "x"} << "\"5\"\" disk\"\tx";
    }
    void exportRows()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, row);
        QCOMPARE(exportRow(cells), row);
    }

    void tooManySheets()
    {
        QList<Sheet> sheets;
        for (int i = 0; i < 33; ++i)
            sheets.append({QString("S%1").arg(i), "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>"
                                                  "</c></row></sheetData>"});
        QVERIFY(writeXlsx(path("many.xlsx"), sheets));
        // The reader reports the true number of sheets, and the limit is applied by getExcelFile.
        // One sheet over it means that none are taken, not that the first 32 are.
        QCOMPARE(readXlsx(path("many.xlsx")).sheetCount, 33);
        Importer importer({}, path("z.ini"), {});
        const ExcelResult result = importer.getExcelFile(path("many.xlsx"), true, true);
        QCOMPARE(result.count, qint16(0));
        QVERIFY(result.texts.isEmpty());
        // The whole log is compared, so a second message would fail the test too.
        QCOMPARE(logMessages(), QStringList{"Too Many Sheets (33):\t" + path("many.xlsx")});

        // Exactly 32 sheets are all taken.
        sheets.removeLast();
        QVERIFY(writeXlsx(path("fits.xlsx"), sheets));
        QCOMPARE(importer.getExcelFile(path("fits.xlsx"), true, true).count, qint16(32));
    }

    void largeWorksheet_data()
    {
        QTest::addColumn<int>("cellLength");
        QTest::addColumn<bool>("large");
        // Exported size: 2 mark bytes + 2 per character; the row adds CR LF.
        QTest::newRow("exactly 1 MiB") << (1048576 - 2) / 2 - 2 << false;
        // In 1048576 bytes there is room for the mark and 524287 characters, two of them CR and
        // LF. So 524285 letters fit exactly, and 524286 make 1048578 bytes, just over the limit.
        QTest::newRow("one character more") << (1048576 - 2) / 2 - 1 << true;
    }
    void largeWorksheet()
    {
        QFETCH(int, cellLength);
        QFETCH(bool, large);
        const QByteArray cell(cellLength, 'w');
        QVERIFY(writeXlsx(path("big.xlsx"),
                          {{"Big", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                       cell + "</t></is></c></row></sheetData>"},
                           {"Small", "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row>"
                                     "</sheetData>"}}));
        QStringList questions;
        // The callback records each question and answers no, so the large sheet is refused, while
        // the small one must not lead to a question.
        Importer importer({}, path("z.ini"), {[&](const QString &q) {
                              questions.append(q);
                              return false;
                          }});
        const ExcelResult result = importer.getExcelFile(path("big.xlsx"), true, true);
        // A refused sheet keeps its place with an empty text, so the count stays 2 and index 1
        // still belongs to "Small".
        QCOMPARE(result.count, qint16(2));
        QCOMPARE(result.texts.value(1), QString("5"));
        QCOMPARE(result.texts.value(0).isEmpty(), large);
        QCOMPARE(questions.size(), large ? 1 : 0);
        if (large) {
            // 1048578 / 1024 is 1024.002, so two decimals show the same figure as the limit
            // itself.
            QCOMPARE(questions[0], "Are you sure you want to load this large file?\r\n\r\n" +
                                       path("big.xlsx") + "\r\nBig - 1,024.00KB");
            QCOMPARE(logMessages(), QStringList{"Over Sized:\t" + path("big.xlsx") + " (Big)"});
        }
        // Not asked (a batch import): skipped without a question.
        questions.clear();
        const ExcelResult batch = importer.getExcelFile(path("big.xlsx"), false, false);
        // Without a question the sheet over the limit is left out just as after a no, and the one
        // that fits is loaded.
        QCOMPARE(batch.texts.value(0).isEmpty(), large);
        QVERIFY(questions.isEmpty());
    }

    void brokenFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("number");
        QTest::newRow("random bytes")
            << "r.docx" << QByteArray("not a package at all") << kReadCorrupt;
        QTest::newRow("empty") << "e.xlsx" << QByteArray() << kReadCorrupt;
        // An encrypted Office file is no zip but a compound file with a stream named
        // EncryptedPackage. Without that stream, the same container is an old binary file under a
        // new name, which is the error expected in the last row.
        QTest::newRow("encrypted document")
            << "p.docx" << compoundFile("EncryptedPackage") << kReadEncrypted;
        QTest::newRow("encrypted workbook")
            << "p.xlsx" << compoundFile("EncryptedPackage") << kReadEncrypted;
        QTest::newRow("binary file named docx") << "b.docx" << compoundFile() << kReadWrongContent;
    }
    void brokenFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, number);
        QVERIFY(writeBytes(path(name), bytes));
        const bool word = name.endsWith("docx");
        // The reader's own error is kept, because the log line below must repeat its number and
        // description.
        const ReadError error = word ? readDocx(path(name)).error : readXlsx(path(name)).error;
        QCOMPARE(error.number, number);
        Importer importer({}, path("z.ini"), {});
        if (word)
            QCOMPARE(importer.getWordFile(path(name), false), QString());
        else
            QCOMPARE(importer.getExcelFile(path(name), false, false).count, qint16(0));
        // The line is made of the function, the number, the description and the path, separated by
        // tabs after the number. The call to the reader alone must not log, or there would be two
        // lines.
        QCOMPARE(logMessages(), QStringList{QString(word ? "getWordFile:" : "getExcelFile:") +
                                            QString::number(number) + "\t" + error.description +
                                            "\t" + path(name)});
    }

    void damagedParts()
    {
        // A cut-off package, a part that is not XML, a package without its document.
        QVERIFY(writeDocx(path("whole.docx"), "<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
        QFile whole(path("whole.docx"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // A zip keeps its directory at the end, so the first 60 bytes hold the start of an entry
        // but no directory to find it by.
        QVERIFY(writeBytes(path("cut.docx"), whole.readAll().left(60)));
        QVERIFY(readDocx(path("cut.docx")).error.isError());

        // The zip is intact here. The part ends with three elements still open, so the error has
        // to come from reading the XML.
        QVERIFY(writeZip(path("bad.docx"), {{"word/document.xml", "<w:document><w:body><w:p>"}}));
        QCOMPARE(readDocx(path("bad.docx")).error.number, kReadBadXml);
        QVERIFY(writeZip(path("none.xlsx"), {{"other.xml", "<a/>"}}));
        QCOMPARE(readXlsx(path("none.xlsx")).error.number, kReadPartMissing);
        QCOMPARE(readDocx(path("missing.docx")).error.number, kReadFileMissing);
    }

    void partSizeCap()
    {
        // A part that unpacks to more than the cap is refused, however small
        // the archive (zeros compress a thousandfold).
        QVERIFY(writeZip(path("bomb.docx"), {{"word/document.xml", QByteArray(4 << 20, '\0')}}));
        // 4 MiB of zeros pack into less than 64 KiB, so a look at the file's size would not reveal
        // what it unpacks to.
        QVERIFY(QFileInfo(path("bomb.docx")).size() < 64 * 1024);
        // With a cap of 1 MiB the package still opens; it is read() that refuses the part and sets
        // the error.
        ZipPackage package(path("bomb.docx"), 1 << 20);
        QVERIFY(package.isOpen());
        QVERIFY(package.read("word/document.xml").isEmpty());
        QCOMPARE(package.error().number, kReadPartTooLarge);
        // With room for 8 MiB the same part comes out whole, so it was the cap and not the content
        // that stopped the first read.
        ZipPackage roomy(path("bomb.docx"), 8 << 20);
        QCOMPARE(roomy.read("word/document.xml").size(), 4 << 20);
    }

    void webArchive()
    {
        // The image comes before the page, so the reader has to look for the HTML part instead of
        // taking the first one. In quoted-printable, =C3=A9 is the UTF-8 form of é, and a lone =
        // at the end of a line joins it to the next.
        const QByteArray archive =
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/related;\r\n"
            "\tboundary=\"----=_NextPart_01\"\r\n\r\n"
            "This is a multi-part message in MIME format.\r\n\r\n"
            "------=_NextPart_01\r\n"
            "Content-Location: file:///C:/x/image.png\r\n"
            "Content-Type: image/png\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n"
            "iVBORw0KGgo=\r\n\r\n"
            "------=_NextPart_01\r\n"
            "Content-Type: text/html; charset=\"utf-8\"\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
            "<html><head><title>T</title><style>p {color:red}</style></head><body>=\r\n"
            "<h1>Caf=C3=A9 &amp; more</h1><p>One   two<br>three&nbsp;four</p>\r\n"
            "<!-- a comment --><script>var x = '<p>';</script>"
            "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>&#x4E2D;&#25991;</td></tr>"
            "</table><p>end<o:p></o:p></p></body></html>\r\n"
            "------=_NextPart_01--\r\n";
        const DocumentText document = mhtText(archive);
        QVERIFY2(!document.error.isError(), qPrintable(document.error.description));
        // Title, style, comment and script leave no text. Runs of blanks shrink to one, cells are
        // separated by tabs, and rows and paragraphs end in a line feed. The empty o:p element
        // adds no line of its own.
        QCOMPARE(document.text,
                 QString::fromUtf8("Café & more\nOne two\nthree four\na\tb\nc\t中文\nend\n"));

        // A page in an 8-bit character set, base64-encoded, read from a file.
        const QByteArray page = QByteArray("<p>") + QByteArray("\xD6\xD0\xCE\xC4", 4) + "</p>";
        QVERIFY(writeBytes(path("p.mht"), "Content-Type: multipart/related; boundary=B\r\n\r\n"
                                          "--B\r\nContent-Type: text/html; charset=gb2312\r\n"
                                          "Content-Transfer-Encoding: base64\r\n\r\n" +
                                              page.toBase64() + "\r\n--B--\r\n"));
        Importer importer({}, path("z.ini"), {});
        QCOMPARE(importer.getWordFile(path("p.mht"), true), QString::fromUtf8("中文"));

        // An archive without an HTML part is reported as an error instead of passing as an empty
        // text.
        QCOMPARE(mhtText("Content-Type: multipart/related; boundary=B\r\n\r\n--B\r\n"
                         "Content-Type: image/png\r\n\r\nxx\r\n--B--\r\n")
                     .error.number,
                 kReadCorrupt);
    }

    // Markup as a browser tells it from text: a "<" that opens no tag is
    // text, a quoted attribute value may hold ">", a script or style holds no
    // tags, and nothing of the page is lost after any of them.
    void markupAndText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // A blank after the sign means that no tag opens. Taken as one, it would swallow
        // everything up to the next ">".
        QTest::newRow("lone less-than") << "<p>if a < b and c > d then</p><p>next</p>"
                                        << "if a < b and c > d then\nnext\n";
        QTest::newRow("less-than before a sign") << "<li>use id<$max to stop</li><li>more</li>"
                                                 << "use id<$max to stop\nmore\n";
        QTest::newRow("less-than before a digit") << "<p>a<1 and b<2</p><p>rest</p>"
                                                  << "a<1 and b<2\nrest\n";
        QTest::newRow("template markers") << "<pre>show(\"Hi <%= who %>!\")</pre><p>after</p>"
                                          << "show(\"Hi <%= who %>!\")\nafter\n";
        // Here no character follows the sign, so the look at the next one must stop at the end of
        // the text.
        QTest::newRow("less-than at the end") << "<p>three <" << "three <";
        // Ending the tag at the first ">" would put the rest of the title into the text before
        // "link".
        QTest::newRow("quoted greater-than") << "<a title=\"x > y\" href='#'>link</a> text"
                                             << "link text";
        // The "<n" looks like the start of a tag, but inside a script only the closing script tag
        // counts. Otherwise the tag would run on to the next ">" and take the real end of the
        // script with it.
        QTest::newRow("script holds a less-than")
            << "<script>for (i = 0; i<n; i++) f();</script><p>shown</p>"
            << "shown\n";
        // The end tag is found in another case and with a blank before its ">", while the closing
        // p inside the string does not end the script.
        QTest::newRow("script holds tags")
            << "<SCRIPT type=\"t\">w('<p>not shown</p>');</Script ><p>shown</p>"
            << "shown\n";
        QTest::newRow("style holds a less-than") << "<style>a<b { }</style>seen"
                                                 << "seen";
        QTest::newRow("title holds a less-than")
            << "<title>a<b</title><p>body</p>"
            << "body\n";
        // In a declaration a quote protects nothing: the first ">" ends it. If the quote had to
        // close first, the whole page would be lost.
        QTest::newRow("declaration with a lone quote")
            << "<!DOCTYPE x SYSTEM='a><p>shown</p>"
            << "shown\n";
        QTest::newRow("unclosed script hides the rest") << "text<script>x<y" << "text";
    }
    void markupAndText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(htmlToText(html), text);
    }

    // Character references as a browser reads them in page text.
    void characterReferences_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin letters")
            << "&ouml; &eacute; &szlig; &Ccedil;&aring;" << u"ö é ß Çå"_qs;
        // One name can give two characters: fjlig becomes f and j, and the last one a sign
        // followed by the combining stroke U+0338.
        QTest::newRow("HTML5 names")
            << "&Amacr;&imath;&fjlig;&NotNestedGreaterGreater;" << u"Āıfj\u2AA2\u0338"_qs;
        QTest::newRow("longest name") << "&CounterClockwiseContourIntegral;" << u"∳"_qs;
        QTest::newRow("case matters") << "&Eacute;&eacute;&AMP;" << u"Éé&"_qs;
        QTest::newRow("older names without ;") << "&copy2026 &amp &lt;b&gt" << u"©2026 & <b>"_qs;
        // "notit" is no name, so the older name "not" is taken from its start and "it;" stays as
        // text. "notin" is a full name and wins over the shorter one.
        QTest::newRow("older name starts a longer run") << "&notit; &notin;" << u"¬it; ∉"_qs;
        QTest::newRow("newer names need ;") << "&Amacr x"
                                            << "&Amacr x";
        QTest::newRow("unknown names stay") << "&bogus; & &;"
                                            << "&bogus; & &;";
        // U+1F600 lies above U+FFFF and needs two QChars, so the number cannot simply be stored in
        // one.
        QTest::newRow("decimal and hex") << "&#65;&#x42;&#X43;&#x1F600;&#20013;" << u"ABC😀中"_qs;
        // The number ends at the first character that is no digit of its base: B ends the decimal
        // 65, which gives A, and B remains as text.
        QTest::newRow("numeric without ;") << "&#65B &#x4e2d!" << u"AB 中!"_qs;
        // The numbers 128 to 159 are control characters in Unicode but are read as windows-1252:
        // 128 is the euro sign, 150 the short dash and 0x99 the trade mark.
        QTest::newRow("windows-1252 range") << "&#128;&#150;&#x99;" << u"€–™"_qs;
        // Zero, half a surrogate pair and a number above 0x10FFFF each become U+FFFD. The last
        // number does not fit in 32 bits and must not wrap round to some valid character.
        QTest::newRow("not characters")
            << "&#0;&#xD800;&#x110000;&#99999999999;" << u"\uFFFD\uFFFD\uFFFD\uFFFD"_qs;
        QTest::newRow("no digits") << "&#; &#x;"
                                   << "&#; &#x;";
        // The ampersand that results is not looked at again together with the "lt;" after it.
        // Decoding twice would turn text about markup into markup.
        QTest::newRow("decoded once") << "&amp;lt;"
                                      << "&lt;";
    }
    void characterReferences()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(htmlToText(html), text);
    }
    void everyNamedReferenceIsKnown()
    {
        // The count notices an entry lost from the table or added to it, which the few lookups
        // below would miss.
        QCOMPARE(htmlNamedEntityCount(), 2125);
        QString decoded;
        QVERIFY(htmlNamedEntity("zwnj", false, decoded));
        QCOMPARE(decoded, QString(QChar(0x200C)));
        // With true, only the older names that work without a semicolon are found: AElig is one of
        // them, Amacr is not.
        QVERIFY(htmlNamedEntity("AElig", true, decoded));
        QVERIFY(!htmlNamedEntity("Amacr", true, decoded));
        QVERIFY(!htmlNamedEntity("nosuchname", false, decoded));
    }
    // A web archive's named references reach the record.
    void webArchiveReferences()
    {
        // The page is the body of the message itself, without parts or a boundary. Its character
        // set has neither the arrow nor the check mark, so those can reach the text only through
        // their names.
        QVERIFY(writeBytes(path("refs.mht"),
                           "Content-Type: text/html; charset=windows-1252\r\n\r\n"
                           "<p>Gr&ouml;&szlig;e &eacute;t&eacute; &rarr; &check; &#8364;5</p>"));
        Importer importer({}, path("z.ini"), {});
        QCOMPARE(importer.getWordFile(path("refs.mht"), true), u"Größe été → ✓ €5"_qs);
    }

    void converterMissing()
    {
        // Nothing is created under this name, so the result is the same whether LibreOffice is
        // installed or not.
        OfficeConverter::setProgram(path("no-such-program"));
        // The content fits the extension, so it is the missing program that gets reported and not
        // wrong content.
        QVERIFY(writeBytes(path("old.rtf"), "{\\rtf1\\ansi Hello\\par}"));
        QVERIFY(writeBytes(path("old.xls"), compoundFile()));
        Importer importer({}, path("z.ini"), {});
        QCOMPARE(importer.getWordFile(path("old.rtf"), true), QString());
        QCOMPARE(importer.getExcelFile(path("old.xls"), true, true).count, qint16(0));
        const QStringList log = logMessages();
        // Compared before log[0] and log[1] are read, which a shorter list would not have.
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].startsWith("getWordFile:429\tLibreOffice (soffice) is not installed"));
        QVERIFY(log[0].endsWith("\t" + path("old.rtf")));
        QVERIFY(log[1].startsWith("getExcelFile:429\t"));
    }

    void converterRefusesWrongContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("matches");
        QTest::newRow("doc of text") << "a.doc" << QByteArray("plain words") << false;
        // RTF is accepted under .doc, but a binary document is not accepted under .rtf: the test
        // depends on the extension and does not work both ways.
        QTest::newRow("doc holding rtf") << "a.doc" << QByteArray("{\\rtf1 x}") << true;
        QTest::newRow("doc") << "a.doc" << compoundFile() << true;
        QTest::newRow("rtf of binary") << "a.rtf" << compoundFile() << false;
        // The same zip start is wrong for .xls and right for .xlsb two lines on, as only the
        // latter is a zip package.
        QTest::newRow("xls of zip") << "a.xls" << QByteArray("PK\x03\x04rest", 8) << false;
        QTest::newRow("xlsb") << "a.xlsb" << QByteArray("PK\x03\x04rest", 8) << true;
        QTest::newRow("doc of Word 2003 XML")
            << "a.doc" << QByteArray("<?xml version=\"1.0\"?><w:wordDocument/>") << true;
        // The three bytes before the declaration are the UTF-8 mark, which must not hide the XML
        // behind it.
        QTest::newRow("xls of Excel 2003 XML")
            << "a.xls" << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Workbook/>") << true;
        // Read by the program itself, not handed to the converter.
        QTest::newRow("xls of HTML")
            << "a.xls" << QByteArray("<html><table></table></html>") << false;
        QTest::newRow("doc of random bytes")
            << "a.doc" << QByteArray("\x01\x02\x03\x04\x05\x06", 6) << false;
    }

    // What web systems export under office names is read for what it is.
    void exportsUnderOfficeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sheetName"); // empty: a document
        QTest::addColumn<QString>("text");
        // A page has no sheet name of its own, so its table comes back as "Sheet1", with tabs
        // between the cells and no break after the last row.
        QTest::newRow("HTML table as .xls")
            << "report.xls"
            << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=utf-8\"></head><body><table><tr><td>Item</td><td>Qty</td></tr>"
                          "<tr><td>Caf&eacute;</td><td>3</td></tr></table></body></html>")
            << "Sheet1"
            << "Item\tQty\r\nCafé\t3";
        // The byte C9 is É in windows-1252 but not valid UTF-8 before an "l", so the character set
        // named in the page must be used. The blank at the start of the second paragraph is
        // trimmed.
        QTest::newRow("HTML page as .doc, windows-1252")
            << "letter.doc"
            << QByteArray("<html><head><meta charset=windows-1252></head><body><p>Dear \xC9lise,"
                          "</p><p>&nbsp;kind regards</p></body></html>")
            << ""
            << "Dear Élise,\r\nkind regards";
        // The page names no character set; only the mark that utf16Le puts in front tells how to
        // read it.
        QTest::newRow("UTF-16 HTML as .xls")
            << "wide.xls" << utf16Le("<table><tr><td>中</td><td>文</td></tr></table>") << "Sheet1"
            << "中\t文";
        QTest::newRow("tab-separated text as .xls")
            << "data.xls" << QByteArray("a\tb\nc\td\n") << "Sheet1"
            << "a\tb\r\nc\td";
        QTest::newRow("plain text as .doc")
            << "notes.doc" << QByteArray("line one\r\nline two") << ""
            << "line one\r\nline two";
    }
    void exportsUnderOfficeNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sheetName);
        QFETCH(QString, text);
        // Not one of these may need the converter.
        OfficeConverter::setProgram(path("no-such-program"));
        QVERIFY(writeBytes(path(name), bytes));
        Importer importer({}, path("z.ini"), {});
        if (sheetName.isEmpty()) {
            QCOMPARE(importer.getWordFile(path(name), true), text);
        } else {
            const ExcelResult sheets = importer.getExcelFile(path(name), true, true);
            QCOMPARE(sheets.count, qint16(1));
            QCOMPARE(sheets.names, QStringList{sheetName});
            QCOMPARE(sheets.texts, QStringList{text});
        }
        // An empty log shows that the missing converter was not called for, since that leaves a
        // line with 429 as in converterMissing.
        QCOMPARE(logMessages(), QStringList());
    }

    void libreOfficeReadsOfficeXml()
    {
        // Without LibreOffice this test fails, while libreOfficeDocuments and libreOfficeWorkbooks
        // are skipped.
        if (!OfficeConverter::isAvailable())
            QFAIL("LibreOffice (soffice) is needed; make test installs it");
        QVERIFY(writeBytes(path("orders.xls"),
                           "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                           "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                           "<Worksheet ss:Name=\"Orders\"><Table>"
                           "<Row><Cell><Data ss:Type=\"String\">Item</Data></Cell>"
                           "<Cell><Data ss:Type=\"String\">Qty</Data></Cell></Row>"
                           "<Row><Cell><Data ss:Type=\"String\">Tea</Data></Cell>"
                           "<Cell><Data ss:Type=\"Number\">3</Data></Cell></Row>"
                           "</Table></Worksheet></Workbook>\n"));
        QVERIFY(
            writeBytes(path("memo.doc"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<?mso-application progid=\"Word.Document\"?>\n"
                       "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/"
                       "wordml\"><w:body><w:p><w:r><w:t>Hello from Word XML</w:t></w:r></w:p>"
                       "</w:body></w:wordDocument>\n"));
        Importer importer({}, path("z.ini"), {});
        const ExcelResult sheets = importer.getExcelFile(path("orders.xls"), true, true);
        // The sheet's name comes from the ss:Name attribute, unlike the fixed "Sheet1" of an HTML
        // table.
        QCOMPARE(sheets.names, QStringList{"Orders"});
        QCOMPARE(sheets.texts, QStringList{"Item\tQty\r\nTea\t3"});
        QCOMPARE(importer.getWordFile(path("memo.doc"), true), QString("Hello from Word XML"));
        QCOMPARE(logMessages(), QStringList());
    }
    void converterRefusesWrongContent()
    {
        // The rows come from converterRefusesWrongContent_data further up; Qt Test joins the two
        // by name, not by position.
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, matches);
        QVERIFY(writeBytes(path(name), bytes));
        QCOMPARE(OfficeConverter::contentMatchesExtension(path(name), QFileInfo(name).suffix()),
                 matches);
        // Only the refused files are passed on to documentText. The others would need the real
        // program to be installed.
        if (!matches)
            QCOMPARE(OfficeConverter::documentText(path(name)).error.number, kReadWrongContent);
    }

    void converterTimeout()
    {
        // A converter that never finishes, and leaves a child behind: both go.
        const QString script = path("slow.sh");
        // The shell starts sleep in the background, writes its process number to child.pid and
        // waits for it. When the limit is reached both are running, and stopping the shell alone
        // would leave sleep behind for a minute.
        QVERIFY(writeBytes(script, QString("#!/bin/sh\nsleep 60 &\necho $! > '%1'\nwait\n")
                                       .arg(path("child.pid"))
                                       .toUtf8()));
        // The script needs the right to be executed; otherwise it could not start and the error
        // would not be the timeout.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
        OfficeConverter::setProgram(script);
        // Long enough for the shell to write child.pid, and far less than the 60 seconds of sleep.
        OfficeConverter::setTimeout(1500);
        QVERIFY(writeBytes(path("slow.rtf"), "{\\rtf1 x}"));
        const DocumentText document = OfficeConverter::documentText(path("slow.rtf"));
        QCOMPARE(document.error.number, kReadConverterTimeout);
        QFile pidFile(path("child.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const QByteArray pid = pidFile.readAll().trimmed();
        // With an empty number processGone would read /proc/stat, which says nothing about the
        // child.
        QVERIFY(!pid.isEmpty());
        // The child may need a moment to disappear, so the check is repeated. Its 5 seconds stay
        // far below the 60 after which sleep would end by itself and prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 5000);
    }

    void libreOfficeDocuments()
    {
        if (!OfficeConverter::isAvailable())
            QSKIP("LibreOffice (soffice) is not installed: the older formats are not read");
        QVERIFY(writeBytes(path("old.rtf"),
                           "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First line\\par "
                           "Second\\tab tabbed\\par}"));
        Importer importer({}, path("z.ini"), {});
        QCOMPARE(importer.getWordFile(path("old.rtf"), true),
                 QString("First line\r\nSecond\ttabbed"));

        // The same document as a binary .doc, made by the converter itself.
        QTemporaryDir profile;
        QProcess convert;
        // The separate profile folder keeps this run apart from a LibreOffice that is already
        // open; sharing a profile, the call could be handed over to that one and end without doing
        // the work itself.
        convert.start(OfficeConverter::program(),
                      {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                       "--headless", "--convert-to", "doc", "--outdir", m_env->root(),
                       path("old.rtf")});
        // A fresh profile has to be set up during the run, so the limit is generous.
        QVERIFY(convert.waitForFinished(120000));
        // The wait tells only that the process ended, not that it succeeded, so the file itself is
        // looked for.
        QVERIFY(QFile::exists(path("old.doc")));
        QCOMPARE(importer.getWordFile(path("old.doc"), false),
                 QString("First line\r\nSecond\ttabbed"));

        // A damaged binary document gives the reader's log line.
        QVERIFY(writeBytes(path("broken.doc"), compoundFile()));
        QCOMPARE(importer.getWordFile(path("broken.doc"), false), QString());
        // Only the start of the line is compared, as the number and description after it depend on
        // how the damaged file fails.
        QVERIFY(logMessages().value(0).startsWith("getWordFile:"));
    }

    void libreOfficeWorkbooks()
    {
        if (!OfficeConverter::isAvailable())
            QSKIP("LibreOffice (soffice) is not installed: the older formats are not read");
        // The same three sheets as in workbookSheets, so that both ways of reading can be held
        // against the same text.
        QVERIFY(writeXlsx(path("b.xlsx"), threeSheets(), kShared));
        QTemporaryDir profile;
        QProcess convert;
        convert.start(OfficeConverter::program(),
                      {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                       "--headless", "--convert-to", "xls", "--outdir", m_env->root(),
                       path("b.xlsx")});
        QVERIFY(convert.waitForFinished(120000));
        QVERIFY(QFile::exists(path("b.xls")));
        const WorkbookText workbook = OfficeConverter::workbookText(path("b.xls"));
        QVERIFY2(!workbook.error.isError(), qPrintable(workbook.error.description));
        QCOMPARE(workbook.sheetCount, 3);
        // value() turns a missing sheet into a wrong name, which ends the test before sheets[0]
        // and sheets[1] are indexed below.
        QCOMPARE(workbook.sheets.value(0).name, QString("Sheet1"));
        QCOMPARE(workbook.sheets.value(1).name, QString("Data"));
        QCOMPARE(workbook.sheets.value(2).name, QString("12"));
        // Strings, cached values, the hidden row and the trailing-cell rule.
        QVERIFY2(workbook.sheets[0].text.startsWith(
                     "Name\tValue\ttext result\r\npi\t3.14159\t6.28318\r\n"),
                 qPrintable(workbook.sheets[0].text));
        // The breaks on both sides show that the row stands alone, without tabs for the empty
        // cells after it.
        QVERIFY(workbook.sheets[0].text.contains("\r\nhidden row\r\n"));
        QVERIFY(workbook.sheets[0].text.contains("\t\t\t2.50\r\n"));
        QVERIFY2(workbook.sheets[1].text.startsWith("xy\r\n\"say \"\"hi\"\"\"\t"),
                 qPrintable(workbook.sheets[1].text));
    }

    void exportedSheets_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("text");
        // Rows filled up with tabs to a common width lose that filling, and each row's line feed
        // becomes CR LF.
        QTest::newRow("padding dropped") << "a\tb\t\t\nc\t\t\t\n"
                                         << "a\tb\r\nc\r\n";
        QTest::newRow("inner gaps kept") << "\t\tx\n"
                                         << "\t\tx\r\n";
        // A line feed inside quotes belongs to the cell and stays as it is, and a tab there is no
        // filling. So quotes have to be followed through the text; splitting it at each line feed
        // would tear the second cell apart.
        QTest::newRow("quoted tab and break") << "\"a\tb\"\t\t\n\"line\nnext\"\t\n"
                                              << "\"a\tb\"\r\n\"line\nnext\"\r\n";
        QTest::newRow("doubled quote") << "\"x \"\"y\"\"\"\t\n"
                                       << "\"x \"\"y\"\"\"\r\n";
        // A last row without a line feed still counts and gets its CR LF.
        QTest::newRow("no final break") << "z"
                                        << "z\r\n";
    }
    void exportedSheets()
    {
        QFETCH(QString, csv);
        QFETCH(QString, text);
        QCOMPARE(exportedSheetText(csv), text);
    }
};

// Runs with a QCoreApplication, which is enough for files and processes, so the tests here cannot
// use widgets.
QTEST_GUILESS_MAIN(TestDocReaders)
#include "tst_docreaders.moc"
