/*
 * Checks the launchers the program writes for itself: desktop entries, the Dolphin menu and the
 * Nautilus script, together with the start-up step and the desktop link command that create them.
 * The tests judge the files that result. Helpers decode an Exec value independently of the code
 * that wrote it, pick the keys of one group and check permissions, and one test really runs the
 * Nautilus script. The paths used lie mostly in a test environment made anew for each test, and
 * the Shortcut setting records whether the start-up step has been done.
 */
#include "transfer/shortcuts.h"

#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "support/testenvironment.h"
#include "transfer/exportcommands_ui.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace zettors;

namespace
{

// Reads an Exec value the way a desktop reads it: first the string escapes,
// then the quoting rules. Field codes are left as they are.
QStringList parseExec(const QString &value, bool *ok)
{
    *ok = true;
    // The first pass undoes the string escapes and has to come before the quoting rules, since
    // both use backslashes. A file text of "a\\$b" becomes "a\$b" here, and the second pass makes
    // a$b of it.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            text += value[i];
            continue;
        }
        // A backslash at the very end escapes nothing, so the value is unreadable.
        if (++i >= value.size()) {
            *ok = false;
            return {};
        }
        switch (value[i].unicode()) {
        case 's':
            text += u' ';
            break;
        case 'n':
            text += u'\n';
            break;
        case 't':
            text += u'\t';
            break;
        case 'r':
            text += u'\r';
            break;
        case '\\':
            text += u'\\';
            break;
        // An unknown escape is refused instead of copied, so that a mistake in the written entry
        // shows up as a failed test.
        default:
            *ok = false;
            return {};
        }
    }
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Kept apart from current because an argument can be empty: a pair of quotes with nothing
    // between them sets inWord and yields an empty argument, while several blanks in a row yield
    // none.
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            // The closing quote does not end the argument; only a blank or the end of the text
            // does.
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\') {
                // Between quotes a backslash may stand only before a double quote, a backtick, a
                // dollar sign or another backslash.
                if (++i >= text.size() || !QStringLiteral("\"`$\\").contains(text[i])) {
                    *ok = false;
                    return {};
                }
                current += text[i];
            } else {
                current += c;
            }
            // A doubled percent sign means one: the first was added above and the second is
            // skipped, so 100%% gives 100%. A single one, as in %F, stays as it is.
            if (c == u'%' && i + 1 < text.size() && text[i + 1] == u'%')
                ++i;
        } else if (c == u'"') {
            inQuotes = inWord = true;
        } else if (c == u' ') {
            if (inWord)
                arguments.append(current);
            current.clear();
            inWord = false;
        } else {
            // Unquoted reserved characters are not allowed.
            if (QStringLiteral("\t\n\"'\\><~|&;$*?#()`").contains(c)) {
                *ok = false;
                return {};
            }
            current += c;
            inWord = true;
            if (c == u'%' && i + 1 < text.size() && text[i + 1] == u'%')
                ++i;
        }
    }
    // A quote that was opened but not closed makes the whole value unreadable.
    if (inQuotes) {
        *ok = false;
        return {};
    }
    // The last argument has no blank after it, so it is still waiting to be added.
    if (inWord)
        arguments.append(current);
    return arguments;
}

QMap<QString, QString> entryKeys(const QString &path, const QString &group)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Each line that starts with a bracket ends the group before it, and only an exact match
        // opens the wanted one. Keys of other groups, such as a second Exec, are therefore left
        // out.
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group + u']';
            continue;
        }
        // The first equals sign separates key and value, so later ones stay in the value. Lines
        // without one, or with nothing before it, are skipped, and a repeated key keeps its last
        // value.
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

QStringList execOf(const QString &path, const QString &group = "Desktop Entry")
{
    bool ok = false;
    // A missing file or key gives an empty value and so an empty list. The marker below is
    // returned only for a value that breaks the rules.
    const QStringList arguments = parseExec(entryKeys(path, group).value("Exec"), &ok);
    return ok ? arguments : QStringList{"<unreadable>"};
}

bool isMode755(const QString &path)
{
    const QFileDevice::Permissions p = QFile::permissions(path);
    const QFileDevice::Permissions want = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther;
    // Qt also reports what the current user may do, in separate flags. The mask leaves those out
    // but includes writing by group and others, so that mode 775 or 777 is not taken for 755.
    const QFileDevice::Permissions mask = want | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (p & mask) == want;
}

} // namespace

class TestShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        app().settingsFile = m_env->path("zettors.ini");
        // desktopLink ends with Chinese switched on, so the language is set again for each test.
        app().chinese = false;
    }
    void cleanup() { m_env.reset(); }

    void execArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("alwaysQuote");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain switch") << "/add" << false << "/add";
        QTest::newRow("program is always quoted")
            << "/usr/bin/zettors" << true << "\"/usr/bin/zettors\"";
        QTest::newRow("space") << "/a b" << false << "\"/a b\"";
        // Two layers add up here. Quoting puts a backslash before the double quote, and the string
        // escape then doubles that backslash, so two stand in the file.
        QTest::newRow("double quote") << "a\"b" << false << "\"a\\\\\"b\"";
        QTest::newRow("dollar") << "a$b" << false << "\"a\\\\$b\"";
        QTest::newRow("backtick") << "a`b" << false << "\"a\\\\`b\"";
        // One backslash becomes two by quoting and four by the string escape.
        QTest::newRow("backslash") << "a\\b" << false << "\"a\\\\\\\\b\"";
        // A percent sign is doubled so that it does not start a field code, but it does not call
        // for quotes.
        QTest::newRow("percent") << "50%" << false << "50%%";
        // A newline is written by the string escape alone, as one backslash and an n, and the
        // quotes hold the argument together.
        QTest::newRow("newline") << "a\nb" << false << "\"a\\nb\"";
        // Without the quotes an empty argument would vanish from the command line.
        QTest::newRow("empty") << "" << false << "\"\"";
    }
    void execArguments()
    {
        QFETCH(QString, argument);
        QFETCH(bool, alwaysQuote);
        QFETCH(QString, written);
        QCOMPARE(desktopExecArgument(argument, alwaysQuote), written);
    }

    void hostileProgramPaths_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("spaces") << "/opt/My Apps/zettors";
        QTest::newRow("quotes") << "/opt/it's \"here\"/zettors";
        QTest::newRow("shell signs") << "/opt/$(id);`id`&|<>*?#~/zettors";
        QTest::newRow("backslashes") << "/opt/a\\b\\\\c/zettors";
        // The path itself contains %F. It has to come back as part of the name and not be taken
        // for the field code that stands for the chosen files.
        QTest::newRow("percent") << "/opt/100%/%F/zettors";
        QTest::newRow("tab and newline") << "/opt/a\tb\nc/zettors";
        QTest::newRow("Chinese") << QString::fromUtf8("/opt/笔记 本/zettors");
    }
    void hostileProgramPaths()
    {
        QFETCH(QString, program);
        const QString link = m_env->path("link.lnk");
        QCOMPARE(
            createShortcut(link, program, "/work dir", QString(), 1, QString(), QString(), "/add"),
            qint64(0));
        // The link was asked for as .lnk but is written as .desktop. The decoded command must have
        // exactly two arguments, however many blanks or quotes the path contains.
        QCOMPARE(execOf(m_env->path("link.desktop")), (QStringList{program, "/add"}));

        QCOMPARE(createSendToEntries(program), qint64(0));
        // In the Dolphin menu %F stands as an argument of its own after the program; the desktop
        // replaces it with the selected files.
        QCOMPARE(execOf(dolphinServiceMenuPath(), "Desktop Action sendToZettors"),
                 (QStringList{program, "%F"}));
    }

    void nautilusScriptRunsTheProgram()
    {
        // A stand-in program at a hostile path records what the script passes.
        const QString folder = m_env->path("it's $(id); `x` \"q\" \\ dir");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + "/zettors";
        const QString record = m_env->path("record");
        QFile fake(program);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // The program writes each argument with a NUL after it, so blanks and quotes in an
        // argument cannot be mistaken for its end.
        fake.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                   QFile::encodeName(record) + "'\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner));

        QCOMPARE(createSendToEntries(program), qint64(0));
        const QString script = nautilusScriptPath();
        QVERIFY(isMode755(script));
        QProcess run;
        // The script itself is started, without a shell command line, so the three arguments reach
        // it exactly as listed. It has to hand on $HOME as text and not as the home folder.
        run.start(script, {"/tmp/a b.txt", "it's", "$HOME"});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 0);
        QFile out(record);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The length is given because the text contains NULs, at which it would otherwise be cut:
        // 13 bytes for the path, 5 for it's and 6 for $HOME, each with its NUL, make 24.
        QCOMPARE(out.readAll(), QByteArray("/tmp/a b.txt\0it's\0$HOME\0", 24));
    }

    void desktopEntryContent()
    {
        const QString folder = m_env->path("apps");
        QVERIFY(QDir().mkpath(folder));
        // The ending is recognised in capitals too, and it is replaced, not kept beside the new
        // one.
        QCOMPARE(createShortcut(folder + "/zettors.LNK", "/opt/z/zettors", "/opt/z data",
                                "Ctrl+Alt+Z", 1, QString(), "Notes", QString()),
                 qint64(0));
        const QString path = folder + "/zettors.desktop";
        QVERIFY(QFile::exists(path));
        QVERIFY(!QFile::exists(folder + "/zettors.LNK"));
        QVERIFY(isMode755(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readLine().startsWith("[Desktop Entry]"));
        const auto keys = entryKeys(path, "Desktop Entry");
        QCOMPARE(keys.value("Type"), QString("Application"));
        QCOMPARE(keys.value("Version"), QString("1.4"));
        // The name shown comes from the file name without its ending; it is not passed separately.
        QCOMPARE(keys.value("Name"), QString("zettors"));
        QCOMPARE(keys.value("Path"), QString("/opt/z data"));
        QCOMPARE(keys.value("Icon"), programIconName());
        QCOMPARE(keys.value("Comment"), QString("Notes"));
        // With empty arguments the command is the program alone, with no empty argument behind it.
        QCOMPARE(execOf(path), QStringList{"/opt/z/zettors"});

        // Only .lnk is replaced. A name that already ends in .desktop stays as it is, and one
        // without an ending gets it added.
        QCOMPARE(desktopEntryPath("/a/b.lnk"), QString("/a/b.desktop"));
        QCOMPARE(desktopEntryPath("/a/b.desktop"), QString("/a/b.desktop"));
        QCOMPARE(desktopEntryPath("/a/b"), QString("/a/b.desktop"));
    }

    void shortcutFailures()
    {
        // A missing folder is reported and not created, so callers have to make it first.
        QCOMPARE(createShortcut(m_env->path("missing/x.lnk"), "/p", "/", QString(), 1, QString(),
                                QString(), QString()),
                 kErrPathNotFound);
        QVERIFY(!QFile::exists(m_env->path("missing")));
        // A folder where the entry should be written.
        QVERIFY(QDir().mkpath(m_env->path("x.desktop")));
        // A folder cannot be opened for writing as a file, whatever the user's rights, so this
        // failure also occurs when the tests run as root.
        QCOMPARE(createShortcut(m_env->path("x.lnk"), "/p", "/", QString(), 1, QString(), QString(),
                                QString()),
                 kErrFileAccess);
    }

    void specialFolders()
    {
        QCOMPARE(getSpecialFolder(0),
                 QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QCOMPARE(getSpecialFolder(9), m_env->path("home/.local/share/applications"));
        QCOMPARE(getSpecialFolder(37), QString("/usr/bin"));
        // A number without a folder gives an empty string.
        QCOMPARE(getSpecialFolder(5), QString());
        qunsetenv("XDG_DATA_HOME");
        // Without the variable the data folder is .local/share in the home folder, as the XDG base
        // directory standard lays down.
        QCOMPARE(getSpecialFolder(9), QDir::homePath() + "/.local/share/applications");
    }

    void firstStartStep_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("created");
        QTest::newRow("fixed disk, first time") << true << "" << true;
        QTest::newRow("fixed disk, done before") << true << "1" << false;
        // The setting is read as a rounded number: 1.2 gives 1 and counts as done, while "yes"
        // gives 0 and 2 stays 2, so both let the step run.
        QTest::newRow("1.2 counts as 1") << true << "1.2" << false;
        QTest::newRow("text counts as 0") << true << "yes" << true;
        QTest::newRow("2 is not 1") << true << "2" << true;
        // Nothing is created for a program on such a drive, and the setting stays unset, so a
        // later start from a fixed disk can still do the step.
        QTest::newRow("removable or network drive") << false << "" << false;
    }
    void firstStartStep()
    {
        QFETCH(bool, fixed);
        QFETCH(QString, stored);
        QFETCH(bool, created);
        // An empty text means that the key is missing from the file, not that it is stored empty.
        if (!stored.isEmpty())
            writeSetting(Setting::Shortcut, stored);
        QStringList asked;
        const ShortcutStep step{m_env->path("prog"), "zettors", "/opt/z/zettors",
                                [&asked, fixed](const QString &folder) {
                                    asked << folder;
                                    return fixed;
                                }};
        QCOMPARE(runShortcutStep(step), created);
        // The question about the disk is asked exactly once and for the program's folder, even
        // when the step turns out to have been done before.
        QCOMPARE(asked, QStringList{m_env->path("prog")});
        const QString entry = getSpecialFolder(9) + "/zettors.desktop";
        QCOMPARE(QFile::exists(entry), created);
        QCOMPARE(QFile::exists(dolphinServiceMenuPath()), created);
        QCOMPARE(QFile::exists(nautilusScriptPath()), created);
        // A step that ran stores "1" in place of what was there, such as "2" or "yes". A skipped
        // one leaves the text alone, so "1.2" is not tidied to "1".
        QCOMPARE(readSetting(Setting::Shortcut), created ? QString("1") : stored);
        if (created) {
            QCOMPARE(execOf(entry), QStringList{"/opt/z/zettors"});
            // The working folder is the folder given in the step, not the one the program file
            // lies in.
            QCOMPARE(entryKeys(entry, "Desktop Entry").value("Path"), m_env->path("prog"));
            // Never registered as a folder opener.
            QVERIFY(!entryKeys(entry, "Desktop Entry").contains("MimeType"));
        }
    }

    void launcherProgramReadsWhatWasWritten_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "/opt/z/zettors";
        QTest::newRow("blanks") << "/home/u/my tools/zettors";
        QTest::newRow("quotes and dollars") << "/tmp/it's \"$HOME\"/`z`";
        QTest::newRow("percent and backslash") << "/tmp/100% \\ sure/zettors";
        QTest::newRow("Chinese") << QString::fromUtf8("/home/u/笔记/zettors");
    }
    void launcherProgramReadsWhatWasWritten()
    {
        QFETCH(QString, program);
        QCOMPARE(createSendToEntries(program), qint64(0));
        // launcherProgram has to undo two kinds of quoting, that of an Exec line here and that of
        // a shell script in the next check.
        QCOMPARE(launcherProgram(dolphinServiceMenuPath()), program);
        QCOMPARE(launcherProgram(nautilusScriptPath()), program);
        const QString entry = m_env->path("entry.desktop");
        QCOMPARE(createShortcut(entry, program, "/tmp", {}, 1, {}, {}, "/add"), qint64(0));
        // Only the program is returned; the /add after it is dropped.
        QCOMPARE(launcherProgram(entry), program);
        // A launcher that does not exist gives an empty string.
        QCOMPARE(launcherProgram(m_env->path("missing.desktop")), QString());
    }

    void sendToEntriesOfAnotherCopy_data()
    {
        // Whether the copy that made the entries still exists, whether the
        // starting copy already made its own (Shortcut = 1), whether it runs
        // from a fixed disk, and which copy the entries start afterwards.
        QTest::addColumn<bool>("otherExists");
        QTest::addColumn<QString>("shortcutSetting");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("owner");
        QTest::newRow("other copy alive, first start") << true << "" << true << "other";
        QTest::newRow("other copy alive, later start") << true << "1" << true << "other";
        QTest::newRow("other copy gone, first start") << false << "" << true << "this";
        // Entries that start a missing program are taken over even though the setting says the
        // step was done; otherwise they would stay broken.
        QTest::newRow("other copy gone, later start") << false << "1" << true << "this";
        // A copy on a removable drive may be gone tomorrow, so it does not take the entries over,
        // even from a copy that is missing.
        QTest::newRow("other copy gone, removable drive") << false << "1" << false << "other";
    }
    void sendToEntriesOfAnotherCopy()
    {
        QFETCH(bool, otherExists);
        QFETCH(QString, shortcutSetting);
        QFETCH(bool, fixed);
        QFETCH(QString, owner);
        const QString other = m_env->path("other/zettors");
        const QString self = m_env->path("prog/zettors");
        // Empty files are enough for both copies, because the step only needs to find out whether
        // the program exists, not to run it.
        for (const QString &program : {other, self}) {
            QVERIFY(QDir().mkpath(QFileInfo(program).path()));
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The other copy made the entries first, then (maybe) went away.
        QCOMPARE(createSendToEntries(other), qint64(0));
        const QString menuEntry = getSpecialFolder(9) + "/zettors.desktop";
        // createShortcut does not make missing folders, so the applications folder has to be there
        // first.
        QVERIFY(QDir().mkpath(getSpecialFolder(9)));
        QCOMPARE(createShortcut(menuEntry, other, QFileInfo(other).path(), {}, 1, {}, {}, {}),
                 qint64(0));
        if (!otherExists)
            QVERIFY(QFile::remove(other));
        if (!shortcutSetting.isEmpty())
            writeSetting(Setting::Shortcut, shortcutSetting);

        const ShortcutStep step{m_env->path("prog"), "zettors", self,
                                [fixed](const QString &) { return fixed; }};
        // The result is not checked, since the rows are about which copy the entries start
        // afterwards.
        runShortcutStep(step);
        const QString expected = owner == "other" ? other : self;
        // All three launchers have to name the same copy; a mixture would mean that only some were
        // taken over.
        QCOMPARE(launcherProgram(dolphinServiceMenuPath()), expected);
        QCOMPARE(launcherProgram(nautilusScriptPath()), expected);
        QCOMPARE(launcherProgram(menuEntry), expected);
    }

    void installedCopyLeavesTheMenuToItsPackage()
    {
        ShortcutStep step{m_env->path("data"), "zettors", "/usr/bin/zettors",
                          [](const QString &) { return true; }};
        // This leaves out only the entry in the applications folder. The send-to entries are still
        // made and the step still counts as done.
        step.menuEntry = false;
        QVERIFY(runShortcutStep(step));
        QVERIFY(!QFile::exists(getSpecialFolder(9) + "/zettors.desktop"));
        QCOMPARE(launcherProgram(nautilusScriptPath()), QString("/usr/bin/zettors"));
    }

    void failedStepIsTriedAgain()
    {
        // Something in the way of the send-to menus' folder.
        QVERIFY(QDir().mkpath(xdgDataHome()));
        // An ordinary file with the name of a folder that is needed keeps that folder from being
        // created, so the step fails partway.
        QFile blocker(xdgDataHome() + "/kio");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const ShortcutStep step{m_env->path("prog"), "zettors", "/opt/z/zettors",
                                [](const QString &) { return true; }};
        QVERIFY(!runShortcutStep(step));
        // The setting is stored only after everything was written. Stored earlier, it would keep
        // the next start from trying again.
        QCOMPARE(readSetting(Setting::Shortcut), QString());

        QVERIFY(QFile::remove(xdgDataHome() + "/kio"));
        // The same step succeeds once the obstacle is gone, so whatever the failed attempt left
        // behind does not stand in its way.
        QVERIFY(runShortcutStep(step));
        QCOMPARE(readSetting(Setting::Shortcut), QString("1"));
    }

    void desktopLink()
    {
        const QString desktop = getSpecialFolder(0);
        // Makes sure the desktop lies inside the test environment before anything is written
        // there.
        QVERIFY(desktop.startsWith(m_env->root()));
        QCOMPARE(namedDesktopFolder(), QDir::homePath() + "/Desktop");
        // Without a desktop folder there is nothing to create it in: said so.
        QCOMPARE(createDesktopLinkCommand("/opt/z", "zettors", "/opt/z/zettors"),
                 "The desktop folder " + QDir::homePath() +
                     "/Desktop does not exist; no shortcut was created.");

        QVERIFY(QDir().mkpath(desktop));
        QCOMPARE(createDesktopLinkCommand("/opt/z", "zettors", "/opt/z/zettors"),
                 QString("Desktop shortcut created."));
        const QString path = desktop + "/zettors.desktop";
        // Unlike the entry in the applications menu, the desktop link passes /add to the program.
        QCOMPARE(execOf(path), (QStringList{"/opt/z/zettors", "/add"}));
        QVERIFY(isMode755(path));

        // A second time replaces the shortcut.
        app().chinese = true;
        QCOMPARE(createDesktopLinkCommand("/opt/z", "zettors", "/opt/other/zettors"),
                 QString::fromUtf8("桌面快捷方式创建成功。"));
        // The second call named a different program, so this shows that the entry was rewritten
        // and not merely left in place.
        QCOMPARE(execOf(path), (QStringList{"/opt/other/zettors", "/add"}));
        // One file only: the replacement leaves neither a second link nor a temporary file.
        QCOMPARE(QDir(desktop).entryList(QDir::Files), QStringList{"zettors.desktop"});
    }

    void desktopLinkGoesWhereTheUserDirsSay_data()
    {
        // What user-dirs.dirs says of the desktop ("" no file), and where the
        // link goes ("" none, with the message).
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("status");
        QTest::newRow("a localised desktop")
            << "\"$HOME/Schreibtisch\"" << "Schreibtisch" << "Desktop shortcut created.";
        // In user-dirs.dirs a folder set to the home folder itself counts as switched off, so the
        // link must not land among the user's own files.
        QTest::newRow("desktop is the home folder: none")
            << "\"$HOME/\"" << ""
            << "There is no desktop folder; no shortcut was created.";
        QTest::newRow("an absolute path") << "\"@/elsewhere\"" << "@/elsewhere"
                                          << "Desktop shortcut created.";
    }
    void desktopLinkGoesWhereTheUserDirsSay()
    {
        QFETCH(QString, setting);
        QFETCH(QString, folder);
        QFETCH(QString, status);
        // The rows write @ for the root of the environment, because the data function runs before
        // init has made one. "@/elsewhere" becomes a full path here.
        setting.replace('@', m_env->root());
        folder.replace('@', m_env->root());
        // All the folders in question exist, so only the content of user-dirs.dirs can decide
        // where the link goes.
        QVERIFY(QDir().mkpath(QDir::homePath() + "/Schreibtisch"));
        QVERIFY(QDir().mkpath(m_env->root() + "/elsewhere"));
        QVERIFY(QDir().mkpath(QDir::homePath() + "/Desktop")); // not what the file names
        QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("# written by the test\nXDG_DESKTOP_DIR=" + setting.toUtf8() + "\n");
        dirs.close();

        QCOMPARE(createDesktopLinkCommand("/opt/z", "zettors", "/opt/z/zettors"), status);
        // Neither the usual Desktop folder nor the home folder may receive the link, whichever row
        // is running.
        QVERIFY(!QFile::exists(QDir::homePath() + "/Desktop/zettors.desktop"));
        QVERIFY(!QFile::exists(QDir::homePath() + "/zettors.desktop"));
        if (!folder.isEmpty()) {
            // A row gives either a full path or a name inside the home folder: "Schreibtisch" is
            // looked for there, while the replaced @ path is used as it is.
            const QString path =
                (QDir::isAbsolutePath(folder) ? folder : QDir::homePath() + '/' + folder) +
                "/zettors.desktop";
            QCOMPARE(execOf(path), (QStringList{"/opt/z/zettors", "/add"}));
        }
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
