#pragma once

// An X server of the test's own (Xvfb on a display it picks itself), and on
// request a real window manager on it, for tests that drive the program on
// the xcb platform the way a desktop would.

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

namespace zettors::test
{

class TestXServer final
{
public:
    explicit TestXServer(QSize screen = QSize(1024, 768));
    ~TestXServer();
    TestXServer(const TestXServer &) = delete;
    TestXServer &operator=(const TestXServer &) = delete;

    // Starts Xvfb and waits for its display number; false with a reason.
    bool start(QString *error);
    // Starts Openbox and waits until it manages the screen (it names itself
    // on the root window); false with a reason.
    bool startWindowManager(QString *error);

    QSize screen() const { return m_screen; }
    QString display() const { return m_display; }
    // base with DISPLAY set and the Qt platform xcb.
    QProcessEnvironment environment(QProcessEnvironment base) const;
    // Runs an X tool (xdotool, xprop, xwininfo) on this display; true when
    // it ran and succeeded. output (optional) gets what it printed, without
    // the trailing line break.
    bool tool(const QString &program, const QStringList &arguments,
              QString *output = nullptr) const;
    // Its output; empty when it failed.
    QString output(const QString &program, const QStringList &arguments) const;

private:
    QSize m_screen;
    QString m_display;
    QProcess m_server;
    QProcess m_windowManager;
};

} // namespace zettors::test
