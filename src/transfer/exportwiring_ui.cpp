/*
 * Connects the main window's export, viewer and desktop link entries, and its right status pane,
 * to the commands that do the work. A click gathers the window's present state, hands it to a
 * command, and puts any text that comes back in the left status pane. The source link isn't stored
 * here: it is read from the data of top menu entry 11 each time it is needed. The folder for Open
 * Folder travels in that action's own data, filled in just before the source popup opens.
 */
#include "transfer/exportwiring_ui.h"

#include "browse/titlelist_ui.h"
#include "editing/recordio_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "transfer/exportcommands_ui.h"
#include "widgets/maincontrols.h"
#include "widgets/mouseargs.h"
#include "widgets/namedaction.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

namespace zettors
{

// Looks for an instance among the window's direct children, by type alone since the name is empty,
// and makes one only when there is none. Going through here keeps the signals from being connected
// twice, which would run a command twice per click. The window is the new object's parent and
// deletes it, so the reference is good as long as the window lives.
ExportWiring &ExportWiring::attach(MainControls &window)
{
    if (auto *existing =
            window.mainWindow->findChild<ExportWiring *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ExportWiring(window);
}

ExportWiring::ExportWiring(MainControls &window) : QObject(window.mainWindow), m_window(window)
{
    setObjectName(QStringLiteral("exportWiring"));
    openPopup = [](QMenu *menu, const QPoint &global) { menu->popup(global); };
    // View Source is the record display's entry; it must exist before ours.
    WindowCommands::attach(window);

    mnu_export = namedAction(*window.mainWindow, QStringLiteral("mnu_export"));
    mnu_lstExport = namedAction(*window.mainWindow, QStringLiteral("mnu_lstExport"));
    mnu_Print = namedAction(*window.mainWindow, QStringLiteral("mnu_Print"));
    mnu_lstNotepad2 = namedAction(*window.mainWindow, QStringLiteral("mnu_lstNotepad2"));
    mnu_viewsrc = namedAction(*window.mainWindow, QStringLiteral("mnu_viewsrc"));
    mnu_openfile = namedAction(*window.mainWindow, QStringLiteral("mnu_openfile"));
    mnu_openfolder = namedAction(*window.mainWindow, QStringLiteral("mnu_openfolder"));
    mnu_desklink = namedAction(*window.mainWindow, QStringLiteral("mnu_desklink"));

    connect(mnu_export, &QAction::triggered, this, &ExportWiring::mnu_export_Click);
    connect(mnu_lstExport, &QAction::triggered, this, &ExportWiring::mnu_export_Click);
    connect(mnu_Print, &QAction::triggered, this, &ExportWiring::mnu_Print_Click);
    connect(mnu_lstNotepad2, &QAction::triggered, this, &ExportWiring::mnu_Print_Click);
    // The command bar's View Source button (entry 11) triggers this entry.
    connect(mnu_viewsrc, &QAction::triggered, this, &ExportWiring::mnu_viewsrc_Click);
    connect(mnu_openfile, &QAction::triggered, this, &ExportWiring::mnu_openfile_Click);
    connect(mnu_openfolder, &QAction::triggered, this, &ExportWiring::mnu_openfolder_Click);
    connect(mnu_desklink, &QAction::triggered, this, &ExportWiring::mnu_desklink_Click);

    connect(window.ucStatusRight, &ucStatus::DblClick, this, &ExportWiring::ucStatusRight_DblClick);
    connect(window.ucStatusRight, &ucStatus::MouseUp, this,
            [this](qint16 button, qint16, float, float) { ucStatusRight_MouseUp(button); });
}

// Built anew for each command, so it reflects the list and connection at the moment of the click.
ExportSource ExportWiring::exportSource() const
{
    const TitleList &list = WindowCommands::attach(m_window).titleList();
    ExportSource source;
    source.conn = app().conn;
    // With no current item, currentIndex() is negative and listItemId(-1) is never asked.
    source.currentId = list.currentIndex() >= 0 ? list.listItemId(-1) : 0;
    for (int index : list.getSelItems())
        source.selectedIds.append(list.listItemId(index));
    // Nothing is stored yet: the edits are saved when the exporter calls this. It captures `this`,
    // so the source must not be used after this object is gone.
    source.storeEdits = [this] { return storePendingEdits(m_window); };
    return source;
}

void ExportWiring::applyResult(const ExportResult &result)
{
    // A failed store has put its reason in the status pane already.
    if (!result.statusText.isEmpty())
        m_window.ucStatusLeft->setCaption(result.statusText);
}

// Empty when the entry carries no data.
QString ExportWiring::sourceLink() const
{
    return m_window.mnu_top[11]->data().toString();
}

void ExportWiring::mnu_export_Click()
{
    applyResult(exportToChosenFolder(m_window.mainWindow, exportSource()));
}

void ExportWiring::mnu_Print_Click()
{
    applyResult(openInEditor(exportSource(), app().programFolder));
}

// An empty return means success and leaves the pane's caption as it was.
void ExportWiring::openAndReport(const QString &target)
{
    const QString failure = openSourceCommand(target, app().programFolder);
    if (!failure.isEmpty())
        m_window.ucStatusLeft->setCaption(failure);
}

void ExportWiring::mnu_viewsrc_Click()
{
    openAndReport(sourceLink());
}

void ExportWiring::mnu_openfile_Click()
{
    openAndReport(sourceLink());
}

void ExportWiring::mnu_openfolder_Click()
{
    openAndReport(mnu_openfolder->data().toString());
}

void ExportWiring::mnu_desklink_Click()
{
    const QString text =
        createDesktopLinkCommand(app().programFolder, app().programName, app().programFile);
    if (!text.isEmpty())
        m_window.ucStatusLeft->setCaption(text);
}

void ExportWiring::ucStatusRight_DblClick()
{
    if (mnu_viewsrc->isVisible())
        mnu_viewsrc_Click();
}

void ExportWiring::ucStatusRight_MouseUp(qint16 button)
{
    if (button != RightButton)
        return;
    const SourcePopupPlan plan = sourcePopupPlan(sourceLink(), mnu_viewsrc->isVisible());
    if (!plan.open)
        return;
    // Set before the popup opens, because QMenu::popup() returns at once and mnu_openfolder_Click
    // later reads the folder from here.
    mnu_openfolder->setData(plan.folder);
    mnu_openfolder->setVisible(plan.showOpenFolder);
    if (QMenu *popup = m_window.mainWindow->findChild<QMenu *>(QStringLiteral("mnu_srcPopUp")))
        openPopup(popup, QCursor::pos());
}

} // namespace zettors
