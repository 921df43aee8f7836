/*
 * Checks how command line arguments become an information request, and what the help and version
 * texts contain. The table in requests_data pairs argument lists with the kind of answer, and
 * requests compares the answer with helpText or versionText, whose own content is checked in
 * texts.
 */
#include "startup/programinfo.h"

#include <QTest>

using namespace zettors;

class TestProgramInfo : public QObject
{
    Q_OBJECT

private slots:
    void requests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // "help", "version" or "" for none
        QTest::newRow("no arguments") << QStringList() << "";
        QTest::newRow("--help") << QStringList{"--help"} << "help";
        QTest::newRow("-h") << QStringList{"-h"} << "help";
        QTest::newRow("--version") << QStringList{"--version"} << "version";
        QTest::newRow("-V") << QStringList{"-V"} << "version";
        // An argument that merely ends in "--help" is a path and no request.
        QTest::newRow("a path") << QStringList{"/home/u/--help"} << "";
        // After "/add" the next argument is data, so it is not read as an option.
        QTest::newRow("/add with a link called --help") << QStringList{"/add", "--help"} << "";
        QTest::newRow("import") << QStringList{"--import", "a"} << "";
        QTest::newRow("letter case counts") << QStringList{"--HELP"} << "";
    }
    void requests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const std::optional<QString> text = informationRequest(arguments, "zettors");
        if (expected.isEmpty()) {
            // No request must give an empty optional, which differs from an empty text.
            QVERIFY(!text);
        } else if (expected == "help") {
            QVERIFY(text);
            QCOMPARE(*text, helpText("zettors"));
        } else {
            QVERIFY(text);
            QCOMPARE(*text, versionText("zettors"));
        }
    }

    void texts()
    {
        QCOMPARE(versionText("zettors"), "zettors " + programVersion() + "\n");
        // The anchors demand exactly three numbers: "1.2.3" passes, "1.2" and "1.2.3-rc" fail.
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(programVersion()).hasMatch());
        const QString help = helpText("zettors");
        QVERIFY(help.startsWith("Usage: zettors "));
        for (const char *word : {"/add", "/import", "--help", "--version", "portable",
                                 "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            QVERIFY2(help.contains(QLatin1String(word)), word);
        for (const QString &line : help.split('\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line)); // a terminal's width
    }
};

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
