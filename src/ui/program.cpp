#include "ui/program.h"

#include "startup/appstate.h"
#include "startup/language.h"
#include "startup/log.h"
#include "startup/programfiles.h"
#include "startup/settingskeys.h"
#include "transfer/textcodec.h"

#include <QApplication>
#include <QMainWindow>

namespace zettors
{

int runProgram(QApplication &application)
{
    setProgramFiles(QCoreApplication::applicationFilePath());
    // Settings, hand-over file and log are all read and written in this code
    // page, so it is chosen before anything else touches a file.
    setAnsiCodePage(readSetting(Setting::codePage));
    applyLanguage();
    // After the language, so the message comes in the language of the run.
    const QString codePageProblem = ansiCodePageProblem();
    if (!codePageProblem.isEmpty())
        writeLog(codePageProblem);

    // Stands in for the main window until that window exists.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zettors"));
    window.resize(800, 600);
    window.show();
    return application.exec();
}

} // namespace zettors
