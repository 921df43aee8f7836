/*
 * Runs four upkeep jobs on the current connection and reports how they went, in the left status
 * pane or, for compacting, in a message box. The constructor looks up the named actions through
 * the window and connects them to the handlers, which run to the end before control returns to the
 * event loop. Removing duplicates is the one job here that also reloads the title list.
 */
#include "ui/maintenancecommands.h"

#include "browse/titlelist_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/connstring.h"
#include "store/maintenance.h"
#include "ui/frmmain.h"
#include "widgets/namedaction.h"
#include "widgets/prompt.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>

namespace zettors
{

namespace
{

// The ids in row order, so that Fix Errors works on the rows the list holds at that moment and not
// on the whole table.
QList<qint32> listedIds(const frmMain &window)
{
    const TitleListModel &model = *window.lstHeadsModel;
    QList<qint32> ids;
    ids.reserve(model.count());
    for (int row = 0; row < model.count(); ++row)
        ids.append(model.id(row));
    return ids;
}

} // namespace

MaintenanceCommands::MaintenanceCommands(frmMain &window, TitleList &list)
    : QObject(&window), m_window(window), m_list(list)
{
    setObjectName(QStringLiteral("maintenanceCommands"));
    mnu_delvisible = namedAction(window, QStringLiteral("mnu_delvisible"));
    mnu_remdups = namedAction(window, QStringLiteral("mnu_remdups"));
    connect(mnu_remdups, &QAction::triggered, this, &MaintenanceCommands::mnu_remdups_Click);
    mnu_fixerrors = namedAction(window, QStringLiteral("mnu_fixerrors"));
    connect(mnu_fixerrors, &QAction::triggered, this, &MaintenanceCommands::mnu_fixerrors_Click);
    mnu_trimtitles = namedAction(window, QStringLiteral("mnu_trimtitles"));
    connect(mnu_trimtitles, &QAction::triggered, this, &MaintenanceCommands::mnu_trimtitles_Click);
    mnu_shrinkdata = namedAction(window, QStringLiteral("mnu_shrinkdata"));
    connect(mnu_shrinkdata, &QAction::triggered, this, &MaintenanceCommands::mnu_shrinkdata_Click);
}

void MaintenanceCommands::setStatus(const QString &text)
{
    m_window.ucStatusLeft->setCaption(text);
}

void MaintenanceCommands::mnu_remdups_Click()
{
    const DupRemovalResult result = delDupRec(app().conn);
    // A scan that failed deleted nothing; after a failed delete the list must
    // show what is left.
    if (!result.error.isError() || result.deleteFailed)
        m_list.getRecSet();
    // Written after getRecSet(), because a search sets the left status pane itself and would
    // replace this result.
    const QString text = result.statusText();
    setStatus(text.isEmpty() ? L("No duplicates found.", "没有发现重复记录。") : text);
}

void MaintenanceCommands::mnu_fixerrors_Click()
{
    const BatchRepairResult result = fixErrors(app().conn, listedIds(m_window));
    // Success leaves the pane as it was.
    if (result.error.isError())
        setStatus(result.statusText());
}

void MaintenanceCommands::mnu_trimtitles_Click()
{
    const TrimTitlesResult result = trimTitles(app().conn);
    if (result.error.isError())
        setStatus(result.statusText());
}

void MaintenanceCommands::mnu_shrinkdata_Click()
{
    const QString path = splitConnString(app().conn.connString, 3, app().conn);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CompactResult result = compactData(app().conn.connString, path);
    // Restored before the message box opens, so that the user answers it with the normal cursor.
    // Override cursors stack, so the set above needs exactly one restore.
    QApplication::restoreOverrideCursor();
    if (result.attempted)
        ask(result.message, PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
}

} // namespace zettors
