/*
 * Checks the importer without a window: a file or folder goes in, and the tests look at the stored
 * rows, the log file and the calls the importer made back to its owner. The nested Window records
 * those calls and answers the questions, so a test can tell what a user would have seen. Single
 * files come through importFile(), which may ask and lists the new titles; folders come through
 * importFolder(), which asks nothing, commits in time slices and removes duplicates at the end.
 * The interface language, the log path and the ANSI code page are process-wide, so init() sets
 * them before a test and the fixture gives it a fresh database. Several tests replace engine
 * behaviour, time limits or file kinds to show which files survive a failure.
 */
#include "officefixtures.h"
#include "snippetfixture.h"
#include "startup/appstate.h"
#include "startup/filehelpers.h"
#include "startup/settings.h"
#include "startup/settingskeys.h"
#include "startup/textcodec.h"
#include "support/codepagebytes.h"
#include "support/enginefaults.h"
#include "support/pipeguard.h"
#include "support/testfiles.h"
#include "transfer/docxreader.h"
#include "transfer/importer.h"
#include "transfer/mhtreader.h"
#include "transfer/officeconverter.h"
#include "transfer/xlsxreader.h"

#include <QDir>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zettors;
using namespace zettors::test;

namespace
{

// One stored record: title, text and link, in the order in which the query in rows() selects them.
struct Row {
    QString title, text, link;
};

// Reads the table over a connection of its own, so it sees only what the importer has committed.
// The order by ID is the order of insertion, which tests rely on when they index the result. The
// table name is quoted into the statement because SQL takes no bound parameter for a name.
QList<Row> rows(const ConnectionState &conn)
{
    Connection db(conn.connString);
    Statement query(db, QStringLiteral("SELECT ZTHEAD, ZTTEXT, ZTLINK FROM %1 ORDER BY ID")
                            .arg(quoteIdentifier(conn.table)));
    QList<Row> result;
    while (query.next())
        result.append({query.text(0), query.text(1), query.text(2)});
    return result;
}

// Creates the folders on the way to the file, so tests can name nested paths freely. A failed
// write marks the test as failed but returns only from this helper.
void makeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(writeBytes(path, bytes));
}

// Writes the byte order mark and then two bytes per code unit. U+4E2D becomes 2D 4E in
// little-endian and 4E 2D in big-endian order. A character beyond U+FFFF is two QChars, a
// surrogate pair, and comes out as its two units, which is what UTF-16 wants.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// What the window would do, recorded.
struct Window {
    QStringList questions;
    // The reply to every question the importer asks. It is read when the question comes, so a test
    // sets it before the import.
    bool answer = true;
    QList<QPair<qint32, QString>> listed;
    QStringList progress;
    QStringList failures;
    QList<DupRemovalResult> removals;
    QStringList status;

    // The lambdas keep a pointer to this object and write into its fields, and so do copies of the
    // returned callbacks. Tests that need more replace single members of the returned struct, such
    // as progress, and leave the others recording.
    ImportCallbacks callbacks()
    {
        ImportCallbacks c;
        c.ask = [this](const QString &q) {
            questions.append(q);
            return answer;
        };
        // Prepending mirrors the title list, where the newest record is on top: listed[0] is the
        // last one added.
        c.addTitle = [this](qint32 id, const QString &title) { listed.prepend({id, title}); };
        c.progress = [this](int, int, const QString &text) { progress.append(text); };
        c.insertFailed = [this](const QString &m) { failures.append(m); };
        c.duplicatesRemoved = [this](const DupRemovalResult &r) { removals.append(r); };
        c.status = [this](const QString &text) { status.append(text); };
        return c;
    }
};

} // namespace

class TestImporter : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SnippetFixture> m_db;
    QString path(const QString &name) const { return m_db->path(name); }

private slots:
    // Runs before every test function and data row. The log goes into the fixture's folder, so
    // logMessages() finds only lines of the current test.
    void init()
    {
        m_db = std::make_unique<SnippetFixture>();
        app().chinese = false;
        app().logFile = m_db->path("zettors.log");
        setAnsiCodePage(QString());
    }
    void cleanup()
    {
        // The log path lies in the fixture's folder and is cleared before the fixture goes.
        app().logFile.clear();
        setAnsiCodePage(QString());
        m_db.reset();
    }

    void titles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/d/notes.txt"
                               << "notes";
        QTest::newRow("apostrophe") << "/d/Bob's notes.txt"
                                    << "Bob's notes";
        QTest::newRow("two dots") << "/d/a.b.txt"
                                  << "a.b";
        // The title is what stands between the last slash and the last dot. Without a dot it is
        // empty, not the whole name. The next two rows are the edges of the same rule: a dot in a
        // folder's name does not count, and a name that starts with its only dot has nothing in
        // front of it.
        QTest::newRow("no extension") << "/d/README"
                                      << "";
        QTest::newRow("dot only in a folder") << "/d.x/README"
                                              << "";
        QTest::newRow("hidden file") << "/d/.txt"
                                     << "";
        QTest::newRow("attachment prefix")
            << QString::fromUtf8("/d/附件: 报告.doc") << QString::fromUtf8("报告");
        // The long and the short form of the name, on either side of the joining character, both
        // shrink to the same four characters.
        QTest::newRow("bank names")
            << QString::fromUtf8("/d/恒澄银行股份有限公司澄州分行与恒澄银行澄州市分行.txt")
            << QString::fromUtf8("恒行分行与恒行分行");
        QTest::newRow("100 characters kept")
            << "/d/" + QString(100, 'x') + ".txt" << QString(100, 'x');
        // A title of exactly 100 code units stays as it is; a longer one keeps its first 100 and
        // gets three dots, so the result can be 103 long.
        QTest::newRow("150 characters cut")
            << "/d/" + QString(150, 'y') + ".txt" << QString(100, 'y') + "...";
        // A character beyond U+FFFF takes two code units; the cut keeps it
        // whole or leaves it out, never half of it.
        QTest::newRow("cut before a pair")
            << "/d/" + QString(99, 'z') + u"\U0001F600\U0001F600tail.txt"_qs
            << QString(99, 'z') + "...";
        // 98 letters and one pair make exactly 100 units, so the first emoji stays whole. With 99
        // letters, as in the row above, the pair would take units 100 and 101, and the cut falls
        // back to 99.
        QTest::newRow("cut after a pair")
            << "/d/" + QString(98, 'z') + u"\U0001F600\U0001F600tail.txt"_qs
            << QString(98, 'z') + u"\U0001F600..."_qs;
    }
    void titles()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(getTitleFromPath(path), title);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        const QString cafe = QString::fromUtf8("café 中");
        // A file without a byte order mark that is not UTF-8 is read in the ANSI code page. The
        // byte 80 stands for the euro sign in CP1252, and the pairs in the next row are two
        // Chinese characters in GBK.
        QTest::newRow("ANSI (CP1252)")
            << QByteArray("\x80 5") << "CP1252" << QString::fromUtf8("€ 5");
        QTest::newRow("ANSI (GBK)")
            << QByteArray("\xD6\xD0\xCE\xC4") << "GBK" << QString::fromUtf8("中文");
        // The three bytes in front mark the text as UTF-8 and must not show up in the record.
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF") + cafe.toUtf8() << "" << cafe;
        QByteArray le("\xFF\xFE"), be("\xFE\xFF");
        for (QChar c : cafe) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16 LE") << le << "" << cafe;
        QTest::newRow("UTF-16 BE") << be << "" << cafe;
        // Recognised but not read: the record is still made, empty.
        QTest::newRow("UTF-32 LE") << QByteArray("\xFF\xFE\x00\x00x\x00\x00\x00", 8) << ""
                                   << "";
        QTest::newRow("UTF-32 BE") << QByteArray("\x00\x00\xFE\xFF\x00\x00\x00x", 8) << ""
                                   << "";
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        // Set before the import, since the page decides how the bytes are decoded. The setting is
        // process-wide; cleanup() takes it back.
        setAnsiCodePage(codePage);
        makeFile(path("in/enc.txt"), bytes);
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        importer.importFile(path("in/enc.txt"), true, true);
        const QList<Row> stored = rows(m_db->conn());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].text, text);
        QCOMPARE(stored[0].title, QString("enc"));
        QCOMPARE(stored[0].link, path("in/enc.txt"));
        QCOMPARE(window.listed.size(), 1);
        QCOMPARE(window.listed[0].second, QString("enc"));
    }

    void textTidying()
    {
        makeFile(path("t.txt"), "  Line\x0b"
                                "one\r\n\r\n\r\n\r\n\r\nTwo\x0c end\t  ");
        // The vertical tab and the form feed each become a space, which together with the space
        // already there gives the two spaces before "end". Five line breaks shrink to two, that
        // is, one blank line. Leading and trailing spaces go, but the tab at the end stays.
        QCOMPARE(getTxtFile(path("t.txt")), QString("Line one\r\n\r\nTwo  end\t"));
    }

    // tidyText off: imported code and notes keep their shape. Only control
    // characters are still replaced and line breaks made CR LF.
    void untidiedImportsKeepTheirShape()
    {
        // The setting is written to the same file that the importer is given below, so the
        // importer finds tidying switched off.
        app().settingsFile = path("z.ini");
        writeSetting(Setting::tidyText, "0");
        const QByteArray code = "  # indented first line\n"
                                "def f(a,   b):\n"
                                "    return a\tif b else  \\\n"
                                "           None   \n"
                                "\n\n\n\n"
                                "TABLE = {'ゴ': 1,   'x':  2}\x0c\n\n";
        makeFile(path("keep/script.py"), code);
        // Spaces around the words and three empty paragraphs in a row are just what tidying would
        // remove. Untidied, the paragraphs come out as four line breaks between the two texts.
        QVERIFY(writeDocx(
            path("keep/doc.docx"),
            "<w:p><w:r><w:t xml:space=\"preserve\">   indented   words   </w:t></w:r></w:p>"
            "<w:p/><w:p/><w:p/><w:p><w:r><w:t>ガ end</w:t></w:r></w:p>"));
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        importer.importFile(path("keep/script.py"), true, true);
        importer.importFile(path("keep/doc.docx"), true, true);
        // cleanup() does not reset this path, so it is cleared before the first comparison that
        // could leave the function.
        app().settingsFile.clear();
        const QList<Row> stored = rows(m_db->conn());
        QCOMPARE(stored.size(), 2);
        // Indentation, inner runs of spaces and the four blank lines survive. Line ends become CR
        // LF, the form feed becomes a space, and the line breaks at the very end are dropped.
        QCOMPARE(stored[0].text, QString::fromUtf8("  # indented first line\r\n"
                                                   "def f(a,   b):\r\n"
                                                   "    return a\tif b else  \\\r\n"
                                                   "           None   \r\n"
                                                   "\r\n\r\n\r\n\r\n"
                                                   "TABLE = {'ゴ': 1,   'x':  2} "));
        QCOMPARE(stored[0].title, QString("script"));
        QCOMPARE(stored[1].text, QString::fromUtf8("   indented   words   \r\n\r\n\r\n\r\nガ end"));
    }

    void largeTextFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("imported");
        // 524288 bytes are 512 x 1024 and still allowed, so no question comes up although the
        // prepared answer is No. One byte more is over the limit: an interactive import asks, a
        // batch import leaves the file out without asking, even where the prepared answer is Yes.
        QTest::newRow("exactly 512 KiB") << 524288 << true << false << false << true;
        QTest::newRow("exactly 512 KiB, batch") << 524288 << false << false << false << true;
        QTest::newRow("one byte more, yes") << 524289 << true << true << true << true;
        QTest::newRow("one byte more, no") << 524289 << true << false << true << false;
        QTest::newRow("one byte more, batch") << 524289 << false << true << false << false;
    }
    void largeTextFiles()
    {
        QFETCH(int, size);
        QFETCH(bool, interactive);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, imported);
        makeFile(path("big.txt"), QByteArray(size, 'a'));
        Window window;
        window.answer = answer;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        importer.importFile(path("big.txt"), interactive, interactive);
        QCOMPARE(m_db->count(), imported ? 1 : 0);
        QCOMPARE(window.questions.size(), asked ? 1 : 0);
        // 524289 / 1024 is 512.001, so with two decimals the question shows 512.00KB for a file
        // that is just over the limit.
        if (asked)
            QCOMPARE(window.questions[0],
                     "Are you sure you want to load this large file?\r\n\r\n\r\n" +
                         path("big.txt") + " (512.00KB)");
        // A file that is left out gets its log line whether the user declined it or the batch
        // import skipped it.
        QCOMPARE(logMessages(),
                 imported ? QStringList() : QStringList{"Over Sized:\t" + path("big.txt")});
    }

    void chineseQuestion()
    {
        app().chinese = true;
        // 2 x 1024 x 1024 + 10 bytes are 2048.0098 KB. Rounded and with a thousands separator that
        // reads 2,048.01KB.
        makeFile(path("big.txt"), QByteArray(2 * 1024 * 1024 + 10, 'a'));
        Window window;
        window.answer = false;
        Importer(m_db->conn(), path("z.ini"), window.callbacks())
            .importFile(path("big.txt"), true, true);
        // value(0) gives an empty string when no question was asked, so the comparison fails in
        // the normal way instead of reading past the end of the list.
        QCOMPARE(window.questions.value(0),
                 QString::fromUtf8("文件过大，请确认是否继续导入?\r\n\r\n\r\n") + path("big.txt") +
                     " (2,048.01KB)");
    }

    void extensionsAndMissingFiles()
    {
        makeFile(path("Report.TXT"), "report");
        makeFile(path("README"), "no extension");
        makeFile(path("picture.png"), "not imported");
        makeFile(path("style.css"), "body {}");
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        // Five names, two records. The extension is compared without regard to case. A file with
        // no extension or of an unknown kind is passed over without a log line; only the missing
        // file leaves one.
        for (const char *name : {"Report.TXT", "README", "picture.png", "style.css", "gone.txt"})
            importer.importFile(path(name), true, true);
        const QList<Row> stored = rows(m_db->conn());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].title, QString("Report"));
        QCOMPARE(stored[1].text, QString("body {}"));
        QCOMPARE(logMessages(), QStringList{"File can't not be retrieved: " + path("gone.txt")});
    }

    void notesAndSourcesAreText_data()
    {
        QTest::addColumn<QString>("extension");
        // The last two entries repeat md and py with capitals, since extensions are matched in any
        // case. A new text kind is covered by adding it to this list.
        for (const char *extension :
             {"md",  "markdown", "rst", "org", "tex", "py",  "sh", "json", "yaml",
              "yml", "toml",     "rs",  "go",  "cpp", "hpp", "cc", "hh",   "java",
              "kt",  "ts",       "sql", "lua", "pl",  "rb",  "MD", "Py"})
            QTest::newRow(extension) << QString::fromLatin1(extension);
    }
    void notesAndSourcesAreText()
    {
        QFETCH(QString, extension);
        const QString file = path("src/sample." + extension);
        makeFile(file, "first line\r\nsecond line");
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        importer.importFile(file, true, true);
        const QList<Row> stored = rows(m_db->conn());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].title, QString("sample"));
        QCOMPARE(stored[0].text, QString("first line\r\nsecond line"));
        QCOMPARE(stored[0].link, file);
    }

    void apostropheAndLongNames()
    {
        // An apostrophe ends a string in SQL. The name appears in the title and in the link, and
        // another one in the text, so each of the three has to reach the database unharmed.
        makeFile(path("Bob's notes.txt"), "it's here");
        makeFile(path(QString(150, 'n') + ".txt"), "long");
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        importer.importFile(path("Bob's notes.txt"), true, true);
        importer.importFile(path(QString(150, 'n') + ".txt"), true, true);
        const QList<Row> stored = rows(m_db->conn());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].title, QString("Bob's notes"));
        QCOMPARE(stored[0].text, QString("it's here"));
        QCOMPARE(stored[0].link, path("Bob's notes.txt"));
        QCOMPARE(stored[1].title, QString(100, 'n') + "...");
        // The list shows the newest first.
        QCOMPARE(window.listed.value(0).second, QString(100, 'n') + "...");
    }

    // The two paragraphs of the document hold no text, so there is nothing to keep and no record
    // is made. An empty text file is treated differently and does become a record.
    void emptyDocumentIsNotStored()
    {
        QVERIFY(writeDocx(path("blank.docx"), "<w:p/><w:p/>"));
        makeFile(path("blank.txt"), "");
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        importer.importFile(path("blank.docx"), true, true);
        QCOMPARE(m_db->count(), 0);
        importer.importFile(path("blank.txt"), true, true); // empty text files are kept
        QCOMPARE(m_db->count(), 1);
    }

    void worksheetRecords()
    {
        // The opening and closing markup of a sheet with one cell, so that the sheets differ only
        // in the text put in between.
        const QByteArray cell = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>";
        const QByteArray end = "</t></is></c></row></sheetData>";
        QVERIFY(writeXlsx(path("book.xlsx"), {{"Sheet1", cell + "first" + end},
                                              {"Data", cell + "second" + end},
                                              {"12", cell + "third" + end},
                                              {"Empty", "<sheetData/>"}}));
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        importer.importFile(path("book.xlsx"), true, true);
        const QList<Row> stored = rows(m_db->conn());
        // Four sheets give three records, as the one without cells is left out. The number in a
        // title is the sheet's position counted from 0. The sheet's name is added only for "Data";
        // the sheets named "Sheet1" and "12" get the number alone.
        QCOMPARE(stored.size(), 3);
        // Inserted last sheet first, so the first sheet ends up at the top.
        QCOMPARE(stored[0].title, QString("book - 2"));
        QCOMPARE(stored[0].text, QString("third"));
        QCOMPARE(stored[1].title, QString("book - Data - 1"));
        QCOMPARE(stored[2].title, QString("book - 0"));
        QCOMPARE(stored[2].link, path("book.xlsx"));
        // Rows come back in the order of insertion, the list shows the newest first. The sheet
        // inserted last is therefore on top of the list, and a workbook reads there from its first
        // sheet down.
        QCOMPARE(window.listed.size(), 3);
        QCOMPARE(window.listed[0].second, QString("book - 0"));
    }

    // A folder of the encodings people's files come in, imported as a
    // folder: every text arrives exactly. A Chinese user's folder mixes
    // UTF-8, GBK, GB18030 and UTF-16; a Western one UTF-8 and windows-1252.
    void mixedEncodingFolder_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("Chinese interface") << true;
        QTest::newRow("English interface") << false;
    }
    void mixedEncodingFolder()
    {
        QFETCH(bool, chinese);
        app().chinese = chinese;
        const QString root = path("mixed");
        QMap<QString, QString> expected; // title -> text
        // Each text ends in its file's name, so that no two are duplicates.
        auto put = [&](const QString &name, const QString &body, auto encode) {
            const QString text = body + "\r\n" + name;
            makeFile(root + u'/' + name, encode(text));
            expected.insert(QFileInfo(name).completeBaseName(), text);
        };
        auto utf8 = [](const QString &t) { return t.toUtf8(); };
        auto le = [](const QString &t) { return utf16(t, false); };
        auto be = [](const QString &t) { return utf16(t, true); };
        auto marked = [](const QString &t) { return "\xEF\xBB\xBF" + t.toUtf8(); };
        // Returns an encoder for the named code page, so that put() can take it like the simpler
        // ones above.
        auto in = [](const char *page) {
            return [page](const QString &t) { return test::codePageBytes(t, page); };
        };
        // The euro sign, the yen sign and a character beyond U+FFFF are in here to test the wider
        // encodings. The next text leaves them out because it is written in GBK, which cannot hold
        // the last of them; GB18030 covers the whole of Unicode.
        const QString zh = u"会议记录\r\n一、预算：€ 与 ¥ 的换算\r\n二、附录 𠀀"_qs;
        const QString zhGbk = u"会议记录\r\n一、预算与换算\r\n二、附录"_qs;
        const QString west = u"Café notes\r\nSüß, naïve – « déjà » €5"_qs;
        const QString ascii = u"Just ASCII\r\nline two"_qs;
        put("zh-utf8.txt", zh, utf8);
        put("zh-utf16le.txt", zh, le);
        put("zh-utf16be.md", zh, be);
        put("zh-utf8-mark.py", zh, marked);
        put("west-utf8.rst", west, utf8);
        put("ascii.log", ascii, utf8);
        // Bytes in a legacy code page carry no mark that names it. GBK and GB18030 files are
        // therefore part of the Chinese row only, and the windows-1252 file of the English one.
        if (chinese) {
            put("zh-gbk.txt", zhGbk, in("GBK"));
            put("zh-gb18030.ini", zh, in("GB18030"));
        } else {
            put("west-1252.txt", west, in("WINDOWS-1252"));
        }
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        const FolderImportResult result = importer.importFolder(root);
        // Reset before the comparisons, which return from the test when they fail.
        app().chinese = false;
        QCOMPARE(result.records, int(expected.size()));
        QMap<QString, QString> stored;
        // Texts are looked up by title, so the order in which the folder was walked does not
        // matter. A text removed as a duplicate would be missing from the map and show up in the
        // comparison.
        for (const Row &row : rows(m_db->conn()))
            stored.insert(row.title, row.text);
        QCOMPARE(stored, expected);
    }

    void folderImport()
    {
        const QString root = path("tree");
        // This text and the one in b.txt differ only in the final line break. Tidying removes it,
        // so the two count as duplicates.
        makeFile(root + "/a.txt", "same text\r\n");
        makeFile(root + "/sub/deeper/b.txt", "same text");
        makeFile(root + "/sub/c.txt", "other text");
        makeFile(root + "/sub/skip.bin", "ignored");
        makeFile(root + "/.hidden.txt", "hidden file");
        QVERIFY(
            writeDocx(root + "/sub/doc.docx", "<w:p><w:r><w:t>from a document</w:t></w:r></w:p>"));
        // One byte over the limit. In a folder import nobody is asked, so the file is left out and
        // logged.
        makeFile(root + "/big.txt", QByteArray(524289, 'b'));
        makeFile(root + "/sub/broken.docx", "not a document");
        Window window;
        // The hand-over text is passed by pointer, and the check further down expects the import
        // to have emptied it.
        QString handOver = "from a second start";
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks(), &handOver);
        const FolderImportResult result = importer.importFolder(root);
        QVERIFY(result.started);
        QVERIFY(!result.aborted);
        // Eight files are found, and imported counts those worked through, including the unknown
        // kind, the one that is too large and the broken document. Records are counted apart: the
        // two equal texts, c.txt, the hidden file and the document make five.
        QCOMPARE(result.files, 8);
        QCOMPARE(result.imported, 8);
        QCOMPARE(result.records, 5);
        QVERIFY(window.questions.isEmpty()); // no questions in a folder import
        QVERIFY(window.listed.isEmpty());    // nor list items one by one
        // Once before each slice of files.
        QCOMPARE(window.progress.first(), QString("1 of 8 files"));
        for (const QString &text : std::as_const(window.progress))
            QVERIFY(text.endsWith(" of 8 files"));
        QCOMPARE(window.removals.size(), 1);
        // The total is taken before the removal: one of five records goes, which is the 20.00% in
        // the status text, and four are left in the table.
        QCOMPARE(window.removals[0].removed, 1);
        QCOMPARE(window.removals[0].total, 5);
        QCOMPARE(window.status, QStringList{"1 duplicate removed from total 5 records (20.00%)."});
        QVERIFY(handOver.isEmpty());

        QStringList texts;
        for (const Row &row : rows(m_db->conn()))
            texts.append(row.text);
        texts.sort();
        QCOMPARE(texts, QStringList({"from a document", "hidden file", "other text", "same text"}));
        // The files that failed left their log lines; the others went on.
        QStringList log = logMessages();
        // Sorted because the walk may come to the two files in either order. Sorting puts "Over
        // Sized" first, since capitals come before small letters.
        log.sort();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], "Over Sized:\t" + root + "/big.txt");
        QVERIFY(log[1].startsWith("getWordFile:1001\t"));
        QVERIFY(log[1].endsWith("\t" + root + "/sub/broken.docx"));
    }

    void folderImportAbort()
    {
        const QString root = path("many");
        for (int i = 0; i < 6; ++i)
            makeFile(root + QString("/f%1.txt").arg(i), QByteArray::number(i));
        Window window;
        ImportCallbacks callbacks = window.callbacks();
        // The callbacks have to exist before the importer is constructed, but they need to call
        // it. The pointer closes that circle and is set right after construction.
        Importer *running = nullptr;
        int calls = 0;
        // With one file to a slice, done is 0, 1 and 2 on the first three calls. The third call
        // aborts with two files stored, so the third file is never read.
        callbacks.progress = [&](int done, int, const QString &) {
            QVERIFY(running->isRunning());
            QCOMPARE(done, calls);
            // Every slice is committed before the window's turn: other
            // connections see the files before it, and may write.
            QCOMPARE(m_db->count(), calls);
            if (++calls == 3)
                running->abort(); // from the window, before the third file
        };
        Importer importer(m_db->conn(), path("z.ini"), callbacks);
        running = &importer;
        const int sliceBefore = Importer::sliceMilliseconds();
        // The slice length is shared by all importers in the process. The guard puts it back even
        // when a comparison leaves the function early.
        const auto restore = qScopeGuard([=] { Importer::setSliceMilliseconds(sliceBefore); });
        Importer::setSliceMilliseconds(0); // a slice a file
        const FolderImportResult result = importer.importFolder(root);
        QVERIFY(result.aborted);
        QCOMPARE(result.imported, 2);
        // What was imported stays, and the duplicate removal still runs.
        QCOMPARE(m_db->count(), 2);
        QCOMPARE(result.duplicates.total, 2);
        // The status pane says where it stopped.
        QCOMPARE(window.status, QStringList{"Import stopped: 2 of 6 files"});
    }

    void importMessages_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << false
                                 << QStringList{"Import stopped: 3 of 10 files",
                                                "Nothing imported: the folder holds no files.",
                                                "Nothing imported: none of the 2 files is of a "
                                                "kind that can be imported.",
                                                "Nothing imported from 2 files; the log file "
                                                "says why.",
                                                "The file could not be read: its text is larger "
                                                "than 256 MiB, the most one snippet can hold."
                                                "\r\n\r\n/p",
                                                "The file could not be read: there is not enough "
                                                "memory to hold its text.\r\n\r\n/p",
                                                "The file could not be read: it cannot be opened "
                                                "(no permission, or not a regular file).\r\n\r\n/p",
                                                "The file could not be read: it is protected by a "
                                                "password.\r\n\r\n/p"};
        QTest::newRow("Chinese")
            << true
            << QStringList{u"导入已停止：3 / 10 个文件"_qs,
                           u"未导入任何内容：文件夹中没有文件。"_qs,
                           u"未导入任何内容：2 个文件均不是可导入的类型。"_qs,
                           u"2 个文件均未导入；原因见日志文件。"_qs,
                           u"无法读取文件：其文本超过 256 MiB，一条记录容纳不下。\r\n\r\n/p"_qs,
                           u"无法读取文件：内存不足，无法容纳其文本。\r\n\r\n/p"_qs,
                           u"无法读取文件：文件无法打开（没有权限，或不是普通文件）。\r\n\r\n/p"_qs,
                           u"无法读取文件：文件受密码保护。\r\n\r\n/p"_qs};
    }
    void importMessages()
    {
        QFETCH(bool, chinese);
        QFETCH(QStringList, texts);
        app().chinese = chinese;
        // The texts are made while the language is set, since it is read when a text is built. The
        // two numbers given to nothingImportedText() are the files found and those of a kind that
        // is ignored: 0 and 0 mean an empty folder, 2 and 2 that nothing was suitable, 2 and 1
        // that a suitable file failed and the log has the reason.
        const QStringList made = {importStoppedText(3, 10),
                                  nothingImportedText(0, 0),
                                  nothingImportedText(2, 2),
                                  nothingImportedText(2, 1),
                                  cannotReadMessage(tooLargeReason(), "/p"),
                                  cannotReadMessage(outOfMemoryReason(), "/p"),
                                  cannotReadMessage(cannotOpenReason(), "/p"),
                                  cannotReadMessage(protectedReason(), "/p")};
        app().chinese = false;
        QCOMPARE(made, texts);
    }

    // A folder import that stores nothing says so instead of staying silent.
    void folderImportThatImportsNothing_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("status");
        QTest::newRow("only ignored kinds")
            << QStringList{"a.png", "b.bin", "README"}
            << "Nothing imported: none of the 3 files is of a kind that can be imported.";
        // One suitable file that fails is enough to change the message: it points to the log
        // instead of blaming the kinds of files.
        QTest::newRow("nothing but a broken document")
            << QStringList{"broken.docx", "c.png"}
            << "Nothing imported from 2 files; the log file says why.";
        QTest::newRow("empty folder")
            << QStringList{} << "Nothing imported: the folder holds no files.";
    }
    void folderImportThatImportsNothing()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, status);
        const QString root = path("nothing");
        // The last row writes no file, so the folder has to be created here and not as a
        // by-product of makeFile().
        QVERIFY(QDir().mkpath(root));
        for (const QString &name : files)
            makeFile(root + u'/' + name, "not imported");
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        const FolderImportResult result = importer.importFolder(root);
        QCOMPARE(result.records, 0);
        QCOMPARE(window.status, QStringList{status});
    }

    // Dropped protected documents are reported once per import, in a
    // message; each keeps its log line.
    void protectedDocumentsToldOnce()
    {
        // A password-protected Office document is not a zip archive but a compound file with a
        // stream of this name, which is how the readers can tell it from a broken one.
        makeFile(path("p1.docx"), compoundFile("EncryptedPackage"));
        makeFile(path("p2.xlsx"), compoundFile("EncryptedPackage"));
        QStringList told;
        ImportCallbacks callbacks = Window().callbacks();
        callbacks.tell = [&](const QString &message) { told.append(message); };
        {
            // The importer lives only inside this block. Whether the message has been shown
            // already is remembered for one importer, so a new one, as in the second block, starts
            // afresh.
            Importer importer(m_db->conn(), path("z.ini"), callbacks);
            importer.importFile(path("p1.docx"), true, true);
            importer.importFile(path("p2.xlsx"), true, true);
        }
        // Only the first document is named to the user, although both failed and both are in the
        // log.
        QCOMPARE(told, QStringList{"The file could not be read: it is protected by a "
                                   "password.\r\n\r\n" +
                                   path("p1.docx")});
        QCOMPARE(logMessages().size(), 2);
        // The next import tells again; a batch import never does.
        {
            Importer importer(m_db->conn(), path("z.ini"), callbacks);
            importer.importFile(path("p2.xlsx"), true, true);
            importer.importFile(path("p1.docx"), false, false);
        }
        // The second importer adds one message, for the workbook. Its batch call adds a log line
        // but no message, which makes two messages against four log lines.
        QCOMPARE(told.size(), 2);
        QVERIFY(told.last().endsWith(path("p2.xlsx")));
        QCOMPARE(logMessages().size(), 4);
        QCOMPARE(m_db->count(), 0);
    }

    void abortDuringTheWalk()
    {
        const QString root = path("walk");
        // Fifty folders with one file each give the walk enough to do that it is still collecting
        // files when the abort arrives.
        for (int i = 0; i < 50; ++i)
            makeFile(root + QString("/d%1/f.txt").arg(i), QByteArray::number(i));
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        // Handled in the walk's first yield, as a click on Stop would be.
        QMetaObject::invokeMethod(
            this, [&] { importer.abort(); }, Qt::QueuedConnection);
        const FolderImportResult result = importer.importFolder(root);
        QVERIFY(result.aborted);
        // The abort comes before the walk has got past its first file, and a stopped walk does not
        // go on to import what it has found.
        QVERIFY(result.files <= 1);
        QCOMPARE(result.imported, 0);
        QCOMPARE(m_db->count(), 0);
    }

    void folderImportWithoutDatabase()
    {
        makeFile(path("f/a.txt"), "a");
        ConnectionState broken = m_db->conn();
        // The path leads into a folder that does not exist, so the database cannot be opened at
        // all. The import then ends before it starts: nothing is counted and no duplicate removal
        // runs.
        broken.connString = "Provider=x;Data Source=" + path("nowhere/none.mdb");
        Window window;
        Importer importer(broken, path("z.ini"), window.callbacks());
        const FolderImportResult result = importer.importFolder(path("f"));
        QVERIFY(!result.started);
        QCOMPARE(window.failures.size(), 1); // said once, not once per file
        QVERIFY(window.removals.isEmpty());
    }

    void insertFailures()
    {
        makeFile(path("f/a.txt"), "a");
        makeFile(path("f/b.txt"), "b");
        // Unlike a missing database, this connection opens, and the failure comes with the insert.
        ConnectionState noTable = m_db->conn();
        noTable.table = "Missing";
        Window window;
        Importer importer(noTable, path("z.ini"), window.callbacks());
        importer.importFile(path("f/a.txt"), true, true);
        QCOMPARE(window.failures.size(), 1);
        // The message is the engine's own text, an error number in brackets and, on a new line,
        // the file's path.
        QVERIFY(window.failures[0].startsWith("no such table: Missing ("));
        QVERIFY2(window.failures[0].endsWith(")\r\n" + path("f/a.txt")),
                 qPrintable(window.failures[0]));
        QVERIFY(window.listed.isEmpty());
        // Emptied so that the count below belongs to the folder import alone.
        window.failures.clear();
        // A table that is gone fails every file alike: the folder import
        // stops at its first file and says so once.
        const FolderImportResult result = importer.importFolder(path("f"));
        QCOMPARE(result.records, 0);
        QVERIFY(result.stopped);
        QCOMPARE(result.imported, 0);
        QCOMPARE(window.failures.size(), 1);
        // Which of the two files comes first depends on the walk, so the path in the message is
        // compared with the one the result reports.
        QVERIFY(window.failures[0].endsWith("\r\n" + result.stop.path));
    }

    void aFailedFileCostsNoOtherFile_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("sliceMilliseconds");
        QTest::addColumn<bool>("stops");
        // One slice for the whole folder, so the failure falls among files
        // of the same transaction; then one slice a file.
        for (const int slice : {60000, 0}) {
            const QByteArray suffix = slice ? " in one slice" : " a slice a file";
            // The last column tells the two kinds of failure apart. A refusal concerns one record,
            // so the import goes on; a full disk or an I/O error would hit the files after it too,
            // so the import stops.
            QTest::newRow("a refused file" + suffix) << kFaultRefused << slice << false;
            QTest::newRow("a full disk" + suffix) << kFaultFull << slice << true;
            // The engine ends the whole transaction by itself.
            QTest::newRow("an I/O error" + suffix) << kFaultIo << slice << true;
        }
    }
    void aFailedFileCostsNoOtherFile()
    {
        QFETCH(int, code);
        QFETCH(int, sliceMilliseconds);
        QFETCH(bool, stops);
        const int sliceBefore = Importer::sliceMilliseconds();
        const auto restore = qScopeGuard([=] { Importer::setSliceMilliseconds(sliceBefore); });
        Importer::setSliceMilliseconds(sliceMilliseconds);
        // Comes first, because the SQL run further down makes chosen inserts fail through it.
        registerFaultFunction();
        const QString root = path("ten");
        for (int i = 0; i < 10; ++i)
            makeFile(root + QString("/f%1.txt").arg(i), "text " + QByteArray::number(i));
        // Refused: the file with "text 4"; full or failing: the fifth insert
        // and every one after it, whichever file that is.
        m_db->exec(code == kFaultRefused ? failInsertOfText("Memo", "text 4", code)
                                         : failInsertsFromRow("Memo", 4, code));
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        const FolderImportResult result = importer.importFolder(root);

        // The link names the source file, so the set shows exactly which files were stored.
        QSet<QString> stored;
        for (const Row &row : rows(m_db->conn()))
            stored.insert(row.link);
        QCOMPARE(window.failures.size(), 1);
        QCOMPARE(result.stopped, stops);
        if (stops) {
            // The four files stored before the disk filled up stay; the
            // import ends at the fifth, and says which.
            QCOMPARE(stored.size(), 4);
            // Neither count includes the file that failed, so four are reported although five were
            // tried.
            QCOMPARE(result.records, 4);
            QCOMPARE(result.imported, 4);
            QVERIFY(!stored.contains(result.stop.path));
            QVERIFY(result.stop.path.startsWith(root + "/f"));
            QCOMPARE(result.stop.error.number, qint64(code));
            QVERIFY2(window.failures[0].endsWith(")\r\n" + result.stop.path),
                     qPrintable(window.failures[0]));
        } else {
            QCOMPARE(stored.size(), 9);
            QVERIFY(!stored.contains(root + "/f4.txt"));
            // Nine records but ten files: the refused one was worked through and counts as
            // imported, it just left no record.
            QCOMPARE(result.records, 9);
            QCOMPARE(result.imported, 10);
            QVERIFY2(window.failures[0].endsWith(")\r\n" + root + "/f4.txt"),
                     qPrintable(window.failures[0]));
        }
        // What was stored is whole: the table passes its check.
        Connection db(m_db->conn().connString);
        // The engine's own check of the whole database, which answers with the single row "ok"
        // when it finds no damage. It runs over a new connection and so looks at the committed
        // state.
        Statement check(db, "PRAGMA integrity_check");
        QVERIFY(check.next());
        QCOMPARE(check.text(0), QString("ok"));
    }

    void aWorkbookIsStoredWholeOrNotAtAll()
    {
        const QByteArray cell = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>";
        const QByteArray end = "</t></is></c></row></sheetData>";
        const QString root = path("books");
        QDir().mkpath(root);
        // The sheet with "kept?" could be stored by itself. That its text is missing afterwards
        // shows that the sheets of one workbook succeed or fail together.
        QVERIFY(writeXlsx(root + "/refused.xlsx",
                          {{"Sheet1", cell + "kept?" + end}, {"Sheet2", cell + "refused" + end}}));
        QVERIFY(writeXlsx(root + "/fine.xlsx",
                          {{"Sheet1", cell + "one" + end}, {"Sheet2", cell + "two" + end}}));
        makeFile(root + "/note.txt", "a note");
        registerFaultFunction();
        // Only a record with this text is refused, so the other workbook and the note are imported
        // as usual.
        m_db->exec(failInsertOfText("Memo", "refused", kFaultRefused));
        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        const FolderImportResult result = importer.importFolder(root);
        QStringList texts;
        for (const Row &row : rows(m_db->conn()))
            texts.append(row.text);
        texts.sort();
        // The refused workbook's first sheet went with its second.
        QCOMPARE(texts, QStringList({"a note", "one", "two"}));
        QCOMPARE(window.failures.size(), 1);
        QVERIFY(window.failures[0].endsWith("\r\n" + root + "/refused.xlsx"));
        // A refused record is a matter of one file, so the import is not reported as stopped.
        QVERIFY(!result.stopped);
    }

    void otherWritersGetTheirTurnBetweenSlices()
    {
        const QString root = path("slices");
        for (int i = 0; i < 4; ++i)
            makeFile(root + QString("/f%1.txt").arg(i), "text " + QByteArray::number(i));
        const int sliceBefore = Importer::sliceMilliseconds();
        const auto restore = qScopeGuard([=] { Importer::setSliceMilliseconds(sliceBefore); });
        // Every file gets its own slice, so the progress callback runs between two commits, once
        // before each of the four files.
        Importer::setSliceMilliseconds(0);
        const int busyBefore = Connection::busyTimeout();
        const auto restoreBusy = qScopeGuard([=] { Connection::setBusyTimeout(busyBefore); });
        Window window;
        ImportCallbacks callbacks = window.callbacks();
        QStringList writes;
        callbacks.progress = [&](int done, int, const QString &) {
            // Another writer that will not wait at all gets the lock.
            Connection::setBusyTimeout(0);
            // The connection is opened after the timeout was set to 0, so a lock still held by the
            // import would make this write fail at once instead of waiting.
            Connection other(m_db->conn().connString);
            const bool wrote =
                other.begin() &&
                other.exec("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTDATE) VALUES ('w', ?, "
                           "'2024-01-01 00:00:00')",
                           {QString("written before file %1").arg(done)}) &&
                other.commit();
            // Either the word or the engine's error text is noted, so a failing comparison tells
            // why the write was turned away.
            writes.append(wrote ? "stored" : other.error().description);
            // Set back before the callback returns, so the importer goes on with the usual waiting
            // time.
            Connection::setBusyTimeout(busyBefore);
        };
        Importer importer(m_db->conn(), path("z.ini"), callbacks);
        const FolderImportResult result = importer.importFolder(root);
        QCOMPARE(writes, QStringList({"stored", "stored", "stored", "stored"}));
        QCOMPARE(result.records, 4);
        // Four imported records and four written by the other connection. The texts all differ, so
        // the duplicate removal takes none of them out.
        QCOMPARE(m_db->count(), 8);
    }

    void pipesSocketsAndDevicesAreNeverOpened()
    {
        const QString root = path("special");
        makeFile(root + "/plain.txt", "plain");
        // One pipe for each kind of file that is read in its own way, since a check made in one
        // reader would not cover the others.
        const QString fifos[] = {root + "/pipe.txt", root + "/pipe.docx", root + "/pipe.xlsx",
                                 root + "/pipe.mht", root + "/pipe.doc",  root + "/pipe.xls"};
        for (const QString &fifo : fifos)
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString socket = root + "/socket.txt";
        {
            // Binding creates the socket's file, and closing the descriptor does not remove it, so
            // the folder holds a real socket during the import.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(socket);
            // The path must fit into the fixed array of the address with room for the final zero,
            // which the zeroed struct provides.
            QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
            ::close(fd);
        }
        // A link to a device, under a name the import reads.
        QVERIFY(QFile::link("/dev/zero", root + "/zero.txt"));
        // Should anything open a pipe, the guard opens its other end after a
        // while, so the test fails instead of hanging.
        PipeGuard guard({fifos[0], fifos[1], fifos[2], fifos[3], fifos[4], fifos[5]});

        Window window;
        Importer importer(m_db->conn(), path("z.ini"), window.callbacks());
        const FolderImportResult result = importer.importFolder(root);
        QVERIFY2(guard.released().isEmpty(), qPrintable(guard.released().join(", ")));
        QCOMPARE(result.records, 1);
        QCOMPARE(rows(m_db->conn()).first().text, QString("plain"));
        // Eight lines are expected: six pipes, the socket and the link to the device. The link has
        // to be judged by what it points to, because it is named like an ordinary text file.
        QStringList expected;
        for (const QString &fifo : fifos)
            expected.append("File can't not be retrieved: " + fifo);
        expected.append("File can't not be retrieved: " + socket);
        expected.append("File can't not be retrieved: " + root + "/zero.txt");
        expected.sort();
        QStringList log = logMessages();
        log.sort();
        QCOMPARE(log, expected);

        // Each reader on its own refuses them too.
        guard.restart();
        // The readers are called directly here, so the importer's own check is out of the way and
        // each has to refuse the pipe itself.
        QCOMPARE(readDocx(fifos[1]).error.number, kReadFileAccess);
        QCOMPARE(readXlsx(fifos[2]).error.number, kReadFileAccess);
        QCOMPARE(readMht(fifos[3]).error.number, kReadFileAccess);
        QCOMPARE(OfficeConverter::documentText(fifos[4]).error.number, kReadFileAccess);
        QCOMPARE(OfficeConverter::workbookText(fifos[5]).error.number, kReadFileAccess);
        int encoding = EncodingDetect;
        // These two have no error to return: the text reader gives an empty string and the size
        // comes out as 0.
        QCOMPARE(readTextFile(fifos[0], encoding), QString());
        QCOMPARE(getFileSize(fifos[0]), 0);
        QVERIFY2(guard.released().isEmpty(), qPrintable(guard.released().join(", ")));
    }

    void windowTexts()
    {
        QCOMPARE(dropFolderQuestion("/x/y"),
                 QString("Import from the following location recursively?\r\n\r\n/x/y"));
        // In English a dropped and a chosen folder are asked about with the same words; the
        // Chinese texts checked below differ, which is why there are two functions.
        QCOMPARE(chosenFolderQuestion("/x/y"), dropFolderQuestion("/x/y"));
        QCOMPARE(importBrowserTitle(), QString("Import files from here:"));
        QCOMPARE(Importer::progressText(3, 10), QString("3 of 10 files"));
        // Not set back here; init() does that before the next test.
        app().chinese = true;
        QCOMPARE(dropFolderQuestion("/x"),
                 QString::fromUtf8("是否自动导入指定路径下所有内容?\r\n\r\n/x"));
        QCOMPARE(chosenFolderQuestion("/x"),
                 QString::fromUtf8("是否自动导入选定路径下所有内容?\r\n\r\n/x"));
        QCOMPARE(importBrowserTitle(), QString::fromUtf8("选择文件导入路径:"));
    }

    void batchPasswordSetting()
    {
        Importer importer(m_db->conn(), path("z.ini"), {});
        // With nothing set in the file, the built-in password is used.
        QCOMPARE(importer.batchPassword(), QString("@kqzmvt+"));
        // Written after the importer was constructed. The same object has to return the new value,
        // so the setting is read at each call and not kept from the start.
        setPrefValue(path("z.ini"), "Options", dummyPasswordKey(), "other");
        QCOMPARE(importer.batchPassword(), QString("other"));
    }
};

// Runs with a core application only: there is no widget to show, but the queued call in the abort
// test still needs an application that processes events.
QTEST_GUILESS_MAIN(TestImporter)
#include "tst_importer.moc"
