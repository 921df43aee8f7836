#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace zettors
{

// The window's action with this object name, created (parented to the window,
// without caption or shortcut) when the window has none yet. Whoever comes
// first creates it; the menu tree later gives it its caption and key and
// places it.
QAction *namedAction(QWidget &window, const QString &name);

// As namedAction, for an entry that is a separator line.
QAction *namedSeparator(QWidget &window, const QString &name);

// The window's menu with this object name; nullptr when there is none.
QMenu *namedMenu(const QWidget &window, const QString &name);

} // namespace zettors
