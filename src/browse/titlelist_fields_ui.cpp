#include "browse/fielddiscovery.h"
#include "browse/titlelist_ui.h"
#include "startup/appstate.h"
#include "store/engine.h"
#include "store/tablewatcher.h"
#include "ui/frmmain.h"
#include "ui/ucstatus.h"

namespace zettors
{

bool TitleList::getFieldList()
{
    const FieldDiscovery found = discoverFields(app().conn);
    if (found.error.isError()) {
        // A file that cannot be opened or a table that is gone: the first
        // entry of the database menu, when there is one, takes over.
        if (found.error.number == kErrCannotOpen) {
            const int entries = rebuildDatabaseMenu ? rebuildDatabaseMenu() : 0;
            if (entries > 0 && switchToFirstDatabase)
                switchToFirstDatabase();
        } else if (found.error.number == kErrNoSuchTable) {
            const int entries = databaseMenuCount ? databaseMenuCount() : 0;
            if (entries > 0 && switchToFirstDatabase)
                switchToFirstDatabase();
        } else {
            m_window.ucStatusLeft->setCaption(found.statusText());
        }
        return false;
    }
    if (!m_watcher) {
        m_watcher = new TableWatcher(this);
        // Another program changed the table: list it afresh, unless the
        // user's unsaved edit would have to be asked about.
        connect(m_watcher, &TableWatcher::changedElsewhere, this, [this] {
            if (!m_window.state().modified)
                getRecSet();
        });
    }
    m_watcher->watch(app().conn.connString, app().conn.table);
    applyDiscoveredFields(m_fields, found.columns);
    syncFieldActions();
    if (found.digestMissing)
        m_window.state().digestMissing = true;
    return true;
}

} // namespace zettors
