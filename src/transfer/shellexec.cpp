/*
 * Hands a file or address to the desktop's opener and turns its exit code into a shell-execute
 * return value and, on failure, an error record. In shellExec an exit code passes through
 * returnValueForOpenerExit, and a result of 32 or less goes on to shellErrorForReturnValue. The
 * opener's name and waiting time are process-wide settings that runOpener reads at the moment of a
 * call, so a change affects later opens. startTextEditor uses the same opener when no editor is
 * set, and otherwise starts the editor detached.
 */
#include "transfer/shellexec.h"

#include "startup/appstate.h"
#include "startup/bilingual.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace zettors
{

namespace
{

// Stays empty until setOpenerProgram is called; openerProgram puts the default in place of an
// empty value, so callers that need a usable name go through that function.
QString &configuredOpener()
{
    static QString program;
    return program;
}

int &openerWait()
{
    static int milliseconds = 3000;
    return milliseconds;
}

// Error numbers the table gives as "base" are this plus the return value,
// read as a signed 32-bit number.
qint64 baseNumber(int returnValue)
{
    // The sum is made unsigned so that it cannot overflow a signed int, then reinterpreted, which
    // makes it negative: 31 gives 0x80040437, read as -2147220425.
    return static_cast<qint32>(0x80040418u + static_cast<quint32>(returnValue));
}

// A program given by path must be an executable file; a bare name is looked
// up on PATH.
QString resolveProgram(const QString &program)
{
    if (program.isEmpty())
        return QString();
    // A slash anywhere makes it a path, so "tools/open" is taken relative to the current directory
    // and not searched on PATH. The result is made absolute, so it still names the same file when
    // the child starts in another working folder.
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

ShellError shellErrorForReturnValue(int returnValue)
{
    ShellError error;
    error.source = app().programName + QStringLiteral(".GShell");
    switch (returnValue) {
    case 0:
    case 8:
        error.number = 7;
        error.description = L("Out of memory", "内存不足");
        break;
    case 2:
        error.number = 53;
        error.description = L("File not found", "找不到文件");
        break;
    case 3:
        error.number = 76;
        error.description = L("Path not found", "找不到路径");
        break;
    case 5:
        error.number = 75;
        error.description = L("Path/file access error", "路径/文件访问错误");
        break;
    case 11:
        error.number = baseNumber(returnValue);
        error.description =
            L("The executable file is invalid or corrupt", "可执行文件无效或已损坏");
        break;
    case 26:
        error.number = 75;
        error.description = L("A sharing violation occurred.", "发生共享冲突。");
        break;
    case 27:
        error.number = baseNumber(returnValue);
        error.description = L("This file type does not have a valid file association.",
                              "此文件类型没有有效的文件关联。");
        break;
    case 28:
        error.number = 286;
        error.description =
            L("The file could not be opened due to time out. Please try again in a moment.",
              "打开文件超时，请稍后重试。");
        break;
    case 29:
        error.number = 285;
        error.description =
            L("The file could not be opened because the DDE transaction failed. Please "
              "try again in a moment.",
              "DDE 事务失败，无法打开文件，请稍后重试。");
        break;
    case 30:
        error.number = 285;
        error.description =
            L("The file could not be opened because the target application is busy. "
              "Please try again in a moment.",
              "目标应用程序正忙，无法打开文件，请稍后重试。");
        break;
    case 31:
        error.number = baseNumber(returnValue);
        error.description = L("No application is associated with this file type.",
                              "没有与此文件类型关联的应用程序。");
        break;
    case 32:
        error.number = 48;
        error.description =
            L("The specified dynamic-link library was not found.", "找不到指定的动态链接库。");
        break;
    // Reached by the value 4 that returnValueForOpenerExit gives for a generic failure. Values
    // above 32 would land here too, so callers test for success first.
    default:
        error.number = baseNumber(returnValue);
        error.description =
            L("An error occurred occurred whilst trying to open or print the selected file.",
              "打开或打印所选文件时出错。");
        break;
    }
    return error;
}

int returnValueForOpenerExit(int exitCode)
{
    switch (exitCode) {
    case OpenerSuccess:
        // The smallest value that passes shellExec's test for more than 32.
        return 33;
    case OpenerNotFound:
        return 2;
    case OpenerNoApplication:
        return 31;
    default:
        // Bad arguments, a failed action and anything unexpected: the
        // table's catch-all (4 is no entry of its own).
        return 4;
    }
}

void setOpenerProgram(const QString &program)
{
    configuredOpener() = program;
}

QString openerProgram()
{
    // The default is filled in on reading, so setting an empty program later brings xdg-open back.
    return configuredOpener().isEmpty() ? QStringLiteral("xdg-open") : configuredOpener();
}

void setOpenerWait(int milliseconds)
{
    // QProcess takes a negative timeout as "wait without limit", which would block runOpener for
    // as long as the opened application runs; the clamp rules that out.
    openerWait() = qMax(0, milliseconds);
}

// Blocks the caller, with the default setting up to 4 seconds for the start and then up to 3 for
// the exit. An opener that outlasts the wait is cleaned up through deleteLater, which needs an
// event loop in the calling thread.
int runOpener(const QString &target, const QString &workingFolder)
{
    const QString program = resolveProgram(openerProgram());
    if (program.isEmpty())
        return OpenerNoApplication;

    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({target});
    // A folder that does not exist would make the start itself fail, so it is ignored and the
    // opener inherits this program's working directory.
    if (!workingFolder.isEmpty() && QFileInfo(workingFolder).isDir())
        process->setWorkingDirectory(workingFolder);
    // With all three streams on the null device, an opener that keeps running neither waits for
    // input nor depends on anyone reading its output.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // The extra second gives the start some time even when the wait is set to 0. A start that
    // times out counts as no application too, and deleting the process ends it.
    if (!process->waitForStarted(openerWait() + 1000)) {
        delete process;
        return OpenerNoApplication;
    }
    if (process->waitForFinished(openerWait())) {
        // After a crash the exit code means nothing, so OpenerFailed takes its place and ends as
        // the return value 4.
        const int code =
            process->exitStatus() == QProcess::NormalExit ? process->exitCode() : OpenerFailed;
        delete process;
        return code;
    }
    // Still running: the application is open. Deleting the QProcess would
    // kill it, so it lives until the program it started ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return OpenerSuccess;
}

bool shellExec(const QString &file, const QString &workingFolder, ShellError *error,
               const OpenFunction &opener)
{
    const int exitCode = opener ? opener(file, workingFolder) : runOpener(file, workingFolder);
    const int returnValue = returnValueForOpenerExit(exitCode);
    if (returnValue > 32)
        return true;
    // Filled on failure alone; after a successful open the caller's record keeps what it held
    // before.
    if (error)
        *error = shellErrorForReturnValue(returnValue);
    return false;
}

QString sourceFolder(const QString &link)
{
    // Group 1 is the scheme without its colon, which is what the comparison with "file" needs.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    QString path = link;
    const QRegularExpressionMatch match = scheme.match(link);
    if (match.hasMatch()) {
        if (match.captured(1).compare(QLatin1StringView("file"), Qt::CaseInsensitive) != 0)
            return QString();
        path = QUrl(link).toLocalFile();
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    // Keeping the slash lets a file in the root directory give "/" and not an empty string, which
    // would mean that there is no folder.
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool openerAvailable()
{
    return !resolveProgram(openerProgram()).isEmpty();
}

QString openFailureText(const QString &target, int openerExit)
{
    // Tested before the exit code because runOpener returns OpenerNoApplication both for a missing
    // opener and for a file type without an application; the code alone cannot tell them apart.
    if (!openerAvailable())
        return L("Nothing can open it: xdg-open was not found (package xdg-utils).",
                 "无法打开：找不到 xdg-open（软件包 xdg-utils）。");
    switch (openerExit) {
    case OpenerNotFound:
        return L("File not found: ", "找不到文件：") + target;
    case OpenerNoApplication:
        return L("No application is associated with this file type: ",
                 "没有与此类文件关联的应用程序：") +
               target;
    default:
        return L("Could not open: ", "无法打开：") + target;
    }
}

bool startTextEditor(const QString &file, const QString &editorSetting)
{
    if (editorSetting.trimmed().isEmpty()) {
        if (file.isEmpty())
            return false;
        return runOpener(file, QString()) == OpenerSuccess;
    }
    // The whole trimmed setting is one program name or path. It is not split at blanks, so a path
    // with blanks works and options written after the name do not.
    const QString program = resolveProgram(editorSetting.trimmed());
    if (program.isEmpty())
        return false;
    QStringList arguments;
    if (!file.isEmpty())
        arguments.append(file);
    // The editor runs independently of this program. True says that it was started, not that it
    // could open the file, whereas the opener branch above judges by an exit code.
    return QProcess::startDetached(program, arguments);
}

} // namespace zettors
