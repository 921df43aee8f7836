#include "ui/mainwindowstart.h"

#include "browse/titlelist_ui.h"
#include "editing/recordio_ui.h"
#include "startup/appstate.h"
#include "startup/filehelpers.h"
#include "startup/settingskeys.h"
#include "store/dblocation.h"
#include "ui/frmmain.h"
#include "ui/prompt.h"
#include "ui/windowcommands.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace zettors
{

namespace
{

bool isAddSwitch(const QString &argument)
{
    return argument == QLatin1String("/add") || argument == QLatin1String("--add");
}

// /add [link]: the clipboard's text becomes a record with that link. Without
// text on the clipboard nothing happens.
void addFromClipboard(frmMain &window, const QStringList &linkArguments)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString link = trimQuotes(linkArguments.join(QLatin1Char(' ')));
    insertRecordFromWindow(window, QGuiApplication::clipboard()->text(), link);
}

} // namespace

void settleDatabase()
{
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
    if (!location.creationMessage.isEmpty())
        ask(location.creationMessage, PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
}

void initialiseMainWindow(frmMain &window, const QStringList &arguments,
                          const std::function<void(const QStringList &)> &importArguments)
{
    WindowCommands &commands = WindowCommands::attach(window);
    TitleList &list = commands.titleList();
    list.setOrderByTitle(readSettingIsOne(Setting::obTitle));
    if (!list.getFieldList())
        return;
    list.getRecSet();
    if (window.state().digestMissing)
        commands.fillMissingDigests();

    if (arguments.isEmpty())
        return;
    if (isAddSwitch(arguments.first()))
        addFromClipboard(window, arguments.mid(1));
    if (importArguments)
        importArguments(arguments);
}

int runMainWindow(QApplication &application)
{
    settleDatabase();
    frmMain window;
    initialiseMainWindow(window, application.arguments().mid(1));
    window.show();
    return application.exec();
}

} // namespace zettors
