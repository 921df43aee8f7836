#include "ui/instancestartup.h"

#include "startup/appstate.h"
#include "transfer/launcher_real_ui.h"
#include "transfer/shortcuts.h"
#include "ui/instance.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

namespace zettors
{

InstanceStartup startAsInstance(QObject *owner, const QStringList &arguments)
{
    InstanceStartup result;
    auto *instance = new RunningInstance(app().programFile, owner);
    switch (instance->start()) {
    case RunningInstance::Role::Second:
        instance->handOver(arguments, QDir::currentPath(), app().handOverFile);
        delete instance;
        result.endNow = true;
        return result;
    case RunningInstance::Role::First:
        break;
    }
    result.instance = instance;

    // An installed copy's menu entry comes with its package.
    runShortcutStep({app().programFolder, app().programName, app().programFile, {}, app().portable});
    if (!Launcher::current()) {
        static DesktopLauncher desktop;
        Launcher::setCurrent(&desktop);
    }
    return result;
}

void connectToWindow(RunningInstance *instance, QWidget *window,
                     std::function<void(const QString &)> setHandOverLink,
                     std::function<void()> pasteNew)
{
    if (!instance || !window)
        return;
    QPointer<QWidget> target(window);
    QObject::connect(instance, &RunningInstance::activate, window,
                     [target](const QString &token) { bringToFront(target, token); });
    QObject::connect(instance, &RunningInstance::setHandOverLink, window,
                     [setHandOverLink](const QString &link) {
                         if (setHandOverLink)
                             setHandOverLink(link);
                     });
    // Queued: Paste New may import a whole folder, which lets the event loop
    // run; it must not run inside the socket's own read notification, whose
    // connection can close and be deleted meanwhile.
    QObject::connect(
        instance, &RunningInstance::pasteNew, window,
        [pasteNew] {
            if (pasteNew)
                pasteNew();
        },
        Qt::QueuedConnection);
}

} // namespace zettors
