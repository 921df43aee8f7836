#include "transfer/exporter.h"

#include "snippetfixture.h"
#include "startup/appstate.h"
#include "startup/textcodec.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Builds the expected content of an exported file: the UTF-8 byte order mark, then the text with
// its line ends unchanged.
QByteArray utf8WithMark(const QString &text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Sorted by name, so that a listing can be compared with a fixed list whatever order the file
// system returns.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestExporter : public QObject
{
    Q_OBJECT

private slots:
    // The code page is set through a global function and outlives a test. Resetting it here, after
    // each data row too, keeps a CP1252 or GBK row from affecting later names.
    void cleanup() { setAnsiCodePage(QString()); }

    void cleanFileName_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cleaned");
        // The colon and the space after it merge into one space, and the question mark becomes
        // another. That trailing space is not trimmed, so the file is later called "Why now .txt".
        QTest::newRow("colon and question mark") << "UTF-8"
                                                 << "Why: now?"
                                                 << "Why now ";
        QTest::newRow("every forbidden sign") << "UTF-8"
                                              << "a\"b'c*d/e:f<g>h?i|j"
                                              << "a b c d e f g h i j";
        QTest::newRow("runs become one space") << "UTF-8"
                                               << "a:::b    c"
                                               << "a b c";
        // The tab, the 0x01 character and DEL each turn into a space. The literal is split before
        // "c" because "c" is a hex digit and would extend the escape.
        QTest::newRow("control characters and DEL") << "UTF-8"
                                                    << QString("a\tb\x01"
                                                               "c") +
                                                           QChar(0x7f) + "d"
                                                    << "a b c d";
        QTest::newRow("backslash stays") << "UTF-8"
                                         << "a\\b"
                                         << "a\\b";
        // The colon here is the full-width one, which is a different character from the forbidden
        // ASCII colon and so is kept.
        QTest::newRow("characters of several bytes stay")
            << "UTF-8" << QString::fromUtf8("笔记：café 😀") << QString::fromUtf8("笔记：café 😀");
        // The outcome depends on the byte length in the code page: "é" is the single byte 233 in
        // CP1252 and is replaced, but takes two bytes in UTF-8 and stays in the row above.
        QTest::newRow("single-byte letters above 126 go")
            << "CP1252" << QString::fromUtf8("café") << "caf ";
        QTest::newRow("characters the code page lacks go")
            << "CP1252" << QString::fromUtf8("a笔b") << "a b";
        QTest::newRow("double-byte code page keeps Chinese")
            << "GBK" << QString::fromUtf8("a笔?b") << QString::fromUtf8("a笔 b");
        QTest::newRow("empty") << "UTF-8"
                               << ""
                               << "";
    }
    void cleanFileName()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, title);
        QFETCH(QString, cleaned);
        setAnsiCodePage(codePage);
        // The qualification is needed because the test slot has the same name and would hide the
        // function under test.
        QCOMPARE(zettors::cleanFileName(title), cleaned);
    }

    void fileNameLength_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        const QString a128(128, u'a');
        QTest::newRow("128 characters stay") << a128 << a128;
        // A name may have 128 code units. A longer one keeps its first 125 and gets three dots,
        // which makes 128 again.
        QTest::newRow("129 characters are cut") << a128 + "b" << QString(125, u'a') + "...";
        QTest::newRow("200 characters") << QString(200, u'x') << QString(125, u'x') + "...";
        // 124 letters, then a character of two code units at 125 and 126.
        QTest::newRow("a surrogate pair is not split")
            << QString(124, u'a') + QString::fromUtf8("😀") + QString(10, u'b')
            << QString(124, u'a') + "...";
    }
    void fileNameLength()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(exportFileName(title), name);
    }

    void fileNameFitsTheFileSystem()
    {
        // 100 Chinese characters are 300 bytes: too long for one file name.
        const QString title = QString(100, QChar(0x7B14));
        // Each of these characters takes 3 bytes, so the byte limit applies although 100 is below
        // the 128 code units allowed.
        const QString name = exportFileName(title);
        QVERIFY(name.endsWith("..."));
        QVERIFY(name.size() < title.size());
        // The ten extra bytes are room for the six digits and ".txt" of a second name. With 80
        // characters the sum is 240 + 3 + 10 = 253 bytes, which fits in 255.
        QVERIFY(QFile::encodeName(name + "345601.txt").size() <= 255);
        // One more character would give 256 bytes, so the name is cut as late as possible and not
        // merely short enough.
        QVERIFY(QFile::encodeName(name.chopped(3) + QChar(0x7B14) + "...345601.txt").size() > 255);

        test::TestEnvironment env;
        int encoding = EncodingUtf8;
        // Creates the file for real, so that the file system itself confirms the length.
        QVERIFY(writeTextFile(exportFilePath(env.root(), name), "x", false, encoding, 1, true));
    }

    void paths()
    {
        QCOMPARE(exportFilePath("/tmp/out", "a"), QString("/tmp/out/a.txt"));
        // A folder that already ends in a slash, as the root does, must not get a second one.
        QCOMPARE(exportFilePath("/", "a"), QString("/a.txt"));
        QCOMPARE(exportFilePath("/tmp/out/", "a"), QString("/tmp/out/a.txt"));

        const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
        // The suffix is minutes, seconds and a two-digit index, without the hour: 07:08:09 with
        // index 0 gives "080900", and with index 12 "080912".
        QCOMPARE(secondExportPath("/tmp/out/a.txt", 0, now), QString("/tmp/out/a080900.txt"));
        QCOMPARE(secondExportPath("/tmp/out/a.txt", 12, now), QString("/tmp/out/a080912.txt"));
        // Every ".txt" of the name, but never one in a folder's name.
        QCOMPARE(secondExportPath("/tmp/x.txt/notes.txt.txt", 3, now),
                 QString("/tmp/x.txt/notes080903.txt080903.txt"));
    }

    void exportsSelectedRecords()
    {
        test::SnippetFixture db;
        const qint32 first = db.addRow("First", "one\r\nline");
        const qint32 second = db.addRow("Why: now?", QString::fromUtf8("第二"));
        const qint32 third = db.addRow("Third", "three");
        const QString folder = db.path("out");
        QVERIFY(QDir().mkpath(folder));

        ExportSource source;
        source.conn = db.conn();
        // The current record does not limit the export: all three selected records are expected.
        source.currentId = second;
        source.selectedIds = {first, second, third};
        const ExportResult result = exportRecords(source, folder, QString(), true);

        QCOMPARE(result.written, 3);
        QCOMPARE(filesIn(folder), (QStringList{"First.txt", "Third.txt", "Why now .txt"}));
        QCOMPARE(fileBytes(folder + "/First.txt"), utf8WithMark("one\r\nline"));
        QCOMPARE(fileBytes(folder + "/Why now .txt"), utf8WithMark(QString::fromUtf8("第二")));
        // Written backwards: the first selected record's file comes last.
        QCOMPARE(result.lastPath, folder + "/First.txt");
        QCOMPARE(result.showInFileManager, folder + "/First.txt");
        QVERIFY(!result.stopped);
        QVERIFY(result.statusText.isEmpty());

        // Without the file manager flag nothing is to be shown.
        const QString other = db.path("other");
        // A separate folder keeps the plain names free. In the first one this export would have to
        // use second names.
        QVERIFY(QDir().mkpath(other));
        const ExportResult quiet = exportRecords(source, other, QString(), false);
        QCOMPARE(quiet.written, 3);
        QVERIFY(quiet.showInFileManager.isEmpty());
    }

    void secondExportKeepsTheFirstFile()
    {
        test::SnippetFixture db;
        // Fixes minutes and seconds at 42 and 17, so each second name starts its suffix with
        // "4217".
        db.setNow(QDateTime(QDate(2024, 1, 2), QTime(10, 42, 17)));
        const qint32 a = db.addRow("Same", "old");
        const qint32 b = db.addRow("Other", "b");
        const QString folder = db.path("out");
        QVERIFY(QDir().mkpath(folder));
        ExportSource source;
        source.conn = db.conn();
        source.currentId = a;
        // The last two digits of a suffix are the position in this list, not the order of writing.
        // Here b is 0 and a is 1, which gives Other421700.txt and Same421701.txt, although a is
        // written first.
        source.selectedIds = {b, a};
        QCOMPARE(exportRecords(source, folder, QString(), false).written, 2);
        // Makes the two exports differ, so the byte checks below can tell that the first file was
        // left alone and the new text went to the second.
        db.exec("UPDATE Memo SET ZTTEXT='new' WHERE ID=?", {a});

        const ExportResult again = exportRecords(source, folder, QString(), false);
        QCOMPARE(again.written, 2);
        QCOMPARE(filesIn(folder),
                 (QStringList{"Other.txt", "Other421700.txt", "Same.txt", "Same421701.txt"}));
        QCOMPARE(fileBytes(folder + "/Same.txt"), utf8WithMark("old"));
        QCOMPARE(fileBytes(folder + "/Same421701.txt"), utf8WithMark("new"));
        QCOMPARE(again.lastPath, folder + "/Other421700.txt");
    }

    // The edits are stored before any record is read, so the file holds them;
    // when they cannot be stored nothing is read or written.
    void unsavedEditsAreStoredFirst_data()
    {
        QTest::addColumn<bool>("stores");
        QTest::addColumn<QString>("fileTitle");
        // An empty file title selects the normal export, named after the record; the editor title
        // selects the fixed name. Both modes must store first and both must stop when storing
        // fails.
        QTest::newRow("export") << true << QString();
        QTest::newRow("editor") << true << editorFileTitle();
        QTest::newRow("export, store fails") << false << QString();
        QTest::newRow("editor, store fails") << false << editorFileTitle();
    }
    void unsavedEditsAreStoredFirst()
    {
        QFETCH(bool, stores);
        QFETCH(QString, fileTitle);
        test::SnippetFixture db;
        const qint32 id = db.addRow("Before", "before");
        const QString folder = db.path("out");
        QVERIFY(QDir().mkpath(folder));
        ExportSource source;
        source.conn = db.conn();
        source.currentId = id;
        source.selectedIds = {id};
        int calls = 0;
        // Changes the title as well as the text. The expected file name "After" then shows that
        // the title, too, is read after storing.
        source.storeEdits = [&] {
            ++calls;
            if (stores)
                db.exec("UPDATE Memo SET ZTHEAD='After', ZTTEXT='After\r\nedited'");
            return stores;
        };

        const ExportResult result = exportRecords(source, folder, fileTitle, true);
        QCOMPARE(calls, 1);
        // A failed store is reported through this flag, which separates it from an export that
        // merely wrote nothing.
        QCOMPARE(result.stopped, !stores);
        if (!stores) {
            QVERIFY(filesIn(folder).isEmpty());
            QCOMPARE(result.written, 0);
            QVERIFY(result.lastPath.isEmpty());
            QVERIFY(result.showInFileManager.isEmpty());
            return;
        }
        const QString name = fileTitle.isEmpty() ? QString("After") : fileTitle;
        QCOMPARE(fileBytes(folder + "/" + name + ".txt"), utf8WithMark("After\r\nedited"));
    }

    void editorFileReplacesItself()
    {
        test::SnippetFixture db;
        // The colon would be replaced in a normal export. In editor mode the title plays no part
        // in the file name.
        const qint32 id = db.addRow("Title: with colon", "body");
        ExportSource source;
        source.conn = db.conn();
        source.currentId = id;
        const QString folder = db.path("program");
        QVERIFY(QDir().mkpath(folder));
        QFile stale(folder + "/Zettor.txt");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Longer than the new text "body", so any stale bytes left behind the new content would
        // fail the comparison.
        stale.write("a much longer stale content");
        stale.close();

        const ExportResult result = exportRecords(source, folder, editorFileTitle(), false);
        QCOMPARE(result.lastPath, folder + "/Zettor.txt");
        QCOMPARE(result.written, 1);
        QCOMPARE(fileBytes(result.lastPath), utf8WithMark("body"));
        // Unlike a normal export, the editor file overwrites an existing regular file and takes no
        // second name.
        QCOMPARE(filesIn(folder), QStringList{"Zettor.txt"});
        QVERIFY(result.showInFileManager.isEmpty());
    }

    void linksAreTakenNames()
    {
        test::SnippetFixture db;
        db.setNow(QDateTime(QDate(2024, 1, 2), QTime(10, 42, 17)));
        const qint32 a = db.addRow("Same", "a");
        const qint32 b = db.addRow("Other", "b");
        const qint32 c = db.addRow("Third", "c");
        const QString folder = db.path("out");
        const QString outside = db.path("outside");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(outside));
        writeTestFile(outside + "/victim.txt", "not yours");
        // A link to a file outside, a dangling link, and a record whose
        // second name is a link too.
        QVERIFY(QFile::link(outside + "/victim.txt", folder + "/Same.txt"));
        QVERIFY(QFile::link(outside + "/created.txt", folder + "/Other.txt"));
        QVERIFY(QFile::link(outside + "/third.txt", folder + "/Third.txt"));
        // Index 2 belongs to c, so this link occupies the very name that would be tried after
        // Third.txt.
        QVERIFY(QFile::link(outside + "/third2.txt", folder + "/Third421702.txt"));
        QVERIFY(QFile::link(outside + "/editor.txt", folder + "/Zettor.txt"));
        ExportSource source;
        source.conn = db.conn();
        source.currentId = a;
        source.selectedIds = {a, b, c};

        const ExportResult result = exportRecords(source, folder, QString(), false);
        // Record c finds both of its names taken and is skipped; no third name is tried. Records a
        // and b go to their second names.
        QCOMPARE(result.written, 2);
        QCOMPARE(fileBytes(folder + "/Same421700.txt"), utf8WithMark("a"));
        QCOMPARE(fileBytes(folder + "/Other421701.txt"), utf8WithMark("b"));
        const ExportResult editor = exportRecords(source, folder, editorFileTitle(), false);
        // The editor file replaces a regular file but not a link. It moves to its second name with
        // index 0, just as a normal export does.
        QCOMPARE(editor.lastPath, folder + "/Zettor421700.txt");
        QCOMPARE(fileBytes(editor.lastPath), utf8WithMark("a"));
        QCOMPARE(fileBytes(outside + "/victim.txt"), QByteArray("not yours"));
        // Writing through one of the dangling links would have created its target here, so the
        // folder must still hold just the one file.
        QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList{"victim.txt"});
    }

    void nothingToExport()
    {
        test::SnippetFixture db;
        const qint32 id = db.addRow("A", "a");
        const QString folder = db.path("out");
        QVERIFY(QDir().mkpath(folder));
        ExportSource source;
        source.conn = db.conn();
        source.selectedIds = {id};

        // No current list item.
        QVERIFY(exportRecords(source, folder, QString(), true).lastPath.isEmpty());
        QVERIFY(exportRecords(source, folder, "Zettor", false).lastPath.isEmpty());
        // A cancelled folder choice.
        source.currentId = id;
        bool stored = false;
        // Would report success if called. The flag staying false shows that an empty folder ends
        // the export before the edits are stored.
        source.storeEdits = [&] { return stored = true; };
        const ExportResult cancelled = exportRecords(source, QString(), QString(), true);
        QVERIFY(cancelled.lastPath.isEmpty());
        QVERIFY(!stored);
        QCOMPARE(db.value(id, "ZTTEXT").toString(), QString("a"));
        QVERIFY(filesIn(folder).isEmpty());
    }

    void failuresAreSkipped()
    {
        test::SnippetFixture db;
        const qint32 id = db.addRow("A", "a");
        ExportSource source;
        source.conn = db.conn();
        source.currentId = id;
        source.selectedIds = {id};

        // A folder that does not exist: nothing written, nothing to show.
        const ExportResult missing =
            exportRecords(source, db.path("no/such/folder"), QString(), true);
        QCOMPARE(missing.written, 0);
        QVERIFY(missing.lastPath.isEmpty());
        QVERIFY(missing.showInFileManager.isEmpty());

        // A record that cannot be read is reported, not written empty.
        const QString folder = db.path("out");
        QVERIFY(QDir().mkpath(folder));
        // No row has the second id. Because records are written backwards, it is tried first, so
        // the test also shows that a failed read does not keep the remaining records from being
        // written.
        source.selectedIds = {id, id + 100};
        const ExportResult partly = exportRecords(source, folder, QString(), true);
        QCOMPARE(partly.written, 1);
        QCOMPARE(filesIn(folder), QStringList{"A.txt"});
        // Only the start is compared: the method name and the id of the record that failed. The
        // message after it is left open.
        QVERIFY(partly.statusText.startsWith(QString("getRecText - %1 > ").arg(id + 100)));
        // The failed record does not affect what is shown, which is the last file really written.
        QCOMPARE(partly.showInFileManager, folder + "/A.txt");
    }
};

QTEST_GUILESS_MAIN(TestExporter)
#include "tst_exporter.moc"
