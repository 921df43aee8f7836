/*
 * Checks which paths the program uses for its settings, log and hand-over file. A portable copy
 * keeps them beside its executable, while an installed copy spreads them over the data and config
 * folders of the user. Most tests pass an executable path to locateProgramFiles and compare the
 * paths it returns. The last two call setProgramFiles instead and read the outcome from app() and
 * from the disk. QTest runs init before each test function and each data row, so they all start
 * from a new environment.
 */
#include "startup/programfiles.h"

#include "startup/appstate.h"
#include "support/testenvironment.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QTest>

#include <unistd.h>

using namespace zettors;

class TestProgramFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        // The folder holds one file, the marker "portable", which portableCreatesNothing relies on
        // when it lists the folder.
        m_env->portableFolder("portable");
        m_data = m_env->path("home/.local/share");
        m_config = m_env->path("home/.config");
    }
    void cleanup() { m_env.reset(); }

    void portableCopy_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << "portable/zettors"
                                    << "zettors";
        QTest::newRow("with an extension") << "portable/Zettors.bin"
                                           << "Zettors";
        // Only the last extension is cut: "my.notes.exe" gives "my.notes", so the settings file is
        // "my.notes.ini".
        QTest::newRow("with dots") << "portable/my.notes.exe"
                                   << "my.notes";
        // Cutting at the last dot would leave an empty name here and a settings file called just
        // ".ini", so the whole file name is kept.
        QTest::newRow("all extension") << "portable/.zettors"
                                       << ".zettors";
        QTest::newRow("path not clean") << "portable/./sub/../zettors"
                                        << "zettors";
    }
    void portableCopy()
    {
        QFETCH(QString, executable);
        QFETCH(QString, name);
        const QString folder = m_env->path("portable");
        const ProgramFiles files = locateProgramFiles(m_env->path(executable));
        QVERIFY(files.portable);
        QCOMPARE(files.programName, name);
        // For the unclean path this expects "portable/zettors", so the "." and "sub/.." parts must
        // be gone from the result.
        QCOMPARE(files.programFile, folder + '/' + QFileInfo(executable).fileName());
        QCOMPARE(files.programFolder, folder);
        QCOMPARE(files.settingsFile, folder + '/' + name + ".ini");
        QCOMPARE(files.logFile, folder + '/' + name + ".log");
        // Unlike the settings and log files, this name does not follow the executable's name.
        QCOMPARE(files.handOverFile, folder + "/snippet.tmp");
    }

    void installedCopy_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("system program folder") << "/usr/bin/zettors";
        QTest::newRow("local program folder") << "/usr/local/bin/zettors";
        QTest::newRow("folder that does not exist") << "gone/zettors"; // inside the test folder
    }
    void installedCopy()
    {
        QFETCH(QString, executable);
        // Only the "gone/zettors" row is relative. It is placed in the test folder, where the test
        // creates no such folder.
        if (QDir::isRelativePath(executable))
            executable = m_env->path(executable);
        const ProgramFiles files = locateProgramFiles(executable);
        QVERIFY(!files.portable);
        QCOMPARE(files.programFile, executable);
        QCOMPARE(files.programFolder, m_data + "/zettors");
        QCOMPARE(files.settingsFile, m_config + "/zettors/zettors.ini");
        QCOMPARE(files.logFile, m_data + "/zettors/zettors.log");
        QCOMPARE(files.handOverFile, m_data + "/zettors/snippet.tmp");
    }

    void portableMarks_data()
    {
        // The files beside the executable "tool/zettors", and whether the copy
        // runs portable.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("portable");
        QTest::newRow("nothing: a build folder") << QStringList() << false;
        // The settings file counts only if it bears the executable's name: "zettors.ini" marks
        // "tool/zettors", "other.ini" does not.
        QTest::newRow("its settings file") << QStringList{"zettors.ini"} << true;
        QTest::newRow("the portable marker") << QStringList{"portable"} << true;
        QTest::newRow("another program's settings") << QStringList{"other.ini"} << false;
        QTest::newRow("a notebook alone") << QStringList{"Zettors.mdb"} << false;
        // The trailing slash tells the test to make a folder instead of a file. A folder of that
        // name is no marker.
        QTest::newRow("a folder named portable") << QStringList{"portable/"} << false;
    }
    void portableMarks()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, portable);
        const QString folder = m_env->path("tool");
        // Made even when the row lists no files, so that row tests a folder without marks and not
        // a missing folder.
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : files) {
            if (name.endsWith('/')) {
                QVERIFY(QDir().mkpath(folder + '/' + name));
            } else {
                // Opening for writing creates an empty file, so the mark works by its presence and
                // needs no content.
                QFile file(folder + '/' + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        const ProgramFiles located = locateProgramFiles(folder + "/zettors");
        QCOMPARE(located.portable, portable);
        QCOMPARE(located.programFolder, portable ? folder : m_data + "/zettors");
    }

    void readOnlyFolderIsInstalled()
    {
        if (::geteuid() == 0) {
            // Permissions do not stop root: the same check runs as nobody.
            QString output;
            QVERIFY2(test::passesAsUnprivilegedUser("readOnlyFolderIsInstalled", output),
                     qPrintable(output));
            return;
        }
        // Marked portable, but nothing could be stored there.
        const QString folder = m_env->portableFolder("readonly");
        // The execute right stays, because without it the marker inside could not be looked up and
        // the test would prove less.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool writable = ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
        const ProgramFiles files = locateProgramFiles(folder + "/zettors");
        // Restored before the checks below, since a failing check returns at once and would leave
        // a folder whose contents cannot be deleted.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        // Tells a user whom the permissions do not bind apart from a wrong answer of
        // locateProgramFiles.
        QVERIFY2(!writable, "this user may write into read-only folders");
        QVERIFY(!files.portable);
        QCOMPARE(files.programFolder, m_data + "/zettors");
    }

    void xdgFallbacks()
    {
        // Unset or relative values give the folders under HOME.
        qunsetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", "relative/config");
        const ProgramFiles files = locateProgramFiles("/usr/bin/zettors");
        QCOMPARE(files.programFolder, QDir::homePath() + "/.local/share/zettors");
        QCOMPARE(files.settingsFile, QDir::homePath() + "/.config/zettors/zettors.ini");
    }

    void installedFoldersAreCreated()
    {
        // Proves that the folders found below were made by setProgramFiles.
        QVERIFY(!QFileInfo::exists(m_data + "/zettors"));
        setProgramFiles("/usr/bin/zettors");
        QVERIFY(!app().portable);
        QCOMPARE(app().programFolder, m_data + "/zettors");
        QCOMPARE(app().settingsFile, m_config + "/zettors/zettors.ini");
        QVERIFY(QFileInfo(m_data + "/zettors").isDir());
        QVERIFY(QFileInfo(m_config + "/zettors").isDir());
    }

    void portableCreatesNothing()
    {
        setProgramFiles(m_env->path("portable/zettors"));
        QVERIFY(app().portable);
        QCOMPARE(app().handOverFile, m_env->path("portable/snippet.tmp"));
        // Nothing but the marker the test put there.
        QCOMPARE(QDir(m_env->path("portable")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"portable"});
        QVERIFY(!QFileInfo::exists(m_data + "/zettors"));
        QVERIFY(!QFileInfo::exists(m_config + "/zettors"));
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    // The data and config folders expected for an installed copy, set again by init from the
    // current environment.
    QString m_data;
    QString m_config;
};

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
