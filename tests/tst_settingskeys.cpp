/*
 * Checks the layer that maps a Setting to its key, its built-in default and its meaning as a
 * number or as a yes/no choice. readSetting() and writeSetting() take no path: they work on the
 * file named in app().settingsFile, so init() must point it into a new folder before a test
 * touches a setting. That file does not exist at first, which lets tests see the defaults and
 * compare the complete file after one write. roundedNumber() is tested by itself, as it needs no
 * file.
 */
#include "startup/settingskeys.h"

#include "startup/appstate.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTest>

using namespace zettors;

class TestSettingsKeys : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        app().settingsFile = m_env->path("zettors.ini");
    }
    void cleanup()
    {
        // app() lives as long as the program, so the path is cleared before the folder it names
        // goes away.
        app().settingsFile.clear();
        m_env.reset();
    }

    // Each setting is stored under its key in the [Options] section of the
    // file, as the settings files people already have name them.
    void keysInTheFile_data()
    {
        QTest::addColumn<Setting>("setting");
        QTest::addColumn<QString>("key");
        // The keys are spelled out, not derived from the enumerators, so a changed key fails here.
        // With another key, a value already stored under the old one would no longer be found and
        // the default would return.
        QTest::newRow("Shortcut") << Setting::Shortcut << "Shortcut";
        QTest::newRow("uiChinese") << Setting::uiChinese << "uiChinese";
        QTest::newRow("dbConn") << Setting::dbConn << "dbConn";
        QTest::newRow("dbParent") << Setting::dbParent << "dbParent";
        QTest::newRow("dbTable") << Setting::dbTable << "dbTable";
        QTest::newRow("obTitle") << Setting::obTitle << "obTitle";
        QTest::newRow("fontName") << Setting::fontName << "fontName";
        QTest::newRow("fontSize") << Setting::fontSize << "fontSize";
        QTest::newRow("foreColor") << Setting::foreColor << "foreColor";
        QTest::newRow("backColor") << Setting::backColor << "backColor";
        QTest::newRow("codePage") << Setting::codePage << "codePage";
        QTest::newRow("editor") << Setting::editor << "editor";
        QTest::newRow("searchIndex") << Setting::searchIndex << "searchIndex";
        QTest::newRow("tidyText") << Setting::tidyText << "tidyText";
        QTest::newRow("serverConns") << Setting::serverConns << "serverConns";
    }
    void keysInTheFile()
    {
        QFETCH(Setting, setting);
        QFETCH(QString, key);
        writeSetting(setting, QStringLiteral("7"));
        QFile file(app().settingsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is compared: one write into a missing file gives the section line and
        // this key, with no defaults for other settings added.
        QCOMPARE(QString::fromUtf8(file.readAll()), "[Options]\n" + key + "=7\n");
        QCOMPARE(readSetting(setting), QStringLiteral("7"));
    }

    // What a first start, without a settings file, works with.
    void firstStart()
    {
        QVERIFY(!QFile::exists(app().settingsFile));
        // The three colour and size defaults are numbers. A colour has red in the lowest byte,
        // then green, then blue, so the background below is 198 + 52736 + 11993088 = 12046022.
        QCOMPARE(readSettingNumber(Setting::fontSize), 3);  // the size list's "8"
        QCOMPARE(readSettingNumber(Setting::foreColor), 0); // black
        // Grey-green: red 198, green 206, blue 183.
        QCOMPARE(readSettingNumber(Setting::backColor), 198 + 256 * 206 + 65536 * 183);
        QVERIFY(!readSettingIsOne(Setting::obTitle)); // newest first, not by title
        QVERIFY(!readSettingIsOne(Setting::uiChinese));
        QVERIFY(readSettingIsOne(Setting::searchIndex));
        QVERIFY(readSettingIsOne(Setting::tidyText));
        // Worked out at start-up (the database, the font) or not used until set.
        for (Setting unset :
             {Setting::Shortcut, Setting::dbConn, Setting::dbParent, Setting::dbTable,
              Setting::fontName, Setting::codePage, Setting::editor, Setting::serverConns})
            QCOMPARE(readSetting(unset), QString());
        QVERIFY(!QFile::exists(app().settingsFile)); // reading writes nothing
    }

    void writesUnderOptions()
    {
        // With red in the lowest byte, 255 is pure red.
        writeSetting(Setting::backColor, "255");
        QFile file(app().settingsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[Options]\nbackColor=255\n"));
        QCOMPARE(readSetting(Setting::backColor), QString("255"));
        // Without a second argument an unset font name reads as empty; with one, the caller's text
        // is returned instead.
        QCOMPARE(readSetting(Setting::fontName, "Tahoma"), QString("Tahoma"));
    }

    // roundedNumber() takes the longest number at the start of the text and rounds it to a whole
    // one; text without a number gives 0.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("one") << "1" << qint64(1);
        QTest::newRow("one point two") << "1.2" << qint64(1);
        QTest::newRow("rounds up") << "0.6" << qint64(1);
        // A half goes to the even neighbour, so 2.5 gives 2 while 1.5 also gives 2. Rounding
        // halves upwards would give 3 for the first.
        QTest::newRow("half to even, down") << "2.5" << qint64(2);
        QTest::newRow("half to even, up") << "1.5" << qint64(2);
        QTest::newRow("no number") << "yes" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("number then text") << "12abc" << qint64(12);
        QTest::newRow("leading blanks") << "  7" << qint64(7);
        QTest::newRow("negative") << "-3" << qint64(-3);
        QTest::newRow("exponent") << "1e2" << qint64(100);
        // An "e" with no digits behind it is not an exponent, so the number ends at 3, whereas
        // "1e2" is 100.
        QTest::newRow("lone e is text") << "3e" << qint64(3);
        QTest::newRow("leading point") << ".9" << qint64(1);
        QTest::newRow("sign alone") << "-" << qint64(0);
        // Too large for 64 bits, so the result is held at the maximum. Converting such a double
        // directly is undefined in C++.
        QTest::newRow("huge") << "1e300" << std::numeric_limits<qint64>::max();
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(roundedNumber(text), expected);
    }

    // Two readings of one value that must not be swapped: readSettingNumber() rounds, so "1.2"
    // counts as 1, while readSettingIsOne() compares text, so "1.2" and even "1.0" are not one.
    void shortcutCountsByItsNumber()
    {
        writeSetting(Setting::Shortcut, "1.2");
        QCOMPARE(readSettingNumber(Setting::Shortcut), qint64(1));
        QVERIFY(!readSettingIsOne(Setting::Shortcut)); // "exactly 1" is a text test
        writeSetting(Setting::uiChinese, "1");
        QVERIFY(readSettingIsOne(Setting::uiChinese));
        writeSetting(Setting::uiChinese, "1.0");
        QVERIFY(!readSettingIsOne(Setting::uiChinese));
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestSettingsKeys)
#include "tst_settingskeys.moc"
