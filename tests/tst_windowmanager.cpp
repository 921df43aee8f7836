// The main window under a real window manager (Openbox in an X server of the
// test's own), driven with xdotool as a user's keyboard and mouse would: the
// first placement centres the whole window, frame included; Top Level
// (Ctrl+F11) on and off, and the help window (F1, then Esc) while it is on,
// leave the window active with the keyboard focus where it was, so the keys
// typed next reach the record box. What reached it is read back from the
// notebook after Save.
//
// The test executable doubles as the program (support/programmain.h).

#include "startup/connstring.h"
#include "store/engine.h"
#include "support/programmain.h"
#include "support/testenvironment.h"
#include "support/xserver.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

using namespace zettors;

namespace
{

constexpr char kMainWindowName[] = "^Zettors - ";

} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void placementAndFocusUnderAWindowManager()
    {
        test::TestEnvironment env;
        const QString program = test::portableProgramCopy(env);
        QVERIFY(!program.isEmpty());
        const QString folder = env.path("prog");

        test::TestXServer x(QSize(1280, 900));
        QString error;
        QVERIFY2(x.start(&error), qPrintable(error));
        QVERIFY2(x.startWindowManager(&error), qPrintable(error));
        m_x = &x;

        QProcessEnvironment environment = x.environment(QProcessEnvironment::systemEnvironment());
        environment.insert(test::kRunProgram, "1");
        QProcess zettors;
        zettors.setProcessEnvironment(environment);
        zettors.setProcessChannelMode(QProcess::ForwardedChannels);
        zettors.start(program, {});
        QVERIFY(zettors.waitForStarted());

        // Placed once the window manager has framed it and the program has
        // fitted the frame into the placement.
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindow().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(frameExtents(mainWindow()).top() > 0, 10000);
        QRect frame;
        QTRY_VERIFY_WITH_TIMEOUT(settled(frame), 10000);
        // Left 12 %, top 16 %, 76 % by 68 % of the screen: centred, frame
        // included (a pixel of rounding either way).
        const QSize s = x.screen();
        const QString where = QStringLiteral("frame %1,%2 %3x%4")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height());
        QVERIFY2(qAbs(frame.width() - s.width() * 0.76) <= 1, qPrintable(where));
        QVERIFY2(qAbs(frame.height() - s.height() * 0.68) <= 1, qPrintable(where));
        QVERIFY2(qAbs(frame.x() - (s.width() - frame.right() - 1)) <= 1, qPrintable(where));
        QVERIFY2(qAbs(frame.y() - (s.height() - frame.bottom() - 1)) <= 1, qPrintable(where));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), mainWindow(), 10000);

        // Into the record box, then type around Top Level on.
        const QRect client = clientRect(mainWindow());
        QVERIFY(x.tool("xdotool", {"mousemove", "--window", mainWindow(),
                                   QString::number(client.width() * 55 / 100),
                                   QString::number(client.height() * 55 / 100), "click", "1"}));
        type("alpha");
        key("ctrl+F11");
        QTRY_VERIFY_WITH_TIMEOUT(isAbove(mainWindow()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), mainWindow(), 10000);
        QCOMPARE(clientRect(mainWindow()), client);
        type(" beta");

        // The help window takes the focus; Esc closes it and the window
        // that is made anew for the top band gets it back.
        key("F1");
        QTRY_VERIFY_WITH_TIMEOUT(!activeWindow().isEmpty() && activeWindow() != mainWindow(),
                                 10000);
        key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindow().isEmpty() && activeWindow() == mainWindow(), 10000);
        QVERIFY(isAbove(mainWindow()));
        QCOMPARE(clientRect(mainWindow()), client);
        type(" gamma");

        key("ctrl+F11");
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindow().isEmpty() && !isAbove(mainWindow()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), mainWindow(), 10000);
        QCOMPARE(clientRect(mainWindow()), client);
        type(" delta");
        key("ctrl+s");

        const QString database = folder + "/Zettors.mdb";
        QTRY_COMPARE_WITH_TIMEOUT(storedTexts(database),
                                  QStringList{QStringLiteral("alpha beta gamma delta")}, 10000);

        zettors.terminate();
        QVERIFY(zettors.waitForFinished(10000));
        m_x = nullptr;
    }

private:
    // The visible main window's id; empty while there is none.
    QString mainWindow() const
    {
        return m_x->output("xdotool", {"search", "--onlyvisible", "--name", kMainWindowName})
            .section(u'\n', 0, 0);
    }
    QString activeWindow() const { return m_x->output("xdotool", {"getactivewindow"}); }

    void key(const QString &keys) const { QVERIFY(m_x->tool("xdotool", {"key", keys})); }
    void type(const QString &text) const
    {
        QVERIFY(m_x->tool("xdotool", {"type", "--delay", "20", text}));
    }

    bool isAbove(const QString &window) const
    {
        return m_x->output("xprop", {"-id", window, "_NET_WM_STATE"})
            .contains(QLatin1String("_NET_WM_STATE_ABOVE"));
    }

    // The client area on the screen, from xwininfo.
    QRect clientRect(const QString &window) const
    {
        const QString info = m_x->output("xwininfo", {"-id", window});
        auto number = [&](const char *label) {
            const QRegularExpression pattern(QLatin1String(label) + QLatin1String(":\\s+(-?\\d+)"));
            return pattern.match(info).captured(1).toInt();
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                     number("Width"), number("Height"));
    }

    // The frame's widths as the window manager announces them: left, top,
    // right and bottom in the margins' fields of the same name.
    QMargins frameExtents(const QString &window) const
    {
        const QString text = m_x->output("xprop", {"-id", window, "_NET_FRAME_EXTENTS"});
        const QRegularExpressionMatch m =
            QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(text);
        if (!m.hasMatch())
            return {};
        return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                        m.captured(4).toInt());
    }

    // The whole window's rectangle, once two looks a moment apart agree.
    bool settled(QRect &frame) const
    {
        const QString window = mainWindow();
        const QRect first = clientRect(window).marginsAdded(frameExtents(window));
        QTest::qWait(300);
        frame = clientRect(window).marginsAdded(frameExtents(window));
        return frame == first && frame.width() > 0;
    }

    // The texts of the program's table.
    static QStringList storedTexts(const QString &database)
    {
        if (!QFile::exists(database))
            return {};
        Connection db(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + database);
        if (!db.isOpen())
            return {};
        QStringList texts;
        Statement rows(db, QStringLiteral("SELECT ZTTEXT FROM Memo ORDER BY ID"));
        while (rows.next())
            texts.append(rows.text(0));
        return texts;
    }

    test::TestXServer *m_x = nullptr;
};

ZETTORS_TEST_OR_PROGRAM_MAIN(TestWindowManager)

#include "tst_windowmanager.moc"
