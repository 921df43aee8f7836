#include "editing/windowcommands_ui.h"

#include "browse/recorddisplay_ui.h"
#include "browse/titlelist_ui.h"
#include "editing/recordcommands_ui.h"
#include "startup/appstate.h"
#include "store/maintenance.h"
#include "widgets/maincontrols.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

namespace zettors
{

WindowCommands &WindowCommands::attach(MainControls &window)
{
    if (auto *existing =
            window.mainWindow->findChild<WindowCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new WindowCommands(window);
}

WindowCommands::WindowCommands(MainControls &window) : QObject(window.mainWindow), m_window(window)
{
    setObjectName(QStringLiteral("windowCommands"));
    m_titleList = new TitleList(window);
    m_display = new RecordDisplay(window, *m_titleList);
    m_commands = new RecordCommands(window, *m_titleList, *m_display);
    m_display->fillDigests = [this] { fillMissingDigests(); };
}

void WindowCommands::fillMissingDigests()
{
    const TitleListModel &model = *m_window.lstHeadsModel;
    QList<qint32> ids;
    ids.reserve(model.count());
    for (int row = 0; row < model.count(); ++row)
        ids.append(model.id(row));
    const BatchRepairResult result = batSetMd5(app().conn, ids);
    if (result.error.isError()) {
        // The marker stays, so the next record shown tries again.
        m_window.ucStatusLeft->setCaption(result.statusText());
        return;
    }
    m_window.state().digestMissing = false;
}

} // namespace zettors
