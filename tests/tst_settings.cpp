/*
 * Checks how getPrefValue() and setPrefValue() read and change an ini file, comparing the bytes on
 * disk as well as the values returned. init() supplies a new folder and a path for the file but
 * does not create it: a test writes the starting content with writeTestFile() or lets the first
 * setPrefValue() create it. The tests take no result from setPrefValue(), so a refused write shows
 * only in unchanged bytes or a missing file. The code page set with setAnsiCodePage() outlives a
 * test, so cleanup() resets it.
 */
#include "startup/settings.h"

#include "startup/textcodec.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace zettors;
using namespace zettors::test;

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, and init() and cleanup() run around each row, so rows cannot see one another's
// files.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_ini = m_env->path("zettors.ini");
    }
    void cleanup()
    {
        // Runs after a failed test too, so neither the folder nor a code page chosen by one test
        // reaches the next.
        m_env.reset();
        setAnsiCodePage(QString());
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The shared sample uses CRLF line ends, so a reader that kept the CR would return "5\r"
        // instead of "5".
        const QByteArray basic = "[Options]\r\nfontSize=5\r\ndbTable=Notes\r\n";
        QTest::newRow("present") << basic << "Options"
                                 << "fontSize"
                                 << "5";
        QTest::newRow("key in other case") << basic << "Options"
                                           << "FONTSIZE"
                                           << "5";
        QTest::newRow("section in other case") << basic << "oPTIONS"
                                               << "dbTable"
                                               << "Notes";
        QTest::newRow("absent key") << basic << "Options"
                                    << "obTitle"
                                    << "default";
        QTest::newRow("absent section") << basic << "Other"
                                        << "fontSize"
                                        << "default";
        QTest::newRow("empty file") << QByteArray() << "Options"
                                    << "fontSize"
                                    << "default";
        // A key with nothing after the equals sign counts as present: the result is the empty
        // text, not the default.
        QTest::newRow("empty value is a value") << QByteArray("[Options]\nobTitle=\n") << "Options"
                                                << "obTitle"
                                                << "";
        // Blanks are dropped inside the section brackets and around key and value, but the one
        // inside "My Notes" stays.
        QTest::newRow("blanks around key and value")
            << QByteArray("[ Options ]\n  dbTable  =  My Notes  \n") << "Options"
            << "dbTable"
            << "My Notes";
        // Quotes are the way to keep blanks at the ends of a value; the quotes themselves are not
        // returned.
        QTest::newRow("quoted value")
            << QByteArray("[Options]\ndbParent=\" /a b/ \"\n") << "Options"
            << "dbParent"
            << " /a b/ ";
        // Only the first equals sign separates key from value, which connection strings depend on.
        QTest::newRow("equals sign inside the value")
            << QByteArray("[Options]\ndbConn=Provider=X;Data Source=/a.mdb\n") << "Options"
            << "dbConn"
            << "Provider=X;Data Source=/a.mdb";
        // The search must stay inside the named section: fontSize=9 belongs to [Other], so
        // [Options] has no such key.
        QTest::newRow("key of another section")
            << QByteArray("[Other]\nfontSize=9\n[Options]\ndbTable=T\n") << "Options"
            << "fontSize"
            << "default";
        QTest::newRow("first of two equal keys")
            << QByteArray("[Options]\nfontSize=1\nfontSize=2\n") << "Options"
            << "fontSize"
            << "1";
        QTest::newRow("commented out")
            << QByteArray("[Options]\n;fontSize=1\n# fontSize=2\n") << "Options"
            << "fontSize"
            << "default";
        // The length is given because QByteArray would otherwise stop at the NUL: 10 bytes for the
        // section line, 8 for "dbTable=", then 2 + 1 + 2 and the line break make 24.
        QTest::newRow("value ends at NUL")
            << QByteArray("[Options]\ndbTable=ab\0cd\n", 24) << "Options"
            << "dbTable"
            << "ab";
        QTest::newRow("last line without line break")
            << QByteArray("[Options]\nfontSize=7") << "Options"
            << "fontSize"
            << "7";
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeTestFile(m_ini, content);
        // The fallback is the word "default", so a row expecting that word says the key was not
        // found.
        QCOMPARE(getPrefValue(m_ini, section, key, "default"), expected);
    }

    void missingFileGivesDefault()
    {
        QCOMPARE(getPrefValue(m_env->path("none.ini"), "Options", "fontSize", "3"), QString("3"));
        QCOMPARE(getPrefValue(QString(), "Options", "fontSize", "3"), QString("3"));
    }

    // The limit of 255 characters belongs to reading. The file keeps the full 300, while both a
    // stored value and a fallback handed in by the caller come back cut.
    void valuesAreCutTo255()
    {
        const QString longValue = QString(300, u'x');
        setPrefValue(m_ini, "Options", "dbParent", longValue);
        QVERIFY(fileBytes(m_ini).contains(longValue.toLatin1())); // stored whole
        const QString read = getPrefValue(m_ini, "Options", "dbParent", QString());
        QCOMPARE(read, QString(255, u'x'));
        QCOMPARE(getPrefValue(m_ini, "Options", "absent", longValue).size(), 255);
    }

    void firstWriteCreatesTheFile()
    {
        QVERIFY(!QFile::exists(m_ini));
        setPrefValue(m_ini, "Options", "Shortcut", "1");
        // A file created from nothing gets plain LF line ends and no encoding mark.
        QCOMPARE(fileBytes(m_ini), QByteArray("[Options]\nShortcut=1\n"));
        QCOMPARE(getPrefValue(m_ini, "Options", "Shortcut", QString()), QString("1"));
        // No temporary copy stays behind.
        QCOMPARE(QDir(m_env->root()).entryList({"zettors.ini*"}, QDir::Files),
                 QStringList{"zettors.ini"});
    }

    // A write may change only the line it is about. Section and key are matched without regard to
    // case and keep the spelling in the file, so "fontsize" updates "FontSize=3" in place. A new
    // key goes after the last entry of its section, before the blank line, and a new section goes
    // to the end.
    void writeKeepsEverythingElse()
    {
        const QByteArray before = "; written by hand\r\n"
                                  "[Window]\r\n"
                                  "left=10\r\n"
                                  "\r\n"
                                  "[options]\r\n"
                                  "; the font\r\n"
                                  "FontSize=3\r\n"
                                  "backColor=12046022\r\n"
                                  "\r\n"
                                  "[Later]\r\n"
                                  "x=1";
        // The content ends in "x=1" without a line break. Appending [Extra] must first supply one,
        // or the header would become part of that value. The added lines use CRLF like the rest of
        // the file.
        writeTestFile(m_ini, before);
        setPrefValue(m_ini, "Options", "fontsize", "5");
        setPrefValue(m_ini, "Options", "dbTable", "Notes");
        setPrefValue(m_ini, "Extra", "k", "v");
        QCOMPARE(fileBytes(m_ini), QByteArray("; written by hand\r\n"
                                              "[Window]\r\n"
                                              "left=10\r\n"
                                              "\r\n"
                                              "[options]\r\n"
                                              "; the font\r\n"
                                              "FontSize=5\r\n"
                                              "backColor=12046022\r\n"
                                              "dbTable=Notes\r\n"
                                              "\r\n"
                                              "[Later]\r\n"
                                              "x=1\r\n"
                                              "[Extra]\r\n"
                                              "k=v\r\n"));
    }

    void valueWithLineBreakIsNotWritten()
    {
        // Such a value would smuggle its second line in as a key of its own.
        setPrefValue(m_ini, "Options", "dbParent", "/a");
        // The value is refused as a whole: the part before the line break, "/b", is not stored
        // either, and "/a" remains.
        setPrefValue(m_ini, "Options", "dbParent", "/b\nuiChinese=1");
        QCOMPARE(getPrefValue(m_ini, "Options", "dbParent", QString()), QString("/a"));
        QCOMPARE(getPrefValue(m_ini, "Options", "uiChinese", "absent"), QString("absent"));
    }

    // Reading ends a value at a NUL, and writing does the same, so the characters after it never
    // reach the file.
    void valueIsCutAtNulWhenWritten()
    {
        setPrefValue(m_ini, "Options", "dbTable", QString("ab") + QChar(0) + "cd");
        QCOMPARE(fileBytes(m_ini), QByteArray("[Options]\ndbTable=ab\n"));
    }

    // The folder is not created on the way. The setting is simply not kept, and a later read gives
    // the caller's fallback.
    void writeIntoMissingFolderIsSilent()
    {
        const QString ini = m_env->path("no such folder/zettors.ini");
        setPrefValue(ini, "Options", "fontSize", "3");
        QVERIFY(!QFile::exists(ini));
        QVERIFY(!QFileInfo::exists(m_env->path("no such folder")));
        QCOMPARE(getPrefValue(ini, "Options", "fontSize", "d"), QString("d"));
    }

    void writeIntoReadOnlyFolderIsSilent()
    {
        if (::geteuid() == 0) {
            // Permissions do not stop root: the same check runs as nobody.
            QString output;
            QVERIFY2(test::passesAsUnprivilegedUser("writeIntoReadOnlyFolderIsSilent", output),
                     qPrintable(output));
            return;
        }
        const QString folder = m_env->path("locked");
        QVERIFY(QDir().mkpath(folder));
        const QString ini = folder + "/zettors.ini";
        writeTestFile(ini, "[Options]\nfontSize=3\n");
        // Only the folder loses its write permission, which stops files being created or replaced
        // in it. The execute bit stays, since without it the file inside could not be reached.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Asks the system instead of relying on the mode just set, because some users and file
        // systems do not enforce it.
        const bool writable = ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
        // The permission has to come back before the check below: a failing QVERIFY2 leaves the
        // function at once, and files in a locked folder cannot be deleted.
        if (writable)
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        QVERIFY2(!writable, "this user may write into read-only folders");
        setPrefValue(ini, "Options", "fontSize", "5");
        // Unlocked before the comparisons for the same reason: a failing one returns immediately.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        QCOMPARE(fileBytes(ini), QByteArray("[Options]\nfontSize=3\n"));
        // An attempt that failed halfway must not leave a second file next to the settings.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"zettors.ini"});
    }

    // A file that exists but cannot be read must not be taken for an empty one. Otherwise writing
    // fontSize would replace the file with that single key and lose dbConn.
    void unreadableFileIsNeverRewritten()
    {
        if (::geteuid() == 0) {
            // Permissions do not stop root: the same check runs as nobody.
            QString output;
            QVERIFY2(test::passesAsUnprivilegedUser("unreadableFileIsNeverRewritten", output),
                     qPrintable(output));
            return;
        }
        writeTestFile(m_ini, "[Options]\ndbConn=keep me\n");
        // Write permission is left on purpose, so the file's mode alone would not prevent an
        // overwrite.
        QFile::setPermissions(m_ini, QFileDevice::WriteOwner);
        QFile probe(m_ini);
        const bool readable = probe.open(QIODevice::ReadOnly);
        if (readable)
            QFile::setPermissions(m_ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY2(!readable, "this user may read unreadable files");
        QCOMPARE(getPrefValue(m_ini, "Options", "dbConn", "d"), QString("d"));
        setPrefValue(m_ini, "Options", "fontSize", "5");
        // Reading is allowed again because fileBytes() has to open the file.
        QFile::setPermissions(m_ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(fileBytes(m_ini), QByteArray("[Options]\ndbConn=keep me\n"));
    }

    // Saving through a symbolic link must change the file it points to. Replacing the path itself
    // would turn the link into a separate file and leave real.ini without the new setting.
    void fileKeepsItsModeAndLink()
    {
        const QString real = m_env->path("real.ini");
        writeTestFile(real, "[Options]\n");
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        // Group access differs from the owner-only mode a new file gets, so a save that built a
        // new file without copying the mode would be noticed.
        QVERIFY(QFile::setPermissions(real, mode));
        QVERIFY(QFile::link(real, m_ini));
        setPrefValue(m_ini, "Options", "fontSize", "4");
        QVERIFY(QFileInfo(m_ini).isSymLink());
        QCOMPARE(fileBytes(real), QByteArray("[Options]\nfontSize=4\n"));
        // permissions() adds the bits of the current user; only the file's mode counts.
        const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(real) & ~userBits, mode);
    }

    // The UTF-8 mark at the start decides the encoding. It must survive the write, and the new
    // value has to be UTF-8 as well, or the file would hold two encodings.
    void markedFileKeepsItsEncoding()
    {
        writeTestFile(m_ini, "\xEF\xBB\xBF[Options]\nfontName=\xE5\xAE\x8B\xE4\xBD\x93\n");
        QCOMPARE(getPrefValue(m_ini, "Options", "fontName", QString()), QString::fromUtf8("宋体"));
        setPrefValue(m_ini, "Options", "dbTable", QString::fromUtf8("笔记"));
        QCOMPARE(fileBytes(m_ini),
                 QByteArray("\xEF\xBB\xBF[Options]\nfontName=\xE5\xAE\x8B\xE4\xBD\x93\n"
                            "dbTable=\xE7\xAC\x94\xE8\xAE\xB0\n"));
    }

    void utf16FileStartingWithNulStaysReadable()
    {
        // FF FE 00 reads as UTF-16 holding one NUL. Written back with that NUL
        // first, the file would start FF FE 00 00, the UTF-32 mark, and no
        // setting in it could be read again.
        writeTestFile(m_ini, QByteArray("\xFF\xFE\x00", 3));
        setPrefValue(m_ini, "Options", "lang", "1");
        QCOMPARE(getPrefValue(m_ini, "Options", "lang", "default"), QString("1"));
        // The second write has to read what the first one produced, so this also fails if the
        // first result was damaged.
        setPrefValue(m_ini, "Options", "fontSize", "9");
        QCOMPARE(getPrefValue(m_ini, "Options", "lang", "default"), QString("1"));
        QCOMPARE(getPrefValue(m_ini, "Options", "fontSize", "default"), QString("9"));
    }

    void fileThatDoesNotDecodeCleanlyIsNeverRewritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray random;
        // Gives the same bytes on every run. As 167 is odd, 256 steps visit every byte value once,
        // so 600 steps cover them all at least twice, starting with 91, 2, 169.
        for (int k = 0; k < 600; ++k)
            random.append(char((k * 167 + 91) % 256));
        QTest::newRow("random bytes") << random;
        // GBK bytes while the code page is UTF-8.
        QTest::newRow("another code page")
            << QByteArray("[Options]\ndbTable=\xD6\xD0\xCE\xC4\xB1\xED\n");
        // Eleven characters of two bytes make 22. NUL is valid in UTF-8, so these bytes decode
        // without an error there; the NULs themselves must keep the file from being rewritten.
        QTest::newRow("UTF-16 without its mark")
            << QByteArray("[\0O\0p\0t\0]\0\n\0d\0b\0=\0x\0\n\0", 22);
        QTest::newRow("UTF-8 mark before bytes that are not UTF-8")
            << QByteArray("\xEF\xBB\xBF[Options]\nfontName=\xFF\xFE\n");
        // After the two mark bytes come four full units and a single byte, 11 in all, so the last
        // character is incomplete.
        QTest::newRow("UTF-16 mark and an odd last byte")
            << QByteArray("\xFF\xFE[\0O\0]\0\n\0x", 11);
    }
    void fileThatDoesNotDecodeCleanlyIsNeverRewritten()
    {
        QFETCH(QByteArray, content);
        // Set explicitly because files without a mark are judged by the code page; the GBK row is
        // only wrong under UTF-8.
        setAnsiCodePage("UTF-8");
        writeTestFile(m_ini, content);
        setPrefValue(m_ini, "Options", "fontSize", "5");
        // Byte for byte the same: losing the new setting is accepted, losing content that could
        // not be decoded is not.
        QCOMPARE(fileBytes(m_ini), content);
        QCOMPARE(QDir(m_env->root()).entryList(QDir::Files), QStringList{"zettors.ini"});
    }

    void newFileIsTheOwnersOnly()
    {
        setPrefValue(m_ini, "Options", "fontSize", "5");
        // Confirms that the write took place before the mode is looked at. Settings such as dbConn
        // may be private, so group and others get no access.
        QCOMPARE(getPrefValue(m_ini, "Options", "fontSize", "d"), QString("5"));
        const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(m_ini) & ~userBits,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void gbkRoundTrip()
    {
        setAnsiCodePage("GBK");
        // Has to follow setAnsiCodePage(), since it reports on the code page just chosen. GBK
        // support depends on the system, so its absence skips the test.
        if (!ansiCodePageProblem().isEmpty())
            QSKIP("this system's iconv has no GBK");
        const QString name = QString::fromUtf8("中文表");
        setPrefValue(m_ini, "Options", "dbTable", name);
        // Three characters give six bytes, two each, and no mark. The same six bytes are refused
        // in the "another code page" row, where the code page is UTF-8.
        QCOMPARE(fileBytes(m_ini), QByteArray("[Options]\ndbTable=\xD6\xD0\xCE\xC4\xB1\xED\n"));
        QCOMPARE(getPrefValue(m_ini, "Options", "dbTable", QString()), name);
    }

private:
    // Owns the folder that m_ini points into; the path is of no use once this is reset.
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_ini;
};

// Starts without a GUI application, so no display is needed. The .moc file is included because the
// Q_OBJECT class lives in a source file, not a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
