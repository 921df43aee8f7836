#pragma once

// The single-instance part of start-up: find out whether another instance
// runs (and hand this start's command line over to it), else become the
// running instance, create the send-to entries once, and install the desktop
// launcher. Then the main window connects itself to the instance.

#include <QStringList>

#include <functional>

class QObject;
class QWidget;

namespace zettors
{

class RunningInstance;

struct InstanceStartup {
    // The command line went to the running instance: end the process
    // without showing anything.
    bool endNow = false;
    // First start: the instance, owned by the given owner; null when ending.
    RunningInstance *instance = nullptr;
};

// Uses the program files fixed in app(). `arguments` are the command line's
// arguments without the program itself.
InstanceStartup startAsInstance(QObject *owner, const QStringList &arguments);

// A later start's requests reach the window: it comes to the front, the /add
// link goes to setHandOverLink (the main state's hand-over link), and Paste
// New runs the window's Paste New command.
void connectToWindow(RunningInstance *instance, QWidget *window,
                     std::function<void(const QString &)> setHandOverLink,
                     std::function<void()> pasteNew);

} // namespace zettors
