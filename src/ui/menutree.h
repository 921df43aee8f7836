#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace zettors
{

class DatabaseCommands;
class MaintenanceCommands;
class StickyCommands;
class WindowCommands;
class frmMain;

// The main window's menu tree: the Home, Edit and Data menus, the command
// bar, the "f", "s" and "?" entries at the right end of the bar and the
// popups, built from the menu table (ui/menutree_table.h) after every command
// class has made its actions. An entry whose action no command class made is
// still created (it does nothing until its feature exists).
//
// Also the commands of the tree itself: the command bar dispatch, the
// "Search:" and "Find:" labels as menu buttons, Help, Options, Top Level and
// Exit, and the window-level keys (F1 released anywhere; menu keys that win
// over the focused text box).
class MenuTree final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuTree)

public:
    // The window's command classes and its menu tree, created on the first call.
    static MenuTree &attach(frmMain &window);

    frmMain &window() const { return m_window; }
    WindowCommands &commands() const { return *m_commands; }
    DatabaseCommands &database() const { return *m_database; }
    StickyCommands &sticky() const { return *m_sticky; }
    MaintenanceCommands &maintenance() const { return *m_maintenance; }

    // The entry or menu of that name (nullptr when the tree has none).
    QAction *action(const QString &name) const;
    QMenu *menu(const QString &name) const;
    // The part of the bar at its right end ("f", "s", "?").
    QMenuBar *rightEnd() const { return m_rightEnd; }

    // Sets every caption of the table in the run's language, and the labels'.
    void applyCaptions();

    // Command bar entry index (0..11); other indexes do nothing.
    void mnu_top_Click(int index);
    // A mouse button released on label index (0 "Search:", 1 "Find:").
    void lblRemarks_MouseUp(int index, qint16 button);
    void mnu_help_Click();    // options dialog on tab 3
    void mnu_options_Click(); // options dialog on tab 0
    void mnu_quit_Click();
    void mnu_ontop_Click(); // after the entry has inverted its mark

    // Opens the options dialog modally on a tab; installed by the options
    // dialog. Empty: Help and Options open nothing.
    std::function<void(int tab)> showOptionsDialog;
    // Opens a popup menu at a global position; tests replace it.
    std::function<void(QMenu *menu, const QPoint &global)> openPopup;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MenuTree(frmMain &window);
    void build();
    QAction *findOrCreateAction(const QString &name);
    QMenu *findOrCreateMenu(const QString &name);
    void connectOwnCommands();
    void showOptions(int tab);
    void insertTitleLine();
    bool belongsToWindow(QObject *object) const;
    bool isMenuKey(int key, Qt::KeyboardModifiers modifiers) const;

    frmMain &m_window;
    WindowCommands *m_commands = nullptr;
    DatabaseCommands *m_database = nullptr;
    StickyCommands *m_sticky = nullptr;
    MaintenanceCommands *m_maintenance = nullptr;
    QMenuBar *m_rightEnd = nullptr;
};

} // namespace zettors
