/*
 * Checks how files and addresses are handed to the desktop's opener or to a text editor, and how
 * failures become error numbers and texts. Small shell scripts play both programs: they record
 * their folder and arguments and exit with a chosen code, which shellExec() turns into a
 * ShellError. init() puts the scripts' folder first on PATH, so a script called xdg-open is found
 * before an installed one. PATH, the opener and its wait belong to the whole process and are
 * restored in cleanup().
 */
#include "transfer/shellexec.h"

#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "support/testenvironment.h"
#include "transfer/launcher_real_ui.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zettors;

namespace
{

// A stand-in for the desktop's opener or an editor: records its working
// folder and its arguments (NUL-separated, so any argument survives intact)
// and exits with the given code.
QString writeFakeProgram(const QString &path, const QString &record, int exitCode,
                         const QString &before = QString())
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // The path is placed between single quotes in the script, so it must not contain one itself.
    // Blanks are fine.
    const QByteArray recordFile = QFile::encodeName(record);
    script.write("#!/bin/sh\n");
    // Runs ahead of the recording, so "sleep 2" here delays the record as well as the exit.
    script.write(before.toUtf8() + "\n");
    // Written before the record, so a test that sees the record also finds the folder complete.
    script.write("pwd > '" + recordFile + ".pwd'\n");
    // The quoted "$@" keeps each argument whole, and printf receives \0 to write a NUL after it.
    // The list goes to a temporary name first.
    script.write("for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + recordFile + ".tmp'\n");
    // Renaming makes the record appear in one step. A test polling for it never reads half a list.
    script.write("mv '" + recordFile + ".tmp' '" + recordFile + "'\n");
    script.write("exit " + QByteArray::number(exitCode) + "\n");
    // Closed before use: the buffered text has to reach the disk, and Linux refuses to run a file
    // that is still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList recordedArguments(const QString &record)
{
    QFile file(record);
    // The marker keeps "never ran" apart from "ran without arguments", which gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<not run>")};
    const QByteArray bytes = file.readAll();
    QStringList arguments;
    // "a", NUL, "b", NUL splits into "a", "b" and an empty part, which is removed below. An empty
    // record splits into one empty part, so removing the last is valid there too.
    for (const QByteArray &part : bytes.split('\0'))
        arguments.append(QString::fromUtf8(part));
    arguments.removeLast(); // after the last NUL
    return arguments;
}

QString recordedFolder(const QString &record)
{
    QFile file(record + ".pwd");
    // trimmed() takes off the line break pwd prints. Without a record the result is empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

class TestShellExec : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        // The blank in the folder name makes a launch fail if the program's path is ever split at
        // spaces.
        m_bin = m_env->path("bin with space");
        QVERIFY(QDir().mkpath(m_bin));
        m_record = m_env->path("record");
        // Kept for cleanup() and also appended to the new PATH, because the scripts still need mv
        // and sleep.
        m_oldPath = qgetenv("PATH");
        // The fake opener is found on PATH, like the real one.
        qputenv("PATH", QFile::encodeName(m_bin) + ":" + m_oldPath);
        app().programName = QStringLiteral("zettors");
        app().settingsFile = m_env->path("zettors.ini");
        // An empty name selects the default opener, looked up on PATH.
        setOpenerProgram(QString());
        setOpenerWait(3000);
    }
    void cleanup()
    {
        // Restored after failed tests too, so a later test does not search a folder that was
        // deleted.
        qputenv("PATH", m_oldPath);
        setOpenerProgram(QString());
        setOpenerWait(3000);
        m_env.reset();
    }

    void errorTable_data()
    {
        QTest::addColumn<int>("returnValue");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("description");
        // Values without a number of their own report base plus the value: 31 gives -2147220456 +
        // 31 = -2147220425.
        const qint64 base = -2147220456; // hexadecimal 80040418 as a signed 32-bit number
        QTest::newRow("0") << 0 << qint64(7) << "Out of memory";
        QTest::newRow("8") << 8 << qint64(7) << "Out of memory";
        QTest::newRow("2") << 2 << qint64(53) << "File not found";
        QTest::newRow("3") << 3 << qint64(76) << "Path not found";
        QTest::newRow("5") << 5 << qint64(75) << "Path/file access error";
        QTest::newRow("11") << 11 << base + 11 << "The executable file is invalid or corrupt";
        QTest::newRow("26") << 26 << qint64(75) << "A sharing violation occurred.";
        QTest::newRow("27") << 27 << base + 27
                            << "This file type does not have a valid file association.";
        QTest::newRow("28")
            << 28 << qint64(286)
            << "The file could not be opened due to time out. Please try again in a moment.";
        QTest::newRow("29") << 29 << qint64(285)
                            << "The file could not be opened because the DDE transaction failed. "
                               "Please try again in a moment.";
        QTest::newRow("30") << 30 << qint64(285)
                            << "The file could not be opened because the target application is "
                               "busy. Please try again in a moment.";
        QTest::newRow("31") << 31 << base + 31
                            << "No application is associated with this file type.";
        QTest::newRow("32") << 32 << qint64(48)
                            << "The specified dynamic-link library was not found.";
        const QString generic =
            "An error occurred occurred whilst trying to open or print the selected file.";
        // Three values with no row of their own above, at the low end and between the listed ones:
        // they share one general text but keep distinct numbers.
        QTest::newRow("1") << 1 << base + 1 << generic;
        QTest::newRow("4") << 4 << base + 4 << generic;
        QTest::newRow("25") << 25 << base + 25 << generic;
    }
    void errorTable()
    {
        QFETCH(int, returnValue);
        QFETCH(qint64, number);
        QFETCH(QString, description);
        const ShellError error = shellErrorForReturnValue(returnValue);
        QCOMPARE(error.number, number);
        QCOMPARE(error.description, description);
        // The first part is the program name set in init().
        QCOMPARE(error.source, QString("zettors.GShell"));
    }

    void errorTableInChinese()
    {
        app().chinese = true;
        const ShellError notFound = shellErrorForReturnValue(2);
        const ShellError noApplication = shellErrorForReturnValue(31);
        const ShellError generic = shellErrorForReturnValue(4);
        // Switched back before the first comparison. A failing QCOMPARE returns at once, and
        // cleanup() does not reset the language, so later tests would see Chinese texts.
        app().chinese = false;
        QCOMPARE(notFound.number, qint64(53));
        QCOMPARE(notFound.description, QString::fromUtf8("找不到文件"));
        QCOMPARE(noApplication.description, QString::fromUtf8("没有与此文件类型关联的应用程序。"));
        QCOMPARE(generic.description, QString::fromUtf8("打开或打印所选文件时出错。"));
    }

    // The opener's exit codes are translated into the values of the table above: 2 stays 2 and
    // gives 53, 3 becomes 31, and 1, 4 and unknown codes such as 9 become 4, giving -2147220456 +
    // 4 = -2147220452.
    void openerExitCodes_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("success");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("description");
        const QString generic =
            "An error occurred occurred whilst trying to open or print the selected file.";
        QTest::newRow("success") << 0 << true << qint64(0) << "";
        QTest::newRow("bad arguments") << 1 << false << qint64(-2147220452) << generic;
        QTest::newRow("file not found") << 2 << false << qint64(53) << "File not found";
        QTest::newRow("no application") << 3 << false << qint64(-2147220425)
                                        << "No application is associated with this file type.";
        QTest::newRow("action failed") << 4 << false << qint64(-2147220452) << generic;
        QTest::newRow("unexpected code") << 9 << false << qint64(-2147220452) << generic;
    }
    void openerExitCodes()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, success);
        QFETCH(qint64, number);
        QFETCH(QString, description);
        writeFakeProgram(m_bin + "/xdg-open", m_record, exitCode);
        ShellError error;
        QCOMPARE(shellExec("/tmp/some file.txt", QString(), &error), success);
        QCOMPARE(error.number, number);
        QCOMPARE(error.description, description);
        // Read without polling: shellExec() has waited for the opener to exit, so the record is
        // already there.
        QCOMPARE(recordedArguments(m_record), QStringList{"/tmp/some file.txt"});
    }

    // The target must arrive as exactly one argument with its characters unchanged. Were it passed
    // through a shell or split at blanks, the variables, semicolons, double spaces or line break
    // in these rows would alter it.
    void argumentsTravelIntact_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("spaces") << "/tmp/a  b/c d.txt";
        QTest::newRow("quotes") << "/tmp/it's \"quoted\".txt";
        QTest::newRow("dollar and semicolon") << "/tmp/$HOME;rm -rf x;`id`.txt";
        QTest::newRow("address with ampersand") << "https://example.org/?a=1&b=$(id)";
        QTest::newRow("leading dash") << "-x --help";
        QTest::newRow("Chinese and newline") << QString::fromUtf8("/tmp/笔记\n第二行.txt");
    }
    void argumentsTravelIntact()
    {
        QFETCH(QString, target);
        writeFakeProgram(m_bin + "/xdg-open", m_record, 0);
        QVERIFY(shellExec(target, QString()));
        QCOMPARE(recordedArguments(m_record), QStringList{target});
    }

    void workingFolder()
    {
        writeFakeProgram(m_bin + "/xdg-open", m_record, 0);
        const QString folder = m_env->path("work dir");
        // The folder has to exist before the launch, as a process cannot start in a missing one.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(shellExec("x", folder));
        // The expected path has its links resolved, because pwd may report the real location when
        // the temporary folder is reached through a link.
        QCOMPARE(recordedFolder(m_record), QFileInfo(folder).canonicalFilePath());
    }

    void missingOpener()
    {
        // A full path, so PATH plays no part and the program is certainly missing.
        setOpenerProgram(m_bin + "/not-there");
        ShellError error;
        QVERIFY(!shellExec("/tmp/a.txt", QString(), &error));
        QCOMPARE(error.description, QString("No application is associated with this file type."));
        // runOpener() gives the plain code, from which shellExec() derives the error text checked
        // above.
        QCOMPARE(runOpener("/tmp/a.txt", QString()), int(OpenerNoApplication));

        // A file of that name that is not executable is not an opener either.
        QFile plain(m_bin + "/plain");
        // Opening for writing creates an empty file without execute permission.
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        setOpenerProgram(m_bin + "/plain");
        QCOMPARE(runOpener("/tmp/a.txt", QString()), int(OpenerNoApplication));
    }

    void openerThatStaysCountsAsStarted()
    {
        // Some openers wait for the application they started.
        writeFakeProgram(m_bin + "/xdg-open", m_record, 4, "sleep 2");
        // Much shorter than the script's sleep, so the wait ends first. The exit code 4 comes too
        // late to count as a failure.
        setOpenerWait(100);
        QVERIFY(shellExec("/tmp/a.txt", QString()));
        // The opener is left running after the wait and records its argument about two seconds
        // later. Waiting for that also keeps cleanup() from deleting the folder under a running
        // script.
        QTRY_COMPARE_WITH_TIMEOUT(recordedArguments(m_record), QStringList{"/tmp/a.txt"}, 10000);
    }

    void givenOpener()
    {
        // Lies outside the folder on PATH, so it can only be found by the path given to
        // setOpenerProgram().
        const QString opener = writeFakeProgram(m_env->path("my opener"), m_record, 2);
        setOpenerProgram(opener);
        ShellError error;
        QVERIFY(!shellExec("/x", QString(), &error));
        QCOMPARE(error.number, qint64(53));
        QCOMPARE(recordedArguments(m_record), QStringList{"/x"});
    }

    // A function passed as the last argument runs in place of the program. It receives target and
    // folder unchanged, and its result is treated like an exit code: OpenerNotFound becomes error
    // 53.
    void openFunctionReplacesTheOpener()
    {
        QStringList seen;
        ShellError error;
        const bool opened =
            shellExec("/a b", "/w", &error, [&seen](const QString &target, const QString &folder) {
                seen << target << folder;
                return int(OpenerNotFound);
            });
        QVERIFY(!opened);
        QCOMPARE(seen, (QStringList{"/a b", "/w"}));
        QCOMPARE(error.number, qint64(53));
    }

    // The folder is the text up to and including the last slash, so "/a.txt" gives "/" and a name
    // without a slash gives nothing. Web and mail addresses have no folder despite their slashes;
    // a file address is first turned into a path, with %20 becoming a blank.
    void sourceFolders_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file") << "/home/u/notes/a.txt"
                              << "/home/u/notes/";
        QTest::newRow("file in the root") << "/a.txt"
                                          << "/";
        QTest::newRow("folder with trailing slash") << "/home/u/"
                                                    << "/home/u/";
        QTest::newRow("no slash") << "a.txt"
                                  << "";
        QTest::newRow("web address") << "https://example.org/a/b.html"
                                     << "";
        QTest::newRow("web address without path") << "http://example.org"
                                                  << "";
        QTest::newRow("mail address") << "mailto:a@example.org"
                                      << "";
        QTest::newRow("file address") << "file:///home/u/a%20b/c.txt"
                                      << "/home/u/a b/";
        QTest::newRow("empty") << ""
                               << "";
    }
    void sourceFolders()
    {
        QFETCH(QString, link);
        QFETCH(QString, folder);
        QCOMPARE(sourceFolder(link), folder);
    }

    void editorFromSetting()
    {
        const QString editor = writeFakeProgram(m_bin + "/my editor", m_record, 0);
        // The file is never created: the editor gets the path whether or not anything is there.
        const QString file = m_env->path("Zettor dir/it's $x;.txt");
        QVERIFY(startTextEditor(file, editor));
        // Polls because the editor is not waited for and may record its argument after
        // startTextEditor() has returned.
        QTRY_COMPARE(recordedArguments(m_record), QStringList{file});

        // Without a file the editor starts without one.
        QFile::remove(m_record);
        QVERIFY(startTextEditor(QString(), editor));
        QTRY_COMPARE(recordedArguments(m_record), QStringList());

        // A name on PATH is found there.
        QFile::remove(m_record);
        // The name contains a blank and is looked up as a whole, not split into a program and an
        // argument.
        QVERIFY(startTextEditor(file, "my editor"));
        QTRY_COMPARE(recordedArguments(m_record), QStringList{file});
    }

    void editorSettingThatNamesNothing()
    {
        // This opener would succeed if it were asked, so a false result together with a missing
        // record shows that it was not.
        writeFakeProgram(m_bin + "/xdg-open", m_record, 0);
        QVERIFY(!startTextEditor("/tmp/a.txt", m_env->path("no-editor")));
        QVERIFY(!startTextEditor("/tmp/a.txt", "no-such-editor-anywhere"));
        // The opener is not asked instead.
        QVERIFY(!QFile::exists(m_record));
    }

    void editorWithoutSettingIsTheOpener()
    {
        writeFakeProgram(m_bin + "/xdg-open", m_record, 0);
        // A setting of blanks counts as unset, so the file goes to the opener.
        QVERIFY(startTextEditor("/tmp/a b.txt", "  "));
        QCOMPARE(recordedArguments(m_record), QStringList{"/tmp/a b.txt"});
        QFile::remove(m_record);
        // With neither a file nor an editor there is nothing to hand over; the call fails without
        // starting the opener.
        QVERIFY(!startTextEditor(QString(), QString()));
        QVERIFY(!QFile::exists(m_record));

        // When the opener stands in for the editor, its failure is passed on to the caller.
        writeFakeProgram(m_bin + "/xdg-open", m_record, 3);
        QVERIFY(!startTextEditor("/tmp/a b.txt", QString()));
    }

    void desktopLauncher()
    {
        writeFakeProgram(m_bin + "/xdg-open", m_record, 2);
        DesktopLauncher launcher;
        // open() returns the opener's code itself, not a ShellError.
        QCOMPARE(launcher.open("/tmp/x y", QString()), int(OpenerNotFound));
        QCOMPARE(recordedArguments(m_record), QStringList{"/tmp/x y"});

        // The editor comes from the settings file.
        const QString editor = writeFakeProgram(m_bin + "/ed", m_record + "-ed", 0);
        // startEditor() is given only the file, so the setting must be stored before the call.
        writeSetting(Setting::editor, editor);
        QVERIFY(launcher.startEditor("/tmp/Zettor.txt"));
        QTRY_COMPARE(recordedArguments(m_record + "-ed"), QStringList{"/tmp/Zettor.txt"});
    }

    void fileManagerFallsBackToTheFolder()
    {
        // No session bus: the folder holding the file is opened instead.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        writeFakeProgram(m_bin + "/xdg-open", m_record, 0);
        DesktopLauncher launcher;
        const bool shown = launcher.showInFileManager("/tmp/out dir/First.txt");
        // Put back before the checks, which may leave the function early. A variable that was
        // unset stays unset.
        if (!bus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QVERIFY(shown);
        // The opener receives the containing folder without its final slash, not the file.
        QCOMPARE(recordedArguments(m_record), QStringList{"/tmp/out dir"});
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_bin;
    // Path the scripts write their arguments to; the working folder goes to the same name with
    // ".pwd" added.
    QString m_record;
    QByteArray m_oldPath;
};

QTEST_GUILESS_MAIN(TestShellExec)
#include "tst_shellexec.moc"
