#include "ui/mainwindowstart.h"

#include "browse/titlelist_ui.h"
#include "editing/recordio_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "startup/commandline.h"
#include "startup/settingskeys.h"
#include "store/dblocation.h"
#include "store/engine.h"
#include "store/maintenance.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"
#include "widgets/ucstatus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>

#include <utility>

namespace zettors
{

namespace
{

// /add [link]: the clipboard's text becomes a record with that link. Without
// text on the clipboard nothing happens.
void addFromClipboard(frmMain &window, const QString &link)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    insertRecordFromWindow(window, QGuiApplication::clipboard()->text(), link);
}

// Why the notebook of the dbConn setting was not taken at this start (a
// server that did not answer, a folder), shown once the first search has set
// the left status pane.
QString g_startNotice;

} // namespace

void settleDatabase()
{
    const ScopedBusyTimeout quick(kStartBusyTimeout);
    DbLocationInput input;
    input.programFolder = app().programFolder;
    input.dbConn = readSetting(Setting::dbConn);
    input.dbTable = readSetting(Setting::dbTable);
    input.dbParent = [](const QString &defaultFolder) {
        return readSetting(Setting::dbParent, defaultFolder);
    };
    input.templateId = app().conn.templateId;
    input.chinese = app().chinese;
    const DbLocation location = chooseDatabase(input);
    app().conn = location.state;
    g_startNotice = QStringList{location.serverMessage, location.settingProblem}
                        .filter(QRegularExpression(QStringLiteral(".")))
                        .join(u' ');
    // Only the first start settles the database, so nothing is compacting.
    removeCompactionLeftovers(app().programFolder, dataSourceOf(app().conn.connString));
    if (!location.creationMessage.isEmpty())
        ask(location.creationMessage, PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
}

void initialiseMainWindow(frmMain &window, const QStringList &arguments,
                          const std::function<void(const FirstStartPlan &)> &importArguments)
{
    WindowCommands &commands = WindowCommands::attach(window);
    TitleList &list = commands.titleList();
    list.setOrderByTitle(readSettingIsOne(Setting::obTitle));
    {
        // A notebook locked by another program: the window shows at once
        // and says so; the search reads the table once the lock is gone.
        const ScopedBusyTimeout quick(kStartBusyTimeout);
        if (!list.getFieldList())
            return;
        list.getRecSet();
    }
    const QStringList notes =
        QStringList{std::exchange(g_startNotice, QString()), installedCopyNote()}.filter(
            QRegularExpression(QStringLiteral(".")));
    if (!notes.isEmpty())
        window.ucStatusLeft->setCaption(notes.join(u' '));
    if (window.state().digestMissing)
        commands.fillMissingDigests();

    const FirstStartPlan plan = planFirstStart(arguments);
    if (plan.add)
        addFromClipboard(window, plan.addLink);
    if (importArguments && (!plan.importFolder.isEmpty() || !plan.paths.isEmpty()))
        importArguments(plan);
}

} // namespace zettors
