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
        app().settingsFile.clear();
        m_env.reset();
    }

    void defaults_data()
    {
        QTest::addColumn<Setting>("setting");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultValue");
        QTest::newRow("Shortcut") << Setting::Shortcut << "Shortcut"
                                  << "";
        QTest::newRow("uiChinese") << Setting::uiChinese << "uiChinese"
                                   << "";
        QTest::newRow("dbConn") << Setting::dbConn << "dbConn"
                                << "";
        QTest::newRow("dbParent") << Setting::dbParent << "dbParent"
                                  << "";
        QTest::newRow("dbTable") << Setting::dbTable << "dbTable"
                                 << "";
        QTest::newRow("obTitle") << Setting::obTitle << "obTitle"
                                 << "";
        QTest::newRow("fontName") << Setting::fontName << "fontName"
                                  << "";
        QTest::newRow("fontSize") << Setting::fontSize << "fontSize"
                                  << "3";
        QTest::newRow("foreColor") << Setting::foreColor << "foreColor"
                                   << "0";
        QTest::newRow("backColor") << Setting::backColor << "backColor"
                                   << "12046022";
        QTest::newRow("codePage") << Setting::codePage << "codePage"
                                  << "";
        QTest::newRow("editor") << Setting::editor << "editor"
                                << "";
        QTest::newRow("searchIndex") << Setting::searchIndex << "searchIndex"
                                     << "1";
    }
    void defaults()
    {
        QFETCH(Setting, setting);
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        QCOMPARE(settingKey(setting), key);
        QCOMPARE(readSetting(setting), defaultValue); // no settings file yet
    }

    void writesUnderOptions()
    {
        writeSetting(Setting::backColor, "255");
        QFile file(app().settingsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[Options]\nbackColor=255\n"));
        QCOMPARE(readSetting(Setting::backColor), QString("255"));
        QCOMPARE(readSetting(Setting::fontName, "Tahoma"), QString("Tahoma"));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("one") << "1" << qint64(1);
        QTest::newRow("one point two") << "1.2" << qint64(1);
        QTest::newRow("rounds up") << "0.6" << qint64(1);
        QTest::newRow("half to even, down") << "2.5" << qint64(2);
        QTest::newRow("half to even, up") << "1.5" << qint64(2);
        QTest::newRow("no number") << "yes" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("number then text") << "12abc" << qint64(12);
        QTest::newRow("leading blanks") << "  7" << qint64(7);
        QTest::newRow("negative") << "-3" << qint64(-3);
        QTest::newRow("exponent") << "1e2" << qint64(100);
        QTest::newRow("lone e is text") << "3e" << qint64(3);
        QTest::newRow("leading point") << ".9" << qint64(1);
        QTest::newRow("sign alone") << "-" << qint64(0);
        QTest::newRow("huge") << "1e300" << std::numeric_limits<qint64>::max();
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(roundedNumber(text), expected);
    }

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
