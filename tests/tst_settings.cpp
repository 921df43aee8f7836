#include "startup/settings.h"

#include "support/testenvironment.h"
#include "transfer/textcodec.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace zettors;

namespace
{

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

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
        m_env.reset();
        setAnsiCodePage(QString());
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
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
        QTest::newRow("empty value is a value") << QByteArray("[Options]\nobTitle=\n") << "Options"
                                                << "obTitle"
                                                << "";
        QTest::newRow("blanks around key and value")
            << QByteArray("[ Options ]\n  dbTable  =  My Notes  \n") << "Options"
            << "dbTable"
            << "My Notes";
        QTest::newRow("quoted value")
            << QByteArray("[Options]\ndbParent=\" /a b/ \"\n") << "Options"
            << "dbParent"
            << " /a b/ ";
        QTest::newRow("equals sign inside the value")
            << QByteArray("[Options]\ndbConn=Provider=X;Data Source=/a.mdb\n") << "Options"
            << "dbConn"
            << "Provider=X;Data Source=/a.mdb";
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
        writeBytes(m_ini, content);
        QCOMPARE(getPrefValue(m_ini, section, key, "default"), expected);
    }

    void missingFileGivesDefault()
    {
        QCOMPARE(getPrefValue(m_env->path("none.ini"), "Options", "fontSize", "3"), QString("3"));
        QCOMPARE(getPrefValue(QString(), "Options", "fontSize", "3"), QString("3"));
    }

    void valuesAreCutTo255()
    {
        const QString longValue = QString(300, u'x');
        setPrefValue(m_ini, "Options", "dbParent", longValue);
        QVERIFY(readBytes(m_ini).contains(longValue.toLatin1())); // stored whole
        const QString read = getPrefValue(m_ini, "Options", "dbParent", QString());
        QCOMPARE(read, QString(255, u'x'));
        QCOMPARE(getPrefValue(m_ini, "Options", "absent", longValue).size(), 255);
    }

    void firstWriteCreatesTheFile()
    {
        QVERIFY(!QFile::exists(m_ini));
        setPrefValue(m_ini, "Options", "Shortcut", "1");
        QCOMPARE(readBytes(m_ini), QByteArray("[Options]\nShortcut=1\n"));
        QCOMPARE(getPrefValue(m_ini, "Options", "Shortcut", QString()), QString("1"));
        // No temporary copy stays behind.
        QCOMPARE(QDir(m_env->root()).entryList({"zettors.ini*"}, QDir::Files),
                 QStringList{"zettors.ini"});
    }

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
        writeBytes(m_ini, before);
        setPrefValue(m_ini, "Options", "fontsize", "5");
        setPrefValue(m_ini, "Options", "dbTable", "Notes");
        setPrefValue(m_ini, "Extra", "k", "v");
        QCOMPARE(readBytes(m_ini), QByteArray("; written by hand\r\n"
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
        setPrefValue(m_ini, "Options", "dbParent", "/b\nuiChinese=1");
        QCOMPARE(getPrefValue(m_ini, "Options", "dbParent", QString()), QString("/a"));
        QCOMPARE(getPrefValue(m_ini, "Options", "uiChinese", "absent"), QString("absent"));
    }

    void valueIsCutAtNulWhenWritten()
    {
        setPrefValue(m_ini, "Options", "dbTable", QString("ab") + QChar(0) + "cd");
        QCOMPARE(readBytes(m_ini), QByteArray("[Options]\ndbTable=ab\n"));
    }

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
        const QString folder = m_env->path("locked");
        QVERIFY(QDir().mkpath(folder));
        const QString ini = folder + "/zettors.ini";
        writeBytes(ini, "[Options]\nfontSize=3\n");
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
            QSKIP("this user may write into read-only folders");
        }
        setPrefValue(ini, "Options", "fontSize", "5");
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        QCOMPARE(readBytes(ini), QByteArray("[Options]\nfontSize=3\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"zettors.ini"});
    }

    void unreadableFileIsNeverRewritten()
    {
        writeBytes(m_ini, "[Options]\ndbConn=keep me\n");
        QFile::setPermissions(m_ini, QFileDevice::WriteOwner);
        QFile probe(m_ini);
        if (probe.open(QIODevice::ReadOnly)) {
            QFile::setPermissions(m_ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QSKIP("this user may read unreadable files");
        }
        QCOMPARE(getPrefValue(m_ini, "Options", "dbConn", "d"), QString("d"));
        setPrefValue(m_ini, "Options", "fontSize", "5");
        QFile::setPermissions(m_ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readBytes(m_ini), QByteArray("[Options]\ndbConn=keep me\n"));
    }

    void fileKeepsItsModeAndLink()
    {
        const QString real = m_env->path("real.ini");
        writeBytes(real, "[Options]\n");
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        QVERIFY(QFile::setPermissions(real, mode));
        QVERIFY(QFile::link(real, m_ini));
        setPrefValue(m_ini, "Options", "fontSize", "4");
        QVERIFY(QFileInfo(m_ini).isSymLink());
        QCOMPARE(readBytes(real), QByteArray("[Options]\nfontSize=4\n"));
        // permissions() adds the bits of the current user; only the file's mode counts.
        const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(real) & ~userBits, mode);
    }

    void markedFileKeepsItsEncoding()
    {
        writeBytes(m_ini, "\xEF\xBB\xBF[Options]\nfontName=\xE5\xAE\x8B\xE4\xBD\x93\n");
        QCOMPARE(getPrefValue(m_ini, "Options", "fontName", QString()), QString::fromUtf8("宋体"));
        setPrefValue(m_ini, "Options", "dbTable", QString::fromUtf8("笔记"));
        QCOMPARE(readBytes(m_ini),
                 QByteArray("\xEF\xBB\xBF[Options]\nfontName=\xE5\xAE\x8B\xE4\xBD\x93\n"
                            "dbTable=\xE7\xAC\x94\xE8\xAE\xB0\n"));
    }

    void utf16FileStartingWithNulStaysReadable()
    {
        // FF FE 00 reads as UTF-16 holding one NUL. Written back with that NUL
        // first, the file would start FF FE 00 00, the UTF-32 mark, and no
        // setting in it could be read again.
        writeBytes(m_ini, QByteArray("\xFF\xFE\x00", 3));
        setPrefValue(m_ini, "Options", "lang", "1");
        QCOMPARE(getPrefValue(m_ini, "Options", "lang", "default"), QString("1"));
        setPrefValue(m_ini, "Options", "fontSize", "9");
        QCOMPARE(getPrefValue(m_ini, "Options", "lang", "default"), QString("1"));
        QCOMPARE(getPrefValue(m_ini, "Options", "fontSize", "default"), QString("9"));
    }

    void gbkRoundTrip()
    {
        setAnsiCodePage("GBK");
        if (!ansiCodePageProblem().isEmpty())
            QSKIP("this system's iconv has no GBK");
        const QString name = QString::fromUtf8("中文表");
        setPrefValue(m_ini, "Options", "dbTable", name);
        QCOMPARE(readBytes(m_ini), QByteArray("[Options]\ndbTable=\xD6\xD0\xCE\xC4\xB1\xED\n"));
        QCOMPARE(getPrefValue(m_ini, "Options", "dbTable", QString()), name);
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_ini;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
