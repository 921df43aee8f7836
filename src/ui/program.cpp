#include "ui/program.h"

#include "ui/displaywiring.h"

#include "editing/recordcommands_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "startup/language.h"
#include "startup/log.h"
#include "startup/programfiles.h"
#include "startup/qttranslations.h"
#include "startup/settingskeys.h"
#include "startup/textcodec.h"
#include "store/searchindexbuilder.h"
#include "transfer/exportwiring_ui.h"
#include "transfer/importcommands_ui.h"
#include "ui/frmmain.h"
#include "ui/instancestartup.h"
#include "ui/mainwindowstart.h"
#include "ui/menutree_init.h"
#include "ui/passwordprompt.h"

#include <QApplication>

#include <sys/stat.h>

namespace zettors
{

int runProgram(QApplication &application)
{
    // Notebooks, settings, log and hand-over file hold the user's notes and
    // where they live: every file and folder the program makes is its
    // owner's only.
    ::umask(077);
    setProgramFiles(QCoreApplication::applicationFilePath());
    // Settings, hand-over file and log are all read and written in this code
    // page, so it is chosen before anything else touches a file.
    setAnsiCodePage(readSetting(Setting::codePage));

    // A later start hands its command line to the running instance and ends
    // without showing anything.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const InstanceStartup instance = startAsInstance(&application, arguments);
    if (instance.endNow)
        return 0;

    applyLanguage();
    // Qt's own buttons and dialogs speak the interface language too.
    installQtTranslations(application, app().chinese);
    // After the language, so the message comes in the language of the run.
    const QString codePageProblem = ansiCodePageProblem();
    if (!codePageProblem.isEmpty())
        writeLog(codePageProblem);
    // A server that wants a password no file gives asks through the window.
    installServerPasswordPrompt();
    settleDatabase();

    frmMain window;
    // The import and export commands make their entries before the menu tree
    // places them.
    ImportCommands &imports = ImportCommands::attach(window);
    ExportWiring::attach(window);
    // Connected before the initialisation: a later start may hand something
    // over while this start's own command line is being imported.
    MainState &state = window.state();
    connectToWindow(
        instance.instance, &window, [&state](const QString &link) { state.setHandOverLink(link); },
        [&window] { WindowCommands::attach(window).commands().mnu_Paste_Click(); });

    InitialisationSteps steps;
    attachDisplay(window, steps);
    steps.arguments = arguments;
    steps.importArguments = [&imports](const FirstStartPlan &plan) {
        imports.carryOutCommandLine(plan);
    };
    // The search index's worker ends before the window and everything it
    // may use go, not during the destruction of the program's statics.
    struct EndIndexBuilds {
        ~EndIndexBuilds() { stopSearchIndexBuilds(); }
    } endIndexBuilds;
    // Closed during the start-up import: the program ends here.
    if (!openMainWindow(window, steps))
        return 0;
    return application.exec();
}

} // namespace zettors
