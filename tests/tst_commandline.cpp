/*
 * Checks how the arguments of a start are read and how a second start passes its request on.
 * planFirstStart and planSecondStart treat the same arguments differently, and secondStartMessages
 * turns the second plan into messages. A message travels as one line of text, which
 * encodeHandOverMessage writes and parseHandOverMessage takes back or refuses whole. Paths are not
 * part of the messages: they go through a text file in the ANSI code page, which the last test
 * covers. Where a slot has a partner ending in _data, that partner fills the table it runs over.
 */
#include "startup/commandline.h"

#include "startup/textcodec.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTest>

using namespace zettors;

// The test tables carry values by their meta type, so the enum is declared as one to pass through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(zettors::StartSwitch)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds two expected answers for the same arguments, since a first start is stricter
    // about the switch than a second one.
    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartSwitch>("firstStart");
        QTest::addColumn<StartSwitch>("secondStart");
        QTest::newRow("none") << QStringList() << StartSwitch::None << StartSwitch::None;
        QTest::newRow("/add") << QStringList{"/add"} << StartSwitch::Add << StartSwitch::Add;
        QTest::newRow("--add") << QStringList{"--add", "x"} << StartSwitch::Add << StartSwitch::Add;
        // A first start takes the switch in lower case only, a second start in any case.
        QTest::newRow("/ADD only for a second start")
            << QStringList{"/ADD"} << StartSwitch::None << StartSwitch::Add;
        QTest::newRow("/import") << QStringList{"/import", "/tmp"} << StartSwitch::Import
                                 << StartSwitch::Import;
        QTest::newRow("--IMPORT") << QStringList{"--IMPORT"} << StartSwitch::None
                                  << StartSwitch::Import;
        // The path begins with the characters of /add, so the whole argument must match; a test of
        // the prefix alone would take the file for a switch.
        QTest::newRow("absolute path /addresses.txt")
            << QStringList{"/addresses.txt"} << StartSwitch::None << StartSwitch::None;
        QTest::newRow("absolute path /imports/a.txt")
            << QStringList{"/imports/a.txt"} << StartSwitch::None << StartSwitch::None;
        // Only the first argument can be the switch; after a path, /add counts for nothing.
        QTest::newRow("switch not first")
            << QStringList{"/tmp/a", "/add"} << StartSwitch::None << StartSwitch::None;
        QTest::newRow("/addx") << QStringList{"/addx"} << StartSwitch::None << StartSwitch::None;
        QTest::newRow("-add") << QStringList{"-add"} << StartSwitch::None << StartSwitch::None;
    }
    void switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(StartSwitch, firstStart);
        QFETCH(StartSwitch, secondStart);
        // The flag tells whether this is a second start: false asks for the strict reading, true
        // for the one that ignores case.
        QCOMPARE(startSwitch(arguments, false), firstStart);
        QCOMPARE(startSwitch(arguments, true), secondStart);
    }

    void firstStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("importFolder");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("nothing") << QStringList() << false << ""
                                 << "" << QStringList();
        QTest::newRow("add without link") << QStringList{"/add"} << true << ""
                                          << "" << QStringList();
        // The quotes are taken off the link, while paths keeps the argument exactly as it came,
        // quotes included.
        QTest::newRow("add with quoted link") << QStringList{"/add", "\"https://example.org/a b\""}
                                              << true << "https://example.org/a b"
                                              << "" << QStringList{"\"https://example.org/a b\""};
        // Words after the switch are joined with one blank: "my" and "page" give the link "my
        // page", but stay two entries in paths.
        QTest::newRow("add with a link split by the shell")
            << QStringList{"--add", "my", "page"} << true << "my page"
            << "" << QStringList{"my", "page"};
        QTest::newRow("import keeps an unquoted folder whole")
            << QStringList{"/import", "/home/u/My", "Notes"} << false << ""
            << "/home/u/My Notes" << QStringList{"/home/u/My", "Notes"};
        QTest::newRow("import a folder with import in its name")
            << QStringList{"/import", "/data/imports"} << false << ""
            << "/data/imports" << QStringList{"/data/imports"};
        // As the first start does not know /ADD, it stays in the list as a path instead of being
        // dropped like a switch.
        QTest::newRow("upper case switch is a path") << QStringList{"/ADD", "/tmp/x"} << false << ""
                                                     << "" << QStringList{"/ADD", "/tmp/x"};
        // An empty argument is left out: three arguments give two paths.
        QTest::newRow("plain paths")
            << QStringList{"/tmp/a.txt", "", "/addresses.txt"} << false << ""
            << "" << QStringList{"/tmp/a.txt", "/addresses.txt"};
    }
    void firstStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, add);
        QFETCH(QString, link);
        QFETCH(QString, importFolder);
        QFETCH(QStringList, paths);
        // The four fields are compared for each row, so a row also proves which of them must stay
        // empty.
        const FirstStartPlan plan = planFirstStart(arguments);
        QCOMPARE(plan.add, add);
        QCOMPARE(plan.addLink, link);
        QCOMPARE(plan.importFolder, importFolder);
        QCOMPARE(plan.paths, paths);
    }

    void secondStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("nothing") << QStringList() << false << "" << QStringList();
        QTest::newRow("ADD in any case")
            << QStringList{"/AdD", "'note'"} << true << "note" << QStringList();
        // Unlike in a first start, what follows /add serves as the link alone and leaves paths
        // empty.
        QTest::newRow("add never hands over paths")
            << QStringList{"/add", "/tmp/a.txt"} << true << "/tmp/a.txt" << QStringList();
        // Here the rest is not joined into one folder as in a first start: the two arguments
        // remain two paths, and only the switch goes.
        QTest::newRow("import is dropped") << QStringList{"/Import", "/tmp/a b", "/tmp/c"} << false
                                           << "" << QStringList{"/tmp/a b", "/tmp/c"};
        QTest::newRow("relative paths become absolute")
            << QStringList{"notes/a.txt", "/abs"} << false << ""
            << QStringList{"/work/dir/notes/a.txt", "/abs"};
        QTest::newRow("absolute lookalike stays a path")
            << QStringList{"/addresses.txt"} << false << "" << QStringList{"/addresses.txt"};
    }
    void secondStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, add);
        QFETCH(QString, link);
        QFETCH(QStringList, paths);
        // The second argument is the folder that relative paths are resolved against, so
        // "notes/a.txt" becomes "/work/dir/notes/a.txt" wherever the test itself runs.
        const SecondStartPlan plan = planSecondStart(arguments, "/work/dir");
        QCOMPARE(plan.add, add);
        QCOMPARE(plan.addLink, link);
        QCOMPARE(plan.paths, paths);
    }

    void messagesOfASecondStart()
    {
        SecondStartPlan add;
        add.add = true;
        add.addLink = "l";
        using K = HandOverMessage::Kind;
        // Activate comes first and carries the token. The false at the end, no hand-over file
        // written, does not hold back the link, which travels in its own message.
        QCOMPARE(secondStartMessages(add, "tok", false),
                 (QList<HandOverMessage>{{K::Activate, "tok"}, {K::AddLink, "l"}}));

        // PasteNew has an empty argument although the plan has a path: the message only announces
        // the hand-over file.
        SecondStartPlan paths;
        paths.paths = QStringList{"/a"};
        QCOMPARE(secondStartMessages(paths, "", true),
                 (QList<HandOverMessage>{{K::Activate, ""}, {K::PasteNew, ""}}));
        // A hand-over file that could not be written asks for nothing.
        QCOMPARE(secondStartMessages(paths, "", false),
                 (QList<HandOverMessage>{{K::Activate, ""}}));
        // A written file alone is no reason to paste; without paths in the plan only the
        // activation is left.
        QCOMPARE(secondStartMessages(SecondStartPlan(), "", true),
                 (QList<HandOverMessage>{{K::Activate, ""}}));
    }

    void messagesRoundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("argument");
        QTest::newRow("activate without token") << int(HandOverMessage::Kind::Activate) << "";
        QTest::newRow("activate token")
            << int(HandOverMessage::Kind::Activate) << "kwin-1234_TIME5678";
        QTest::newRow("plain link")
            << int(HandOverMessage::Kind::AddLink) << "https://example.org/?q=1&r=2";
        // A \x escape takes in the hex digits that follow, so the f belongs to it and the
        // character is U+001F. With backslash, line feed, carriage return, tab and U+007F, the
        // argument holds what cannot stand raw in a line.
        QTest::newRow("link with every escape")
            << int(HandOverMessage::Kind::AddLink)
            << QString("a\\b\nc\rd\te\x01f") + QChar(0x7f) + "g";
        // The argument has two backslashes before the n. They must come back as they are and not
        // turn into a line break.
        QTest::newRow("Chinese link")
            << int(HandOverMessage::Kind::AddLink) << QString::fromUtf8("笔记 \\\\n 主题");
        QTest::newRow("paste") << int(HandOverMessage::Kind::PasteNew) << "";
    }
    void messagesRoundTrip()
    {
        QFETCH(int, kind);
        QFETCH(QString, argument);
        const HandOverMessage message{HandOverMessage::Kind(kind), argument};
        const QByteArray line = encodeHandOverMessage(message);
        // The line feed marks the end of a message, so there may be just one; a line feed inside
        // the argument has to be escaped.
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1);
        const auto parsed = parseHandOverMessage(line);
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, message);
    }

    void malformedMessagesAreRefused_data()
    {
        // Each line ends in a line feed, so that a refusal comes from the defect named in the row
        // and not from a missing end.
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray("\n");
        QTest::newRow("unknown verb") << QByteArray("quit\n");
        QTest::newRow("verb case") << QByteArray("PASTE\n");
        QTest::newRow("paste with argument") << QByteArray("paste\tx\n");
        QTest::newRow("paste with blank") << QByteArray("paste \n");
        QTest::newRow("link without tab") << QByteArray("link x\n");
        QTest::newRow("activate without tab") << QByteArray("activate\n");
        QTest::newRow("unknown escape") << QByteArray("link\ta\\qb\n");
        QTest::newRow("dangling backslash") << QByteArray("link\tab\\\n");
        QTest::newRow("short hex escape") << QByteArray("link\ta\\x1\n");
        // 41 is the code of the letter A, which needs no escape; the parser refuses the needless
        // one though it is well formed.
        QTest::newRow("hex escape of printable byte") << QByteArray("link\t\\x41\n");
        // The literal is split because b is a hex digit and would otherwise become part of the \x
        // escape.
        QTest::newRow("raw control byte") << QByteArray("link\ta\x01"
                                                        "b\n");
        QTest::newRow("raw tab in argument") << QByteArray("link\ta\tb\n");
        QTest::newRow("raw carriage return") << QByteArray("link\tab\r\n");
        QTest::newRow("invalid UTF-8") << QByteArray("link\t\xff\xfe\n");
        // C3 opens a two-byte UTF-8 sequence, and the line ends before its second byte.
        QTest::newRow("escaped invalid UTF-8") << QByteArray("link\t\xc3\n");
        // Tokens are held to stricter rules than links: a blank, a non-ASCII letter or an escaped
        // line feed is accepted in a link but refused here.
        QTest::newRow("token with blank") << QByteArray("activate\ta b\n");
        QTest::newRow("token with non-ASCII") << QByteArray("activate\t\xc3\xa4\n");
        QTest::newRow("token with escaped newline") << QByteArray("activate\ta\\nb\n");
        QTest::newRow("over-long line")
            << QByteArray("link\t") + QByteArray(kMaxHandOverLine, 'x') + "\n";
    }
    void malformedMessagesAreRefused()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!parseHandOverMessage(line).has_value());
    }

    void longestAcceptedLine()
    {
        // The limit counts the line end: one byte less is still a message.
        const QByteArray argument(kMaxHandOverLine - 6, 'x');
        // "link", the tab and the line feed take 6 bytes, so an argument of kMaxHandOverLine - 6
        // fills the line to exactly the limit. One more x is refused.
        const QByteArray line = "link\t" + argument + "\n";
        QCOMPARE(line.size(), kMaxHandOverLine);
        QVERIFY(parseHandOverMessage(line).has_value());
        QVERIFY(!parseHandOverMessage("link\t" + argument + "x\n").has_value());
    }

    void handOverFileIsAnsiWithoutMark()
    {
        test::TestEnvironment env;
        // Fixes the code page, so that the bytes expected below do not depend on the system's
        // setting.
        setAnsiCodePage("CP1252");
        const QStringList paths{QString::fromUtf8("/tmp/café"), "/tmp/b c"};
        int encoding = EncodingAnsi;
        const QString file = env.path("snippet.tmp");
        QVERIFY(writeTextFile(file, handOverText(paths), false, encoding, EncodingAnsi, false));
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // In CP1252 é is the single byte E9, where UTF-8 would have two. No mark stands in front,
        // and the line break comes between the paths, not after the last.
        QCOMPARE(raw.readAll(), QByteArray("/tmp/caf\xe9\r\n/tmp/b c"));
        QCOMPARE(readHandOverPaths(file), paths);
        // A missing file reads as an empty list, the same as no paths at all.
        QCOMPARE(readHandOverPaths(env.path("missing.tmp")), QStringList());
        setAnsiCodePage(QString());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
