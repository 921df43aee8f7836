#pragma once

// Opening files and addresses with the desktop's applications, and starting
// the text editor. Every start passes its arguments as a list; nothing goes
// through a shell.

#include <QString>

#include <functional>

namespace zettors
{

// What a failed open reports: the number and text of the program's table of
// shell errors, with the source "<program name>.GShell".
struct ShellError {
    qint64 number = 0;
    QString description;
    QString source;
};

// The table entry for a shell-execute return value (0 to 32 are failures).
ShellError shellErrorForReturnValue(int returnValue);

// The shell-execute return value that an exit code of the opener stands for:
// 0 success (a value above 32), 2 file not found, 3 no tool or no application
// ("No application is associated with this file type."), anything else the
// generic failure.
int returnValueForOpenerExit(int exitCode);

// Exit codes of the opener, as xdg-open gives them.
enum OpenerExit : int {
    OpenerSuccess = 0,
    OpenerBadArguments = 1,
    OpenerNotFound = 2,
    OpenerNoApplication = 3,
    OpenerFailed = 4
};

// The program that opens files and addresses ("xdg-open", looked up on PATH
// at each call); tests point it at a script of their own. Empty: the default.
void setOpenerProgram(const QString &program);
QString openerProgram();

// How long an open waits for the opener's exit code. Some openers stay
// running while the application they started is open; one still running then
// counts as started and is left to run.
void setOpenerWait(int milliseconds);

// Starts the opener with the one argument `target`, in `workingFolder` when
// that is a folder, and returns its exit code (OpenerNoApplication when the
// opener cannot be found or started, OpenerSuccess when it is still running
// after the wait).
int runOpener(const QString &target, const QString &workingFolder);

// Opens a file or address with its application. False on failure, with the
// table's error in `error` when given. `opener` replaces runOpener (the
// window passes the current Launcher's open).
using OpenFunction = std::function<int(const QString &target, const QString &workingFolder)>;
bool shellExec(const QString &file, const QString &workingFolder, ShellError *error = nullptr,
               const OpenFunction &opener = {});

// The folder a path lies in: the path up to and including its last "/";
// empty for a path without one and for a web address (any "scheme:" other
// than file:, whose local path is used). The right status pane's popup shows
// Open Folder only when this is not empty.
QString sourceFolder(const QString &link);

// Whether the opener can be found (on PATH, or as the path set for it).
bool openerAvailable();

// The left status text for an open of `target` that failed with this exit
// code of the opener. Without any opener it says that xdg-open (xdg-utils)
// is missing, since then nothing at all can be opened.
QString openFailureText(const QString &target, int openerExit);

// The external editor: `editorSetting` (a program path or a name on PATH,
// given the file as its one argument) when it is set, else the opener with
// the file (the desktop's default application for text). False when nothing
// was started: the set program does not exist, or the opener failed. With an
// empty file the set editor starts without a file, and the opener not at all.
bool startTextEditor(const QString &file, const QString &editorSetting);

} // namespace zettors
