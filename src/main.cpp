#include "startup/programinfo.h"
#include "startup/runtimefolder.h"
#include "store/copytable.h"
#include "ui/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // --help and --version need no display: answered before Qt looks for one.
    if (const std::optional<int> status = zettors::answerInformationRequest(argc, argv))
        return *status;
    // --copy-table runs in the terminal, without a window.
    if (const std::optional<int> status = zettors::runCopyTableCommand(argc, argv))
        return *status;
    zettors::settleRuntimeFolder();
    QApplication application(argc, argv);
    return zettors::runProgram(application);
}
