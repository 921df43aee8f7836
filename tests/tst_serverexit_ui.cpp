// A server listing still waiting for a silent server when the window goes:
// the lister ends its worker before it is gone, and the program, closed with
// the database menu open on such a server, ends at once and cleanly (the
// sanitizer build runs this same test and reports nothing).

#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "store/serverlisting.h"
#include "support/programmain.h"
#include "support/silentport.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

using namespace zettors;
using namespace zettors::test;

namespace
{

constexpr char kCloseAtOnce[] = "ZETTORS_TEST_CLOSE_AT_ONCE";

QString silentConn(int port)
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=far;"
                          "User ID=nobody")
        .arg(port);
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// In the child: once the window is up and a listing waits for its server,
// opens the database menu, says how many wait, and closes every window.
void closeWithListingInFlight()
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<QMainWindow *>(top);
            if (!window || !window->isVisible())
                continue;
            const QList<ServerLister *> listers = window->findChildren<ServerLister *>();
            auto *menu = window->findChild<QMenu *>(QStringLiteral("mnu_switchto"));
            if (listers.isEmpty() || !menu || listers.first()->running() == 0)
                continue;
            poll->stop();
            menu->popup(window->mapToGlobal(QPoint(10, 10)));
            std::printf("waiting %d\nclosing\n", listers.first()->running());
            std::fflush(stdout);
            QApplication::closeAllWindows();
            return;
        }
    });
    poll->start(20);
}

} // namespace

class tst_serverexit_ui : public QObject
{
    Q_OBJECT

private slots:
    void listerEndsItsWaitingWorker();
    void programClosedWithListingInFlight();
};

void tst_serverexit_ui::listerEndsItsWaitingWorker()
{
    SilentPort silent;
    QVERIFY(silent.port() > 0);
    const int before = threadCount();
    auto *lister = new ServerLister;
    QSignalSpy answers(lister, &ServerLister::listed);
    lister->list(silentConn(silent.port()), 1);
    QTest::qWait(300);
    QCOMPARE(lister->running(), 1);
    QCOMPARE(threadCount(), before + 1);

    QElapsedTimer ending;
    ending.start();
    delete lister;
    // Its worker looks at the stop every tenth of a second; the connection
    // would wait five.
    QVERIFY2(ending.elapsed() < 1000, qPrintable(QString::number(ending.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 1000);
    QCOMPARE(answers.size(), 0);
}

void tst_serverexit_ui::programClosedWithListingInFlight()
{
    TestEnvironment env;
    const QString program = portableProgramCopy(env);
    QVERIFY(!program.isEmpty());
    SilentPort silent;
    QVERIFY(silent.port() > 0);
    // The program's own settings file, beside it.
    app().settingsFile = QFileInfo(program).absolutePath() + QStringLiteral("/zettors.ini");
    writeSetting(Setting::serverConns, silentConn(silent.port()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRunProgram), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kCloseAtOnce), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, {});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("closing\n"), 30000);
    QElapsedTimer ending;
    ending.start();
    QVERIFY(child.waitForFinished(10000));
    const qint64 took = ending.elapsed();
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(said.contains("waiting 1\n"), said.constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "ThreadSanitizer",
                               "runtime error:"})
        QVERIFY2(!errors.contains(report), errors.constData());
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(kRunProgram)) {
        if (qEnvironmentVariableIsSet(kCloseAtOnce))
            closeWithListingInFlight();
        return runProgram(application);
    }
    TestEnvironment environment;
    tst_serverexit_ui test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverexit_ui.moc"
