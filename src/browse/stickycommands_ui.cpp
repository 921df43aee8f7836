/*
 * Turns a menu trigger into selected rows, then record IDs, then one call over the current
 * connection, whose result decides between a new search and a status text.
 */
#include "browse/stickycommands_ui.h"

#include "browse/sticky.h"
#include "browse/titlelist_ui.h"
#include "startup/appstate.h"
#include "widgets/maincontrols.h"
#include "widgets/namedaction.h"
#include "widgets/ucstatus.h"

#include <QAction>

namespace zettors
{

StickyCommands::StickyCommands(MainControls &window, TitleList &list)
    : QObject(window.mainWindow), m_window(window), m_list(list)
{
    setObjectName(QStringLiteral("stickyCommands"));
    mnu_setsticky = namedAction(*window.mainWindow, QStringLiteral("mnu_setsticky"));
    connect(mnu_setsticky, &QAction::triggered, this, &StickyCommands::setStickyRecs);
    mnu_nosticky = namedAction(*window.mainWindow, QStringLiteral("mnu_nosticky"));
    connect(mnu_nosticky, &QAction::triggered, this, &StickyCommands::ClearStickyRecs);
}

QList<qint32> StickyCommands::selectedIds() const
{
    // Stays empty without a selection; the commands then report kErrNothingSelected through the
    // usual error path.
    QList<qint32> ids;
    for (int row : m_list.getSelItems())
        ids.append(m_list.listItemId(row));
    return ids;
}

void StickyCommands::setStickyRecs()
{
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    const StickyResult result = zettors::setStickyRecs(app().conn, selectedIds());
    if (result.error.isError()) {
        m_window.ucStatusLeft->setCaption(result.statusText());
        // Records pinned before the failure stay pinned, but the list shows that only after the
        // next search.
        return;
    }
    m_list.getRecSet();
}

void StickyCommands::ClearStickyRecs()
{
    const StickyResult result = zettors::ClearStickyRecs(app().conn, selectedIds());
    if (result.error.isError()) {
        m_window.ucStatusLeft->setCaption(result.statusText());
        return;
    }
    // May first ask about unsaved edits; if storing them fails, the list stays old although the
    // records are already released.
    m_list.getRecSet();
}

} // namespace zettors
