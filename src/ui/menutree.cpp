/*
 * Builds the window's menus, command bar and shortcuts from tables and handles the keys, label
 * clicks and bar symbols that belong to the tree itself. Object names among the window's children
 * are the link between the tables, the command classes and this code: the command classes make
 * their named actions first, build() places those it finds and creates the rest, and the tree then
 * connects its own handlers. From then on an application-wide event filter turns F1, Ctrl+/ and
 * clicks on the two labels into calls of those handlers.
 */
#include "ui/menutree.h"

#include "widgets/windowservices.h"

#include "browse/recorddisplay_ui.h"
#include "browse/stickycommands_ui.h"
#include "browse/titlelist_ui.h"
#include "editing/recordcommands_ui.h"
#include "editing/textcommands_ui.h"
#include "editing/textpopup_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "ui/databasecommands.h"
#include "ui/frmmain.h"
#include "ui/maintenancecommands.h"
#include "ui/menutree_table.h"
#include "widgets/mouseargs.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/twips.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <vector>

namespace zettors
{

namespace
{

// A null Chinese text makes the English one serve in both languages.
QString caption(const char *english, const char *chinese)
{
    if (chinese && app().chinese)
        return QString::fromUtf8(chinese);
    return QString::fromUtf8(english);
}

} // namespace

// One tree per window: a later call gets the existing one, so the application-wide filter and the
// connections are not set up twice. The window is the tree's parent and deletes it.
MenuTree &MenuTree::attach(frmMain &window)
{
    if (auto *existing = window.findChild<MenuTree *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new MenuTree(window);
}

MenuTree::MenuTree(frmMain &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("menuTree"));
    // popup() returns at once and does not wait for a choice, so code after an openPopup call must
    // not expect the menu to be closed.
    openPopup = [](QMenu *menu, const QPoint &global) { menu->popup(global); };

    // Every command class first: the tree places the actions they made.
    m_commands = &WindowCommands::attach(window);
    m_database = new DatabaseCommands(*m_commands);
    m_sticky = new StickyCommands(window, m_commands->titleList());
    m_maintenance = new MaintenanceCommands(window, m_commands->titleList());
    if (!window.findChild<TextCommands *>(QString(), Qt::FindDirectChildrenOnly))
        new TextCommands(window);
    // The text popup holds the RegEx menu, which the inline find fills.
    findOrCreateMenu(QStringLiteral("mnu_rePopUp"));
    if (!window.findChild<TextPopup *>(QString(), Qt::FindDirectChildrenOnly))
        new TextPopup(window);

    // The order matters: connectOwnCommands() uses the results of action() unchecked, and some of
    // those actions may exist only once build() has made them.
    build();
    connectOwnCommands();

    // The keys and clicks this tree handles are taken before any control sees
    // them: F1 released anywhere, the menu keys over text boxes, the labels.
    qApp->installEventFilter(this);
}

// Null when there is no such action. The search covers all descendants of the window, not just
// direct children, so a name has to be unique among its actions.
QAction *MenuTree::action(const QString &name) const
{
    return m_window.findChild<QAction *>(name);
}

QMenu *MenuTree::menu(const QString &name) const
{
    return m_window.findChild<QMenu *>(name);
}

// Reusing an action keeps the connections its command class made. A name found nowhere gets a bare
// action that the window owns and that does nothing until someone connects it.
QAction *MenuTree::findOrCreateAction(const QString &name)
{
    if (QAction *existing = action(name))
        return existing;
    auto *created = new QAction(&m_window);
    created->setObjectName(name);
    return created;
}

QMenu *MenuTree::findOrCreateMenu(const QString &name)
{
    if (QMenu *existing = menu(name))
        return existing;
    auto *created = new QMenu(&m_window);
    created->setObjectName(name);
    return created;
}

void MenuTree::build()
{
    QMenuBar *bar = m_window.menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // The command bar is part of the window: a desktop's global menu would
    // take it away from the record it acts on.
    bar->setNativeMenuBar(false);
    // A second menu bar, placed in the corner of the first one, keeps its entries at the right
    // edge while the others line up from the left.
    m_rightEnd = new QMenuBar(bar);
    m_rightEnd->setObjectName(QStringLiteral("rightEnd"));

    for (const MenuSpec &menuEntry : menuTable()) {
        QMenu *top = findOrCreateMenu(QString::fromLatin1(menuEntry.name));
        if (menuEntry.place == MenuSpec::Place::Bar)
            bar->addMenu(top);
        else if (menuEntry.place == MenuSpec::Place::RightEnd)
            m_rightEnd->addMenu(top);

        // The menus being filled, innermost last. Submenu pushes one, SubmenuEnd pops it, and
        // back() takes the next entry. With the entries a, Submenu s, b, SubmenuEnd, c, the top
        // menu gets a, s and c, and s gets b. The table must keep the two kinds balanced: one
        // SubmenuEnd too many would empty the vector, and back() would then be undefined.
        std::vector<QMenu *> open{top};
        for (const MenuEntrySpec &entry : menuEntry.entries) {
            const QString name = QString::fromLatin1(entry.name);
            switch (entry.kind) {
            case MenuEntrySpec::Kind::SubmenuEnd:
                open.pop_back();
                break;
            case MenuEntrySpec::Kind::Submenu: {
                QMenu *sub = findOrCreateMenu(name);
                open.back()->addMenu(sub);
                open.push_back(sub);
                break;
            }
            case MenuEntrySpec::Kind::Separator: {
                QAction *separator = findOrCreateAction(name);
                separator->setSeparator(true);
                open.back()->addAction(separator);
                break;
            }
            case MenuEntrySpec::Kind::Action: {
                QAction *command = findOrCreateAction(name);
                if (entry.key[0] != '\0') {
                    // Portable text reads the table's keys the same way on each platform and in
                    // each language. Adding the action to the window below also matters to
                    // isMenuKey(), which searches the window's own actions: a key left out there
                    // would stay with a text box that wants it.
                    command->setShortcut(QKeySequence::fromString(QString::fromLatin1(entry.key),
                                                                  QKeySequence::PortableText));
                    command->setShortcutContext(Qt::WindowShortcut);
                    // A key must work wherever its entry sits, popups included.
                    m_window.addAction(command);
                }
                // Either flag makes the entry checkable, and Checked also sets it at the start.
                // setChecked() emits toggled but not triggered, so handlers connected to triggered
                // do not run during the build.
                if (entry.flags & (MenuEntrySpec::Checkable | MenuEntrySpec::Checked)) {
                    command->setCheckable(true);
                    command->setChecked(entry.flags & MenuEntrySpec::Checked);
                }
                command->setVisible(!(entry.flags & MenuEntrySpec::Hidden));
                open.back()->addAction(command);
                break;
            }
            }
        }
    }

    const QList<CommandBarSpec> &symbols = commandBarTable();
    // Table row i describes mnu_top[i], so both must keep the same order and the table needs at
    // least twelve rows.
    for (int i = 0; i < 12; ++i) {
        QAction *entry = m_window.mnu_top[i];
        bar->addAction(entry);
        entry->setVisible(!symbols.at(i).hidden);
        entry->setEnabled(true);
    }
    m_rightEnd->addAction(findOrCreateAction(QString::fromLatin1(kHelpEntryName)));
    bar->setCornerWidget(m_rightEnd, Qt::TopRightCorner);

    applyCaptions();
}

// Sets texts only, so it can run again after the language changes. It needs build() to have run,
// because the menus and actions it looks up by name are used unchecked.
void MenuTree::applyCaptions()
{
    for (const MenuSpec &menuEntry : menuTable()) {
        QMenu *top = menu(QString::fromLatin1(menuEntry.name));
        // A menu opened on its own shows no title, so popups get none.
        if (menuEntry.place != MenuSpec::Place::Popup)
            top->setTitle(caption(menuEntry.english, menuEntry.chinese));
        for (const MenuEntrySpec &entry : menuEntry.entries) {
            const QString name = QString::fromLatin1(entry.name);
            if (entry.kind == MenuEntrySpec::Kind::Submenu)
                menu(name)->setTitle(caption(entry.english, entry.chinese));
            else if (entry.kind == MenuEntrySpec::Kind::Action)
                action(name)->setText(caption(entry.english, entry.chinese));
        }
    }
    // The table's symbols go in first; the two checks after the loop then replace those of entries
    // 8 and 9 where the state asks for it. isHidden() looks at the box's own state, so it also
    // answers rightly before the window is shown, when isVisible() would be false.
    const QList<CommandBarSpec> &symbols = commandBarTable();
    for (int i = 0; i < 12; ++i)
        m_window.mnu_top[i]->setText(QString::fromUtf8(symbols.at(i).caption));
    // The states that change while the program runs keep their current symbol.
    if (!m_window.txtShowNoWrap->isHidden())
        m_window.mnu_top[8]->setText(QStringLiteral("Ξ"));
    if (m_window.mnu_hidelst->isChecked())
        m_window.mnu_top[9]->setText(QStringLiteral("|"));
    action(QString::fromLatin1(kHelpEntryName))->setText(QStringLiteral("?"));

    m_window.lblRemarks[0]->setText(L("Search:", "搜索:"));
    m_window.lblRemarks[1]->setText(L("Find:", "查找:"));
}

void MenuTree::connectOwnCommands()
{
    // The index is captured by value because the loop variable is gone by the time an action
    // fires. mnu_top_Click() accepts further indexes, which are not connected here.
    for (int i : {5, 6, 9, 10, 11})
        connect(m_window.mnu_top[i], &QAction::triggered, this, [this, i] { mnu_top_Click(i); });
    connect(action(QStringLiteral("mnu_help")), &QAction::triggered, this,
            &MenuTree::mnu_help_Click);
    connect(action(QStringLiteral("mnu_options")), &QAction::triggered, this,
            &MenuTree::mnu_options_Click);
    connect(action(QStringLiteral("mnu_quit")), &QAction::triggered, this,
            &MenuTree::mnu_quit_Click);
    connect(action(QStringLiteral("mnu_ontop")), &QAction::triggered, this,
            &MenuTree::mnu_ontop_Click);
    // The list popup's Delete is the Data menu's.
    connect(action(QStringLiteral("mnu_lpu_delete")), &QAction::triggered, this,
            [this] { action(QStringLiteral("mnu_sqlman_2"))->trigger(); });

    // The lambda reads openPopup when it runs, so an opener put in later is used for the list
    // popup too.
    m_commands->titleList().openListPopup = [this](const QPoint &global) {
        openPopup(menu(QStringLiteral("mnu_lstPopUp")), global);
    };
}

// --- commands ---------------------------------------------------------------

void MenuTree::mnu_top_Click(int index)
{
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
        m_commands->commands().mnu_sqlman_Click(index);
        break;
    // Symbols 5, 6 and 11 trigger the menu's action instead of calling its code, so a disabled
    // action stays without effect and a checkable one changes its tick as it would from the menu.
    case 5:
        action(QStringLiteral("mnu_find_1"))->trigger();
        break;
    case 6:
        action(QStringLiteral("mnu_find_2"))->trigger();
        break;
    case 7:
        m_commands->titleList().getRecSet();
        break;
    case 8:
        m_commands->commands().mnu_chkwrap_Click();
        break;
    case 9:
        m_window.toggleTitleList();
        break;
    case 10:
        insertTitleLine();
        break;
    case 11:
        action(QStringLiteral("mnu_viewsrc"))->trigger();
        break;
    // Index 4 and values outside 0 to 11 have no command.
    default:
        break;
    }
}

// Puts the current title and a line break before the text: title "Plan" and text "abc" give
// "Plan", a line break, then "abc". An empty list changes nothing; a list without a current row
// gives the line break alone.
void MenuTree::insertTitleLine()
{
    const TitleList &list = m_commands->titleList();
    if (list.count() < 1)
        return;
    const int current = list.currentIndex();
    const QString title = current >= 0 ? m_window.lstHeadsModel->title(current) : QString();
    RecordTextBox *box = m_window.txtTarget();
    box->setCaret(0);
    box->replaceSelection(title + QStringLiteral("\r\n"));
}

// Label 0 has one menu for the right button and another for the rest; label 1 has the same menu
// for each button. Ctrl+/ comes here as a left click, which is why the menu is placed by the label
// and not by the mouse pointer.
void MenuTree::lblRemarks_MouseUp(int index, qint16 button)
{
    QMenu *target = nullptr;
    if (index == 0)
        target = menu(button == RightButton ? QStringLiteral("mnu_soPopUp")
                                            : QStringLiteral("mnu_switchto"));
    else if (index == 1)
        target = menu(QStringLiteral("mnu_rePopUp"));
    if (!target)
        return;
    const QLabel *label = m_window.lblRemarks[index];
    // Three pixels left of the label's edge and three below its bottom, reckoned in twips. At 15
    // twips per pixel, a label with left 150, top 30 and height 300 gives x = 105 and y = 375,
    // which is the pixel (7, 25) in the client area.
    const double x = twLeft(label) - 3 * twipsPerPixelX();
    const double y = twTop(label) + twHeight(label) + 3 * twipsPerPixelY();
    const QPoint local(pixelsFromTwipsX(x), pixelsFromTwipsY(y));
    openPopup(target, m_window.client()->mapToGlobal(local));
}

// Lifts the on-top state while the dialog is open, since a window kept on top could cover it. This
// relies on showOptionsDialog returning only after the dialog has closed; otherwise the state
// would come back too early.
void MenuTree::showOptions(int tab)
{
    QAction *onTop = action(QStringLiteral("mnu_ontop"));
    const bool wasOnTop = onTop->isChecked();
    // A guarded pointer, because the widget may be deleted while the dialog is open; it then reads
    // as null and the focus is left alone.
    const QPointer<QWidget> focus = m_window.focusWidget();
    if (wasOnTop)
        setTopMost(&m_window, false);
    m_window.state().startTab = qint16(tab);
    if (showOptionsDialog)
        showOptionsDialog(tab);
    if (wasOnTop) {
        // The dialog has closed; the window it returns to is made anew by
        // setTopMost and must take the activation and the focus back.
        setTopMost(&m_window, true);
        m_window.activateWindow();
        if (focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void MenuTree::mnu_help_Click()
{
    showOptions(3);
}

void MenuTree::mnu_options_Click()
{
    showOptions(0);
}

void MenuTree::mnu_quit_Click()
{
    // close() sends a close event, which a window can refuse, so the program may still be running
    // afterwards.
    m_window.close();
}

void MenuTree::mnu_ontop_Click()
{
    // triggered arrives after the tick has changed, so isChecked() already gives the wanted state.
    setTopMost(&m_window, action(QStringLiteral("mnu_ontop"))->isChecked());
}

// --- keys and labels ------------------------------------------------------------

bool MenuTree::belongsToWindow(QObject *object) const
{
    // The filter sees the whole application's events. Objects that are not widgets fail the cast,
    // and widgets in a dialog or an open menu have another window(), so their keys are left alone.
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && widget->window() == &m_window;
}

bool MenuTree::isMenuKey(int key, Qt::KeyboardModifiers modifiers) const
{
    // Other flags are masked out, since the keypad modifier, for one, would make the sequence
    // differ from the shortcut. The match is exact: Ctrl+Shift+A does not count as Ctrl+A.
    const QKeySequence pressed(QKeyCombination(
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier),
        Qt::Key(key)));
    const QList<QAction *> actions = m_window.actions();
    for (const QAction *candidate : actions) {
        if (candidate->shortcut() == pressed)
            return true;
    }
    return false;
}

// Returning true keeps the event from its receiver. Since this runs for each event the application
// delivers to its objects, every case checks the receiver before it acts.
bool MenuTree::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // A text box would otherwise keep keys such as Ctrl+A for itself;
        // the menu's key wins while the focus is anywhere in this window.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (belongsToWindow(watched) && isMenuKey(key->key(), key->modifiers()))
            return true; // left unaccepted: the shortcut runs
        break;
    }
    case QEvent::KeyRelease: {
        // A held key also sends repeated releases; leaving those out opens the help once, when F1
        // is really let go.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Consumed here, so the release is not handed on to the parents.
        if (key->key() == Qt::Key_F1 && !key->isAutoRepeat() && belongsToWindow(watched)) {
            mnu_help_Click();
            return true;
        }
        // The keyboard's way to the label menus, taken only from the two boxes beside them. Ctrl
        // must still be down when the slash is released.
        if (key->key() == Qt::Key_Slash && key->modifiers().testFlag(Qt::ControlModifier)) {
            if (watched == m_window.txtKey) {
                lblRemarks_MouseUp(0, LeftButton);
                return true;
            }
            if (watched == m_window.txtInline) {
                lblRemarks_MouseUp(1, LeftButton);
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The press is consumed along with the release, so the label itself handles neither; the
        // menu opens on the release.
        for (int i = 0; i < 2; ++i) {
            if (watched != m_window.lblRemarks[i])
                continue;
            if (event->type() == QEvent::MouseButtonRelease)
                lblRemarks_MouseUp(i, buttonCode(static_cast<QMouseEvent *>(event)->button()));
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zettors
