/*
 * Checks how the interface language is settled, from the smallest step to the whole. A locale name
 * is turned into a code, a LANG value is picked out of a locale file's text, and settleLanguage
 * combines locale files, the process's LANG, the user's locale and the uiChinese setting into two
 * flags. The last tests go through installLanguage and applyLanguage, the latter working on the
 * shared app() state. Sources are passed in as a LanguageSources value, so most cases don't depend
 * on the machine's own locale.
 */
#include "startup/language.h"

#include "startup/appstate.h"
#include "startup/settings.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTest>

using namespace zettors;

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around each test function and each data row, so a locale file
    // written for one row is not carried into the next through the same environment object.
    void init() { m_env = std::make_unique<test::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void codes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        // The rows for mainland China differ in charset suffix, separator, letter case and
        // modifier, and all must give "0804".
        QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8"
                                     << "0804";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "0804";
        QTest::newRow("zh_CN.GB18030") << "zh_CN.GB18030"
                                       << "0804";
        QTest::newRow("zh-cn") << "zh-cn"
                               << "0804";
        QTest::newRow("modifier") << "zh_CN@pinyin"
                                  << "0804";
        // Other Chinese regions are not folded into "0804"; like any other locale they keep
        // language and region and lose only the charset, so "zh_TW.UTF-8" gives "zh_TW".
        QTest::newRow("Taiwan") << "zh_TW.UTF-8"
                                << "zh_TW";
        QTest::newRow("Singapore") << "zh_SG.UTF-8"
                                   << "zh_SG";
        QTest::newRow("English") << "en_US.UTF-8"
                                 << "en_US";
        QTest::newRow("C") << "C.UTF-8"
                           << "C";
        QTest::newRow("unset") << ""
                               << "";
    }
    void codes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(languageCode(locale), code);
    }

    void localeFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lang");
        QTest::newRow("plain") << "LANG=zh_CN.UTF-8\n"
                               << "zh_CN.UTF-8";
        QTest::newRow("quoted") << "LANG=\"zh_CN.UTF-8\"\n"
                                << "zh_CN.UTF-8";
        QTest::newRow("exported") << "export LANG='en_GB.UTF-8'\n"
                                  << "en_GB.UTF-8";
        // The key must be exactly LANG: the LANGUAGE line before it starts with the same letters
        // but must not be taken.
        QTest::newRow("among others") << "# set by the installer\nLANGUAGE=en\nLC_TIME=C\n"
                                         "LANG=zh_CN.UTF-8\n"
                                      << "zh_CN.UTF-8";
        QTest::newRow("commented out") << "#LANG=zh_CN.UTF-8\n"
                                       << "";
        QTest::newRow("the last one wins") << "LANG=en_US\nLANG=zh_CN\n"
                                           << "zh_CN";
        // LC_ALL does not stand in for LANG here, and a text without a LANG line gives an empty
        // string.
        QTest::newRow("none") << "LC_ALL=zh_CN\n"
                              << "";
    }
    void localeFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, lang);
        QCOMPARE(langFromLocaleFile(text), lang);
    }

    // The two flags have different origins. The chinese flag follows the locale file, then the
    // process's LANG, and can be switched on by the setting; systemChinese follows the user's
    // locale alone.
    void flags_data()
    {
        QTest::addColumn<QString>("systemFile"); // content of the first locale file
        QTest::addColumn<QString>("processLang");
        QTest::addColumn<QString>("userLocale");
        QTest::addColumn<QString>("uiChinese");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<bool>("systemChinese");
        // The file's LANG outranks the process's: en_US from the file wins over zh_CN from the
        // process, so chinese stays false.
        QTest::newRow("English system") << "LANG=en_US.UTF-8\n"
                                        << "zh_CN.UTF-8"
                                        << "en_US"
                                        << "" << false << false;
        QTest::newRow("Chinese system") << "LANG=zh_CN.UTF-8\n"
                                        << "en_US.UTF-8"
                                        << "zh_CN"
                                        << "" << true << true;
        QTest::newRow("setting forces Chinese") << "LANG=en_US.UTF-8\n"
                                                << ""
                                                << "en_US"
                                                << "1" << true << false;
        // The setting can only add Chinese. "0" leaves the result of the locale file as it is.
        QTest::newRow("setting cannot force English") << "LANG=zh_CN.UTF-8\n"
                                                      << ""
                                                      << "zh_CN"
                                                      << "0" << true << true;
        // The setting is compared as text, not as a number, so "1.0" does not count as "1".
        QTest::newRow("only exactly 1 counts") << "LANG=en_US.UTF-8\n"
                                               << ""
                                               << "en_US"
                                               << "1.0" << false << false;
        // The user's locale sets systemChinese but does not reach chinese, which still follows the
        // file's en_US.
        QTest::newRow("Chinese user on an English system") << "LANG=en_US.UTF-8\n"
                                                           << ""
                                                           << "zh_CN"
                                                           << "" << false << true;
        QTest::newRow("Taiwan is not China") << "LANG=zh_TW.UTF-8\n"
                                             << ""
                                             << "zh_TW"
                                             << "" << false << false;
        // With no locale file to read, the process's LANG decides chinese, while the en_US user
        // locale keeps systemChinese false.
        QTest::newRow("no system file: the process's LANG") << ""
                                                            << "zh_CN.UTF-8"
                                                            << "en_US"
                                                            << "" << true << false;
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << "C"
                                       << "" << false << false;
    }
    void flags()
    {
        QFETCH(QString, systemFile);
        QFETCH(QString, processLang);
        QFETCH(QString, userLocale);
        QFETCH(QString, uiChinese);
        QFETCH(bool, chinese);
        QFETCH(bool, systemChinese);
        const QString first = m_env->path("default-locale");
        // An empty column means that the file is not created at all, rather than created empty.
        // The QFile is local to this block, so its destructor closes and flushes it before
        // settleLanguage reads the path.
        if (!systemFile.isEmpty()) {
            QFile file(first);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(systemFile.toUtf8());
        }
        LanguageSources sources;
        sources.systemLocaleFiles = {first, m_env->path("locale.conf")}; // the second is absent
        sources.processLang = processLang;
        sources.userLocale = QLocale(userLocale);
        const LanguageFlags result = settleLanguage(sources, uiChinese);
        QCOMPARE(result.chinese, chinese);
        QCOMPARE(result.systemChinese, systemChinese);
    }

    void secondLocaleFileServesWhenFirstIsSilent()
    {
        QFile file(m_env->path("locale.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("LANG=zh_CN.UTF-8\n");
        // Closing flushes the buffered text; without it installLanguage could find the file still
        // empty.
        file.close();
        LanguageSources sources;
        sources.systemLocaleFiles = {m_env->path("missing"), m_env->path("locale.conf")};
        // Set to another language so that the source can be told apart: falling through to the
        // process's LANG would give "en_US" instead of "0804".
        sources.processLang = "en_US.UTF-8";
        QCOMPARE(installLanguage(sources), QString("0804"));
    }

    void applyReadsTheSettingsFile()
    {
        app().settingsFile = m_env->path("zettors.ini");
        setPrefValue(app().settingsFile, "Options", "uiChinese", "1");
        // Cleared first, so that a true value afterwards can only have been set by applyLanguage.
        app().chinese = false;
        applyLanguage();
        QVERIFY(app().chinese);
        // app() outlives this test, so the flag and the settings path, which points into this
        // test's environment, are reset for whatever runs next.
        app().chinese = false;
        app().settingsFile.clear();
    }

private:
    // Created anew by init and released by cleanup, so it is valid only while a test function
    // runs.
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
