/*
 * Checks small helpers of two sorts: those that ask about or delete real files, and those that
 * take strings apart. QtTest calls init() before and cleanup() after every test and every table
 * row, so each starts with the same fresh files and may delete or add some without touching the
 * next. The tables name files relative to that folder, and the test bodies join them on through
 * m_env->path(). The string tests need none of these files and compare only input and result.
 */
#include "startup/filehelpers.h"

#include "support/testenvironment.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zettors;

class TestFileHelpers : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        QVERIFY(QDir().mkpath(m_env->path("folder with space")));
        // Ten bytes: the sizes expected in fileSize_data() are worked out from this length.
        test::writeTestFile(m_env->path("plain.txt"), "0123456789");
        QVERIFY(QFile::link(m_env->path("plain.txt"), m_env->path("link.txt")));
        // The target is never created; a symbolic link can be made all the same, which gives the
        // dangling case.
        QVERIFY(QFile::link(m_env->path("gone.txt"), m_env->path("dangling.txt")));
    }
    void cleanup() { m_env.reset(); }

    void existence_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("isFolder");
        QTest::newRow("file") << "plain.txt" << true << false;
        QTest::newRow("folder") << "folder with space" << false << true;
        QTest::newRow("folder with trailing slash") << "folder with space/" << false << true;
        QTest::newRow("missing") << "nothing.txt" << false << false;
        // The path goes on below a plain file, so it can name neither a file nor a folder.
        QTest::newRow("inside a file") << "plain.txt/x" << false << false;
        // Links are followed: one to a file counts as a file, and one whose target is missing
        // counts as nothing, although the link itself is there.
        QTest::newRow("link to a file") << "link.txt" << true << false;
        QTest::newRow("dangling link") << "dangling.txt" << false << false;
    }
    void existence()
    {
        QFETCH(QString, relative);
        QFETCH(bool, isFile);
        QFETCH(bool, isFolder);
        QCOMPARE(fileExists(m_env->path(relative)), isFile);
        QCOMPARE(folderExists(m_env->path(relative)), isFolder);
    }

    void emptyPathIsNothing()
    {
        // An empty path must not be taken as the current folder.
        QVERIFY(!fileExists(QString()));
        QVERIFY(!folderExists(QString()));
        QVERIFY(!tryToKillFile(QString()));
        QCOMPARE(getFileSize(QString()), 0);
    }

    void killFile()
    {
        const QString file = m_env->path("plain.txt");
        // True means that a file was really removed, which is why the second call on the same path
        // gives false.
        QVERIFY(tryToKillFile(file));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!tryToKillFile(file)); // already gone
    }

    void killNeverTakesAFolder()
    {
        // The folder is empty, so a plain C remove() would delete it; the helper has to refuse it
        // on its own account.
        const QString folder = m_env->path("folder with space");
        QVERIFY(!tryToKillFile(folder));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void fileSize_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("amount");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole file") << "plain.txt" << 0 << qint64(10);
        // The second argument is taken off the size, here 10 - 3 = 7, for instance to leave out a
        // three-byte mark at the start of a text.
        QTest::newRow("minus a mark") << "plain.txt" << 3 << qint64(7);
        // The result is not held at zero: 10 - 12 gives -2, so a caller that passes an amount must
        // be ready for a negative size.
        QTest::newRow("amount beyond size") << "plain.txt" << 12 << qint64(-2);
        QTest::newRow("through a link") << "link.txt" << 0 << qint64(10);
        // Where there is no file the answer is a plain 0 and the amount is not taken off, so it is
        // not -3.
        QTest::newRow("missing file") << "nothing.txt" << 3 << qint64(0);
        QTest::newRow("folder") << "folder with space" << 0 << qint64(0);
    }
    void fileSize()
    {
        QFETCH(QString, relative);
        QFETCH(int, amount);
        QFETCH(qint64, expected);
        QCOMPARE(getFileSize(m_env->path(relative), amount), expected);
    }

    void fileSizeBeyondFourGigabytes()
    {
        // A sparse file: the size must not wrap around to its low 32 bits.
        const QString path = m_env->path("big.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() sets the length without writing the data, so the test stays quick. A file
        // system that refuses the size skips the test instead of failing it.
        if (!file.resize((qint64(1) << 32) + 5))
            QSKIP("the file system cannot hold a sparse 4 GiB file");
        file.close();
        // The size is 4294967301; cut to its low 32 bits it would come out as 5.
        QCOMPARE(getFileSize(path), (qint64(1) << 32) + 5);
    }

    // The rows fix an order: outer spaces go first, then one double quote at either end, then one
    // single quote at either end. Each end is handled by itself, so an unpaired quote goes too.
    void trimQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single quotes") << "'word'"
                                       << "word";
        QTest::newRow("single inside double") << "\"'word'\""
                                              << "word";
        QTest::newRow("only a leading double quote") << "\"word"
                                                     << "word";
        QTest::newRow("only a trailing single quote") << "word'"
                                                      << "word";
        QTest::newRow("spaces outside the quotes") << "  \"C:/a b\"  "
                                                   << "C:/a b";
        // Spaces are trimmed once, before the quotes, so those the quotes enclosed are kept.
        QTest::newRow("spaces inside the quotes stay") << "\" a \""
                                                       << " a ";
        QTest::newRow("one pair only") << "\"\"word\"\""
                                       << "\"word\"";
        // Double quotes are looked for before the single ones go, so a double pair inside is found
        // too late and stays.
        QTest::newRow("double inside single stays") << "'\"word\"'"
                                                    << "\"word\"";
        // The tab is not trimmed and stands in front of the first quote, so only the closing quote
        // is at an end and removed.
        QTest::newRow("tabs are not spaces") << "\t'word'"
                                             << "\t'word";
        // One character is both the first and the last; it must be taken off once, leaving an
        // empty text.
        QTest::newRow("lone quote") << "\""
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void trimQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The test slot has the same name and hides the helper inside the class, hence the
        // namespace in front.
        QCOMPARE(zettors::trimQuotes(text), expected);
    }

    // The words come back as one string joined by CR LF, with none at the end. A quote switches
    // between splitting at spaces and keeping them, and is itself dropped.
    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words, extra spaces") << "  one  two  "
                                                 << "one\r\ntwo";
        QTest::newRow("quoted string with a space") << "\"a b\""
                                                    << "a b";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only spaces") << "     "
                                     << "";
        QTest::newRow("switch, quoted folder, file")
            << "/import \"/home/u/my notes\" /home/u/a.txt"
            << "/import\r\n/home/u/my notes\r\n/home/u/a.txt";
        // Quotes do not end a word: a, then "b c" with its space kept, then d join into "ab cd",
        // and the next space outside quotes starts "e".
        QTest::newRow("quotes inside a word") << "a\"b c\"d e"
                                              << "ab cd\r\ne";
        // Empty quotes add no word, so an empty argument cannot be passed this way.
        QTest::newRow("empty quotes between words") << "a \"\" b"
                                                    << "a\r\nb";
        QTest::newRow("unclosed quote keeps spaces") << "a \"b c"
                                                     << "a\r\nb c";
        QTest::newRow("many spaces collapse") << "a          b"
                                              << "a\r\nb";
        QTest::newRow("tab is no separator") << "a\tb"
                                             << "a\tb";
    }
    void splitCommandLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(zettors::splitCommandLine(text), expected);
    }

    // Without "exact" the question is whether some entry of the comma list occurs anywhere inside
    // the value; with it, the value must equal a whole entry.
    void isInList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("expected");
        QTest::newRow("extension inside a name") << "txt,log"
                                                 << "notes.log" << false << true;
        QTest::newRow("exact needs the whole entry") << "txt,log"
                                                     << "notes.log" << true << false;
        QTest::newRow("exact match") << "txt,log"
                                     << "log" << true << true;
        QTest::newRow("case matters") << "txt,log"
                                      << "NOTES.LOG" << false << false;
        QTest::newRow("case matters exactly") << "Tahoma,Arial"
                                              << "tahoma" << true << false;
        QTest::newRow("no entry occurs") << "txt,log"
                                         << "a.doc" << false << false;
        // The second entry is " log" with its space, which is not equal to "log".
        QTest::newRow("entries are not trimmed") << "txt, log"
                                                 << "log" << true << false;
        // Every text contains the empty text, so the empty entry between the commas has to be
        // passed over or any value would match. The empty list below is the same case.
        QTest::newRow("stray comma matches nothing") << "txt,,log"
                                                     << "a.doc" << false << false;
        QTest::newRow("empty list") << ""
                                    << "a.doc" << false << false;
    }
    void isInList()
    {
        QFETCH(QString, list);
        QFETCH(QString, value);
        QFETCH(bool, exact);
        QFETCH(bool, expected);
        QCOMPARE(zettors::isInList(list, value, exact), expected);
    }

    void virtualFileSystemsAreNotFixed()
    {
        // Goes through the real mount table: these are never disks.
        QVERIFY(!isFixedDisk(QStringLiteral("/proc/self")));
        QVERIFY(!isFixedDisk(QStringLiteral("/sys/kernel")));
        QVERIFY(!isFixedDisk(QString()));
    }

private:
    // Made in init() and released in cleanup(), so it is valid only while a test runs.
    std::unique_ptr<test::TestEnvironment> m_env;
};

// No widgets are used, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
