#include "browse/fielddiscovery.h"
#include "browse/titlelist_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "store/engine.h"
#include "store/tablewatcher.h"
#include "widgets/maincontrols.h"
#include "widgets/ucstatus.h"

namespace zettors
{

QString noSnippetTableText(const QString &fileName)
{
    return L("%1 holds no snippet table. Create Table in the Data menu makes one.",
             "%1 中没有笔记表。可用「数据」菜单中的「新建表」创建。")
        .arg(fileName);
}

bool TitleList::getFieldList()
{
    const FieldDiscovery found = discoverFields(app().conn);
    // Until the columns are known, the next search tries again first (a lock
    // that is gone, a table just created).
    m_fieldsPending = found.error.isError();
    if (found.error.isError()) {
        // A file that cannot be opened or a table that is gone: the first
        // entry of the database menu, when there is one, takes over. Without
        // one the status says which file and why.
        if (found.error.number == kErrCannotOpen) {
            m_window.ucStatusLeft->setCaption(found.statusText());
            const int entries = rebuildDatabaseMenu ? rebuildDatabaseMenu() : 0;
            if (entries > 0 && switchToFirstDatabase)
                switchToFirstDatabase();
        } else if (found.error.number == kErrNoSuchTable) {
            m_window.ucStatusLeft->setCaption(noSnippetTableText(dataSourceName()));
            const int entries = databaseMenuCount ? databaseMenuCount() : 0;
            if (entries > 0 && switchToFirstDatabase)
                switchToFirstDatabase();
        } else if (found.error.number == kErrBusy) {
            // The engine's text does not say which file another program holds.
            m_window.ucStatusLeft->setCaption(dataSourceName() + QStringLiteral(" - ") +
                                              found.statusText());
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
