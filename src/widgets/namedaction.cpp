/*
 * Looks up a window's actions and menus by object name, creating a missing action so that later
 * requests share it.
 */
#include "widgets/namedaction.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace zettors
{

QAction *namedAction(QWidget &window, const QString &name)
{
    if (auto *existing = window.findChild<QAction *>(name))
        return existing;
    auto *action = new QAction(&window);
    // Without the name the lookup above would miss this action and the next call would add
    // another.
    action->setObjectName(name);
    return action;
}

QAction *namedSeparator(QWidget &window, const QString &name)
{
    QAction *action = namedAction(window, name);
    action->setSeparator(true);
    return action;
}

QMenu *namedMenu(const QWidget &window, const QString &name)
{
    return window.findChild<QMenu *>(name);
}

} // namespace zettors
