#include "ui/displaywiring.h"

#include "dialogs/frmhelp.h"
#include "startup/appstate.h"
#include "ui/databasecommands.h"
#include "ui/displaysettings.h"
#include "ui/frmmain.h"
#include "ui/menutree.h"
#include "ui/menutree_init.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QMenu>

namespace zettors
{

namespace
{

// Runs the step that was there before, then this one.
void chain(std::function<void()> &step, std::function<void()> added)
{
    step = [before = step, added = std::move(added)] {
        if (before)
            before();
        added();
    };
}

void switchToFolder(frmMain &window, const QString &folder)
{
    app().conn.dbFolder = folder;
    DatabaseCommands &database = MenuTree::attach(window).database();
    database.getDataBaseList();
    database.setMoveToTables();
    // Without a database file the menu keeps the old folder's entries; without
    // a snippet table its first entry stays disabled. Neither is switched to.
    if (!window.mnu_dbfPopUp->isEnabled() || database.mnu_availdb.isEmpty() ||
        !database.mnu_availdb.first()->isEnabled())
        return;
    database.mnu_availdb_Click(0);
}

} // namespace

void showOptionsDialog(frmMain &window, int tab)
{
    frmHelp::showOn(
        window, tab, [&window](const QString &folder) { switchToFolder(window, folder); },
        [&window](const QString &connString, QString &problem) {
            return MenuTree::attach(window).database().openServerNotebook(connString, problem);
        });
}

void attachDisplay(frmMain &window, InitialisationSteps &steps)
{
    DisplaySettings &display = DisplaySettings::attach(window);
    setIcon(&window, QStringLiteral("VORN"), true);
    // Desktop entries name the icon by its theme name; it must be where the
    // desktop looks for it before any entry is written.
    installProgramIcon();

    chain(steps.readDisplaySettings, [&window, &display] {
        // The menu tree exists from the first step of the initialisation on.
        MenuTree::attach(window).showOptionsDialog = [&window](int tab) {
            showOptionsDialog(window, tab);
        };
        display.readDisplaySettings();
    });
    chain(steps.buildFontMenus, [&display] { display.buildFontMenus(); });
    chain(steps.applyDisplaySettings, [&display] { display.applyDisplaySettings(); });
    chain(steps.setTextMargins, [&window] {
        setLabelCharset(&window);
        setTextMargins(&window, 1, 1);
    });
}

} // namespace zettors
