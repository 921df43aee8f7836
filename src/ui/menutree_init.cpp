#include "ui/menutree_init.h"

#include "widgets/fontchoice.h"

#include "browse/recorddisplay_ui.h"
#include "browse/titlelist_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/settingskeys.h"
#include "store/engine.h"
#include "ui/databasecommands.h"
#include "ui/frmmain.h"
#include "ui/mainwindowstart.h"
#include "ui/menutree.h"

#include <QAction>
#include <QListView>
#include <QListWidget>
#include <QMenu>

#include <optional>

namespace zettors
{

namespace
{

void run(const std::function<void()> &step)
{
    if (step)
        step();
}

} // namespace

void initialiseWindow(frmMain &window, const InitialisationSteps &steps)
{
    // The menus look at every notebook of the folder; one locked by another
    // program must not keep the window from showing.
    std::optional<ScopedBusyTimeout> quick(std::in_place, kStartBusyTimeout);
    MenuTree &tree = MenuTree::attach(window);
    DatabaseCommands &database = tree.database();
    TitleList &list = tree.commands().titleList();

    // 1. The database and Move-to menus.
    database.getDataBaseList();
    database.setMoveToTables();

    // 2. Popups are never in the bar, so only the command bar's View Source
    //    entry needs hiding.
    window.mnu_top[11]->setVisible(false);
    for (const char *popup :
         {"mnu_lstPopUp", "mnu_srcPopUp", "mnu_txtpopup", "mnu_soPopUp", "mnu_ilsPopUp"}) {
        if (QMenu *menu = tree.menu(QString::fromLatin1(popup)))
            menu->hide();
    }

    // 3. The status panes' character set needs nothing: fonts are Unicode.

    // 4. Both lists.
    QFont listFont(defaultFontName());
    listFont.setPointSize(8);
    window.lstHeads->setFont(listFont);
    window.lstInLineSrch->setFont(listFont);

    // 5. Order by Title.
    list.setOrderByTitle(readSetting(Setting::obTitle) == QLatin1String("1"));

    // 6. Display settings.
    run(steps.readDisplaySettings);

    // 7. The current database and table.
    database.checkCurrentEntry();

    // 8.-10. Font menus, box frames, stored font and colours.
    run(steps.buildFontMenus);
    window.placeBoxFrames();
    run(steps.applyDisplaySettings);

    // 11. Captions in the language of the run.
    tree.applyCaptions();

    quick.reset();

    // 12. The table's columns; when they could be read, the first search, the
    //     missing digests and the command line.
    initialiseMainWindow(window, steps.arguments, steps.importArguments);

    // 13. Label character set and text margins; 14. the lists have no border
    //     from their creation.
    run(steps.setTextMargins);

    // 15. The regular-expression submenu.
    run(steps.buildRegExMenu);
}

bool openMainWindow(frmMain &window, const InitialisationSteps &steps)
{
    initialiseWindow(window, steps);
    if (window.isUnloaded())
        return false;
    window.show();
    return true;
}

} // namespace zettors
