/*
 * Runs Xvfb and, if asked, openbox as child processes and points other programs at that display.
 * start() has to succeed first, because it learns the display number that environment() hands to
 * the window manager and to the tools. The two start calls report failure as false with a reason,
 * and a child still running after that is stopped by the destructor.
 */
#include "support/xserver.h"

#include <QDeadlineTimer>
#include <QThread>

namespace zettors::test
{

namespace
{

// Asks politely, waits up to five seconds, then kills. A process that never started is left alone,
// so the destructor needs no record of what was started.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

TestXServer::TestXServer(QSize screen) : m_screen(screen) {}

TestXServer::~TestXServer()
{
    // The window manager is a client of the server, so it goes first; otherwise it would lose its
    // display while running.
    stop(m_windowManager);
    stop(m_server);
}

// `error` must not be null; it is written only on failure.
bool TestXServer::start(QString *error)
{
    // With -displayfd 1 the server picks a free display and writes its number to standard output,
    // so test runs side by side do not collide.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height()),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000)) {
        *error = QStringLiteral("Xvfb: ") + m_server.errorString();
        return false;
    }
    QByteArray number;
    // The line break marks the number as complete: "12\n" may arrive in pieces, and a lone "1"
    // would name another display.
    for (QDeadlineTimer until(10000); !number.endsWith('\n') && !until.hasExpired();) {
        m_server.waitForReadyRead(100);
        number += m_server.readAllStandardOutput();
    }
    if (!number.endsWith('\n')) {
        *error = QStringLiteral("the X server gave no display number");
        return false;
    }
    // "12\n" becomes ":12".
    m_display = u':' + QString::fromLatin1(number.trimmed());
    return true;
}

bool TestXServer::startWindowManager(QString *error)
{
    m_windowManager.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    // Openbox's complaints appear among the test's own error output.
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start(QStringLiteral("openbox"), {});
    if (!m_windowManager.waitForStarted(5000)) {
        *error = QStringLiteral("openbox: ") + m_windowManager.errorString();
        return false;
    }
    // An EWMH window manager names its check window on the root window once
    // it has taken the screen over.
    for (QDeadlineTimer until(10000); !until.hasExpired(); QThread::msleep(50)) {
        // A window manager that has ended will not take the screen over, so the wait stops early
        // and the reason below gives its exit code.
        if (m_windowManager.state() != QProcess::Running)
            break;
        const QString check =
            output(QStringLiteral("xprop"),
                   {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        // Xprop prints this phrase when the property holds a window; until then its answer lacks
        // it and the loop asks again.
        if (check.contains(QLatin1String("window id")))
            return true;
    }
    *error = m_windowManager.state() == QProcess::Running
                 ? QStringLiteral("openbox did not take the screen over")
                 : QStringLiteral("openbox ended: exit code %1").arg(m_windowManager.exitCode());
    return false;
}

// Works on its own copy of `base`. A sanitizer option is appended, not replaced: "a=1" becomes
// "a=1:strict_string_checks=0", where the later setting wins.
QProcessEnvironment TestXServer::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_display);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // libxkbcommon-x11 calls strndup on a keymap name without a terminating
    // NUL, which strndup allows; the sanitizer's strict string checks would
    // end the program inside Qt's xcb start-up.
    if (base.contains(QStringLiteral("ASAN_OPTIONS")))
        base.insert(QStringLiteral("ASAN_OPTIONS"), base.value(QStringLiteral("ASAN_OPTIONS")) +
                                                        QStringLiteral(":strict_string_checks=0"));
    // These tokens belong to the desktop launch that started the tests and mean nothing on this
    // display.
    base.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    base.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    return base;
}

bool TestXServer::tool(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess process;
    process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    process.start(program, arguments);
    // Also false when the program could not be started; the kill then has nothing to do.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    // Reached only on success, so a failed run leaves the caller's string as it was.
    if (output) {
        *output = QString::fromUtf8(process.readAllStandardOutput());
        while (output->endsWith(u'\n'))
            output->chop(1);
    }
    return true;
}

// Empty also when the tool succeeded but printed nothing; call tool() where that difference
// matters.
QString TestXServer::output(const QString &program, const QStringList &arguments) const
{
    QString text;
    return tool(program, arguments, &text) ? text : QString();
}

} // namespace zettors::test
