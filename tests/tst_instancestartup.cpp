/*
 * Lets two later starts in the same process reach a first one and follows their effect up to a
 * real window: a link, two paste requests and a return from the minimized state. The first start
 * keeps an instance; the later ones get endNow and no instance. Program path and hand-over file
 * are global and have to be set before the first start.
 */
#include "ui/instancestartup.h"

#include "startup/appstate.h"
#include "startup/programfiles.h"
#include "support/testenvironment.h"
#include "ui/instance.h"
#include "widgets/launcher.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTest>
#include <QWidget>

using namespace zettors;

class TestInstanceStartup : public QObject
{
    Q_OBJECT

private slots:
    void secondStartReachesTheWindow()
    {
        test::TestEnvironment env;
        setProgramFiles(env.path("prog/zettors"));
        app().settingsFile = env.path("zettors.ini");
        app().handOverFile = env.path("snippet.tmp");
        // The current launcher is shared by the whole process. Clearing it shows that
        // startAsInstance() sets one, and the old one is put back at the end.
        Launcher *before = Launcher::current();
        Launcher::setCurrent(nullptr);

        QObject owner;
        const InstanceStartup first = startAsInstance(&owner, {});
        QVERIFY(!first.endNow);
        QVERIFY(first.instance);
        QVERIFY(first.instance->isListening());
        QVERIFY(Launcher::current()); // the desktop launcher

        QWidget window;
        window.showMinimized();
        QString link;
        int pastes = 0;
        connectToWindow(
            first.instance, &window, [&link](const QString &l) { link = l; },
            [&pastes] { ++pastes; });
        QGuiApplication::clipboard()->setText("clipboard text");

        // Another start of the same program file hands over and ends.
        QObject otherOwner;
        const InstanceStartup second = startAsInstance(&otherOwner, {"/add", "the link"});
        QVERIFY(second.endNow);
        QVERIFY(!second.instance);

        // The message arrives through the event loop, so the count is polled.
        QTRY_COMPARE(pastes, 1);
        QCOMPARE(link, QString("the link"));
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());

        // Paths go through the hand-over file.
        const InstanceStartup third = startAsInstance(&otherOwner, {"--import", "/tmp/x y"});
        QVERIFY(third.endNow);
        QTRY_COMPARE(pastes, 2);
        QCOMPARE(readHandOverPaths(app().handOverFile), QStringList{"/tmp/x y"});
        Launcher::setCurrent(before);
    }
};

QTEST_MAIN(TestInstanceStartup)
#include "tst_instancestartup.moc"
