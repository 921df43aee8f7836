/*
 * Starts the same program several times over and checks that one start becomes the listening first
 * instance while the others hand their arguments to it. The executable plays both sides: main()
 * sends a command line with --child to runChild(), which acts as another process, and everything
 * else to the test class. In a typical test startServer() puts the first instance into the test
 * process and records its signals in m_events as text, runSecond() starts a child and returns what
 * it printed, and the test compares both. The server answers from the test's own event loop, so
 * waiting for a child has to keep that loop running.
 */
#include "ui/instance.h"

#include "startup/textcodec.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zettors;

namespace
{

// These words are compared byte for byte by the parent process, for example in "second\nsent\n".
// The switch has no default label, so a compiler can warn when a role is added.
const char *roleName(RunningInstance::Role role)
{
    switch (role) {
    case RunningInstance::Role::First:
        return "first";
    case RunningInstance::Role::Second:
        break;
    }
    return "second";
}

// Flushed at once because stdout into a pipe is buffered in blocks. crashedInstanceIsReplaced()
// waits for "first" from a child that keeps running and is then killed; a line left in the buffer
// would never arrive.
void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// The test executable started again as another start of the program:
//   --child second <program> <folder> <hand-over file> [arguments...]
//   --child hold <program> <folder>                 (first start that waits)
//   --child race <program> <folder> <start at, ms since the epoch> <hold ms>
//   --child otheruser <socket>                      (connect as user nobody)
int runChild(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // Index 0 is the executable and 1 is --child, so the mode is at 2 and its own parameters start
    // at 3. value() gives an empty string for an index that does not exist.
    const QString mode = args.value(2);
    if (mode == "otheruser") {
        // The group changes first: once setuid() has given up root, the process may no longer
        // change its group. Exit code 2 prints nothing, so the parent's comparison of the output
        // fails.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        QLocalSocket socket;
        socket.connectToServer(args.value(3));
        if (!socket.waitForConnected(2000)) {
            say("refused");
            return 0;
        }
        say("connected");
        // Built by the program's own encoder, so an empty event list in the parent comes from the
        // peer being turned away and not from an unreadable line.
        socket.write(encodeHandOverMessage({HandOverMessage::Kind::Activate, "intruder"}));
        socket.waitForBytesWritten(2000);
        // Ends when the server closes the connection, or after 2 seconds. The result is not
        // needed, because the parent judges by its own m_events.
        socket.waitForDisconnected(2000);
        return 0;
    }

    if (mode == "race") {
        // The children are started one by one but all get the same wall-clock time, so they leave
        // this loop almost together. The sleep is 200 microseconds, which keeps the spread small;
        // a child that comes up late skips the loop.
        const qint64 startAt = args.value(5).toLongLong();
        while (QDateTime::currentMSecsSinceEpoch() < startAt)
            QThread::usleep(200);
    }
    RunningInstance instance(args.value(3), args.value(4));
    const RunningInstance::Role role = instance.start();
    say(roleName(role));
    if (role == RunningInstance::Role::Second) {
        // Only "second" has a hand-over file and arguments to pass on. In "race" the values at 5
        // and 6 are the start time and the hold time and must not be handed over.
        const QString handOverFile = mode == "second" ? args.value(5) : QString();
        const QStringList rest = mode == "second" ? args.mid(6) : QStringList();
        // The current path is the child's working folder, which runSecond() can set; relative
        // paths among the arguments are completed with it.
        say(instance.handOver(rest, QDir::currentPath(), handOverFile) ? "sent" : "unsent");
        return 0;
    }
    // Printed when the loop ends. In the race the parent expects one activation for each of the
    // other starts, so 4 with five children.
    int activations = 0;
    QObject::connect(&instance, &RunningInstance::activate, [&activations] { ++activations; });
    if (mode == "race")
        QTimer::singleShot(args.value(6).toInt(), &application, &QCoreApplication::quit);
    application.exec(); // "hold" runs until it is killed
    say("activations " + QByteArray::number(activations));
    return 0;
}

} // namespace

class TestInstance : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test, so the paths below belong to a new environment.
        m_env = std::make_unique<test::TestEnvironment>();
        m_folder = m_env->path("runtime");
        // The socket name is derived from this path, see socketNames(). A child has to be given
        // the same program and folder to meet the server.
        m_program = m_env->path("prog dir/zettors");
        m_events.clear();
    }
    void cleanup()
    {
        // The server goes before the environment, because its socket and lock lie in a folder that
        // belongs to the environment.
        m_server.reset();
        m_env.reset();
    }

    // The name has to be repeatable for one program path, or two starts would miss each other, and
    // different for /opt/a and /opt/b although both files are called zettors, or two installations
    // would mix.
    void socketNames()
    {
        const InstancePaths a = instancePaths("/opt/a/zettors", m_folder);
        const InstancePaths again = instancePaths("/opt/a/zettors", m_folder);
        const InstancePaths b = instancePaths("/opt/b/zettors", m_folder);
        QCOMPARE(a.socketPath, again.socketPath);
        QVERIFY(a.socketPath != b.socketPath);
        QVERIFY(a.socketPath.startsWith(m_folder + "/zettors-"));
        QCOMPARE(QFileInfo(a.lockPath).path(), m_folder);
        // Room to spare under the 108 bytes of a socket address.
        QVERIFY(QFileInfo(a.socketPath).fileName().size() < 50);
    }

    void runtimeFolder()
    {
        // The test environment's runtime folder is private: it is used.
        QCOMPARE(instancePaths(m_program).folder, m_folder);

        // One that others may enter is not; a private one of our own is made.
        QVERIFY(QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
        // TMPDIR steers the fallback folder into the test environment. It is restored right after
        // the call, before the checks, so that a failing check cannot leave it changed for later
        // tests.
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_env->path("tmp")));
        QVERIFY(QDir().mkpath(m_env->path("tmp")));
        const QString folder = instancePaths(m_program).folder;
        qputenv("TMPDIR", oldTemp);
        // qgetenv() gives an empty array for an unset variable, so an empty old value is taken as
        // unset and the variable is removed again.
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        QCOMPARE(folder, m_env->path("tmp") + "/zettors-" + QString::number(::geteuid()));
        struct stat info {
        };
        // lstat() does not follow a symbolic link, so the mode belongs to the entry itself. 0700
        // leaves group and others no access.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
    }

    // The switch counts in capitals too, and the words after it are joined with a space into one
    // link. The order matters: the link arrives before the paste that uses it.
    void handOverOfAnAddLink()
    {
        startServer(true);
        const QByteArray output =
            runSecond({"/ADD", "https://example.org/a", "b"}, {{"XDG_ACTIVATION_TOKEN", "tok-1"}});
        QCOMPARE(output, QByteArray("second\nsent\n"));
        // The child may have ended before its messages are read here, so the list is polled until
        // it matches.
        QTRY_COMPARE(m_events,
                     (QStringList{"activate tok-1", "link https://example.org/a b", "paste"}));
        QVERIFY(!QFile::exists(handOverFile()));
    }

    // Without clipboard text there is nothing to paste: the child still reports "sent", but only
    // the activation arrives. The token comes from DESKTOP_STARTUP_ID here, as runSecond() has
    // removed XDG_ACTIVATION_TOKEN.
    void addLinkWithoutClipboardText()
    {
        startServer(false);
        QCOMPARE(runSecond({"/add", "x"}, {{"DESKTOP_STARTUP_ID", "x11-id"}}),
                 QByteArray("second\nsent\n"));
        QTRY_COMPARE(m_events, QStringList{"activate x11-id"});
    }

    // Paths travel through the hand-over file. The relative one is completed with the child's
    // working folder, the absolute ones stay as they are, and CR LF stands between them but not
    // after the last.
    void handOverOfPaths()
    {
        startServer(true);
        const QString work = m_env->path("work");
        QVERIFY(QDir().mkpath(work));
        QCOMPARE(runSecond({"--import", "rel dir/a.txt", "/abs/b c", QString::fromUtf8("/笔记")},
                           {}, work),
                 QByteArray("second\nsent\n"));
        // Read at the moment Paste New is asked for: the file is complete then.
        const QString expected =
            work + "/rel dir/a.txt\r\n/abs/b c\r\n" + QString::fromUtf8("/笔记");
        QTRY_COMPARE(m_events, (QStringList{"activate ", "paste " + expected}));
        QFile raw(handOverFile());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), encodeAnsi(expected)); // no byte order mark
    }

    void noArgumentsOnlyActivates()
    {
        startServer(true);
        QCOMPARE(runSecond({}, {}), QByteArray("second\nsent\n"));
        QTRY_COMPARE(m_events, QStringList{"activate "});
        QVERIFY(!QFile::exists(handOverFile()));
    }

    // The folder of this file does not exist, so the child cannot write its paths and reports
    // "unsent". The running window is still activated, but no paste may be asked for, since there
    // would be no paths to read.
    void unwritableHandOverFileAsksForNothing()
    {
        startServer(true);
        m_handOverFile = m_env->path("missing folder/snippet.tmp");
        QCOMPARE(runSecond({"/tmp/a.txt"}, {}), QByteArray("second\nunsent\n"));
        QTRY_COMPARE(m_events, QStringList{"activate "});
        // The comparison above returns as soon as the list matches. This wait gives a paste that
        // comes late the time to show up.
        QTest::qWait(200);
        QCOMPARE(m_events, QStringList{"activate "});
    }

    void strictMessages()
    {
        startServer(true);
        QLocalSocket socket;
        socket.connectToServer(m_server->paths().socketPath);
        // This succeeds although the server runs in the same thread: the system completes the
        // connection once it is queued at the listening socket, before the server accepts it.
        QVERIFY(socket.waitForConnected(2000));
        socket.write("quit\nlink x\nactivate\nPASTE\npaste\textra\n"
                     "activate\tgood\nlink\tbad\\q\nlink\tok\n");
        QTRY_COMPARE(m_events, (QStringList{"activate good", "link ok", "paste"}));
        socket.disconnectFromServer();
    }

    // The first line is too long by its "link" and tab plus 10 bytes, and a valid "paste" follows
    // it. The empty list shows that the server does not skip the long line and go on with the next
    // one.
    void overlongLineDropsTheConnection()
    {
        startServer(true);
        QLocalSocket socket;
        socket.connectToServer(m_server->paths().socketPath);
        QVERIFY(socket.waitForConnected(2000));
        socket.write("link\t" + QByteArray(kMaxHandOverLine + 10, 'x'));
        socket.write("\npaste\n");
        socket.flush();
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(m_events, QStringList());
    }

    // All 40 messages are valid. The first 16 are carried out, then the server closes the
    // connection and the other 24 have no effect.
    void messagesPerConnectionAreLimited()
    {
        startServer(true);
        QLocalSocket socket;
        socket.connectToServer(m_server->paths().socketPath);
        QVERIFY(socket.waitForConnected(2000));
        for (int i = 0; i < 40; ++i)
            socket.write("paste\n");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(m_events.size(), 16);
    }

    void staleSocketIsCleared()
    {
        // A socket file nobody listens on, as a crash leaves it.
        const InstancePaths paths = instancePaths(m_program, m_folder);
        // Plain system calls are used because QLocalServer removes its socket file when it closes,
        // while closing a bound descriptor leaves the file in place.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        // Zeroed, so the name copied without its terminator still ends in a NUL. This holds as
        // long as the path is shorter than sun_path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(paths.socketPath);
        std::memcpy(address.sun_path, name.constData(), name.size());
        // bind() creates the file. As listen() is not called, a connection to it is refused.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFile::exists(paths.socketPath));

        startServer(true);
        QVERIFY(m_server->isListening());
        QCOMPARE(runSecond({}, {}), QByteArray("second\nsent\n"));
        QTRY_COMPARE(m_events, QStringList{"activate "});
    }

    void crashedInstanceIsReplaced()
    {
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {"--child", "hold", m_program, m_folder});
        // The child prints its role after start() has returned, so its socket and lock exist from
        // here on.
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine(), QByteArray("first\n"));
        const InstancePaths paths = instancePaths(m_program, m_folder);
        QVERIFY(QFile::exists(paths.socketPath));
        QVERIFY(QFile::exists(paths.lockPath));

        ::kill(pid_t(holder.processId()), SIGKILL);
        // This also collects the dead child. Until then its process id stays in use, and a check
        // by id would still find the lock's owner.
        QVERIFY(holder.waitForFinished(10000));
        // Socket and lock are left behind.
        QVERIFY(QFile::exists(paths.socketPath));
        QVERIFY(QFile::exists(paths.lockPath));

        startServer(true);
        QVERIFY(m_server->isListening());
        QCOMPARE(runSecond({"/add", "after crash"}, {}), QByteArray("second\nsent\n"));
        QTRY_COMPARE(m_events, (QStringList{"activate ", "link after crash", "paste"}));
    }

    // Takes the socket file away from a running server in two ways. The listening descriptor
    // survives both, but no new start can reach it through the path, so the file has to be made
    // again.
    void deletedSocketIsRecreated()
    {
        startServer(true);
        const QString socketPath = m_server->paths().socketPath;
        QVERIFY(QFile::remove(socketPath));
        // The running instance notices and listens again, so a later start
        // reaches it instead of waiting for nobody.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(socketPath).exists(), 5000);
        QCOMPARE(runSecond({"/add", "after delete"}, {}), QByteArray("second\nsent\n"));
        QTRY_COMPARE(m_events, (QStringList{"activate ", "link after delete", "paste"}));

        // A plain file put in its place is replaced as well.
        QVERIFY(QFile::remove(socketPath));
        QFile imposter(socketPath);
        QVERIFY(imposter.open(QIODevice::WriteOnly));
        imposter.close();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(socketPath).isFile() == false, 5000);
        // The list still holds the three events of the first half.
        m_events.clear();
        QCOMPARE(runSecond({}, {}), QByteArray("second\nsent\n"));
        QTRY_COMPARE(m_events, QStringList{"activate "});
    }

    void silentLockHolderLeavesTheStartRunning()
    {
        // A live process holds the lock but answers on no socket (busy, or
        // its socket is gone): the new start runs on its own, soon.
        const InstancePaths paths = instancePaths(m_program, m_folder);
        // The holder is this very process, which is alive, so the lock is not stale as it is after
        // a crash.
        QLockFile holder(paths.lockPath);
        QVERIFY(holder.tryLock(0));
        RunningInstance instance(m_program, m_folder);
        QElapsedTimer clock;
        clock.start();
        // First therefore does not imply a listening server: a start that can neither take the
        // lock nor reach anybody gets this role too.
        QCOMPARE(instance.start(), RunningInstance::Role::First);
        QVERIFY(!instance.isListening());
        QVERIFY2(clock.elapsed() < 5000, QByteArray::number(clock.elapsed()).constData());
    }

    void racingFirstStartsEndWithOneServer()
    {
        constexpr int starts = 5;
        // 1.5 seconds ahead, to let all five processes load before the common moment.
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1500;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < starts; ++i) {
            auto child = std::make_unique<QProcess>();
            child->start(
                QCoreApplication::applicationFilePath(),
                {"--child", "race", m_program, m_folder, QString::number(startAt), "4000"});
            children.push_back(std::move(child));
        }
        int first = 0, second = 0;
        QByteArray firstOutput;
        // The children may end in any order, as QProcess keeps the output of one that has already
        // finished.
        for (auto &child : children) {
            QVERIFY(child->waitForFinished(30000));
            const QByteArray output = child->readAllStandardOutput();
            // Only the beginning is compared, because the activation count follows. A child that
            // printed anything else, such as "second\nunsent\n", fails the test with its output as
            // the message.
            if (output.startsWith("first\n")) {
                ++first;
                firstOutput = output;
            } else if (output == "second\nsent\n") {
                ++second;
            } else {
                QFAIL(output.constData());
            }
        }
        QCOMPARE(first, 1);
        QCOMPARE(second, starts - 1);
        // Every later start reached the one that listened.
        QCOMPARE(firstOutput, "first\nactivations " + QByteArray::number(starts - 1) + "\n");
    }

    void otherUsersAreShutOut()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to start a process as another user");
        startServer(true);
        const QString socketPath = m_server->paths().socketPath;
        struct stat info {
        };
        QCOMPARE(::stat(QFile::encodeName(socketPath).constData(), &info), 0);
        // The mask covers group and others; none of their bits may be set on the socket.
        QCOMPARE(int(info.st_mode & 0077), 0);

        // The folder and the socket keep the other user out...
        QCOMPARE(runOtherUser(socketPath), QByteArray("refused\n"));

        // ...and where both are opened up, the server still drops the peer.
        QVERIFY(::chmod(QFile::encodeName(m_env->root()).constData(), 0755) == 0);
        // Connecting needs search permission on every folder of the path and write permission on
        // the socket, so all three are opened.
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(socketPath).constData(), 0777) == 0);
        // "connected" only says that the system let the connection through. That the server
        // ignored the peer shows in the empty list after the wait.
        QCOMPARE(runOtherUser(socketPath), QByteArray("connected\n"));
        QTest::qWait(200);
        QCOMPARE(m_events, QStringList());
    }

private:
    // The child's command line and the pasteNew handler both take the path from here, so the two
    // sides use the same file. An empty m_handOverFile means the default.
    QString handOverFile() const
    {
        return m_handOverFile.isEmpty() ? m_env->path("snippet.tmp") : m_handOverFile;
    }

    void startServer(bool clipboardHasText)
    {
        m_server = std::make_unique<RunningInstance>(m_program, m_folder);
        // A fixed answer in place of the real clipboard, so the result does not depend on the
        // desktop.
        m_server->setClipboardHasText([clipboardHasText] { return clipboardHasText; });
        QCOMPARE(m_server->start(), RunningInstance::Role::First);
        QVERIFY(m_server->isListening());
        // An event is the signal's name, a space and its value, so an activation without a token
        // reads "activate " with the space at the end.
        connect(m_server.get(), &RunningInstance::activate, this,
                [this](const QString &token) { m_events << "activate " + token; });
        connect(m_server.get(), &RunningInstance::setHandOverLink, this,
                [this](const QString &link) { m_events << "link " + link; });
        connect(m_server.get(), &RunningInstance::pasteNew, this, [this] {
            // Read inside the handler, at the moment of the signal. No paths, as after a
            // handed-over link, gives a plain "paste".
            const QStringList paths = readHandOverPaths(handOverFile());
            m_events << (paths.isEmpty() ? QString("paste")
                                         : "paste " + paths.join(QStringLiteral("\r\n")));
        });
    }

    // Runs a second start and returns what it printed; the server keeps
    // answering meanwhile.
    QByteArray runSecond(const QStringList &arguments,
                         const QList<std::pair<QString, QString>> &environment,
                         const QString &workingFolder = QString())
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Tokens inherited from the session that runs the tests would turn up in the "activate"
        // events.
        env.remove("XDG_ACTIVATION_TOKEN");
        env.remove("DESKTOP_STARTUP_ID");
        for (const auto &[name, value] : environment)
            env.insert(name, value);
        child.setProcessEnvironment(env);
        if (!workingFolder.isEmpty())
            child.setWorkingDirectory(workingFolder);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{"--child", "second", m_program, m_folder, handOverFile()} +
                        arguments);
        // After 20 seconds the loop gives up and the output so far is returned; the QProcess
        // destructor then kills the child.
        QDeadlineTimer deadline(20000);
        while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // One long waitForFinished() would block this thread and with it the server the child
            // is talking to. Short turns serve both.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            child.waitForFinished(10);
        }
        return child.readAllStandardOutput();
    }

    // Waits in turns like runSecond(), so that the server can deal with the peer while the child
    // is still connected.
    QByteArray runOtherUser(const QString &socketPath)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--child", "otheruser", socketPath});
        QDeadlineTimer deadline(20000);
        while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            child.waitForFinished(10);
        }
        return child.readAllStandardOutput();
    }

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<RunningInstance> m_server;
    QString m_folder;
    QString m_program;
    QString m_handOverFile;
    // In order of arrival, which the tests compare as well.
    QStringList m_events;
};

// The child branch comes first because runChild() creates its own application object and QtTest
// does not know these arguments. More than two arguments means that a mode follows --child.
int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication application(argc, argv);
    TestInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance.moc"
