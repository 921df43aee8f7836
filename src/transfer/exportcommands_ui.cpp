/*
 * Carries out the window's export, editor, source link and desktop shortcut commands, and turns
 * each outcome into text for the status pane. Both export commands go through exportRecords and
 * keep any status text it set, adding their own only when it is empty. Programs are started
 * through launcherInUse, directly or as the opener handed to shellExec. An empty string from the
 * text functions means there is nothing to report.
 */
#include "transfer/exportcommands_ui.h"

#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/settingskeys.h"
#include "transfer/launcher_real_ui.h"
#include "transfer/shortcuts.h"
#include "widgets/folderpicker.h"

#include <QDir>
#include <QFileInfo>

namespace zettors
{

QString exportFolderTitle()
{
    return L("Export current snippet as txt file to:", "导出文本文件至:");
}

ExportResult exportToChosenFolder(QWidget *owner, const ExportSource &source)
{
    FolderQuestion question;
    question.title = exportFolderTitle();
    question.initialFolder = getSpecialFolder(0);
    question.includeFiles = false;
    question.newStyle = true;
    // An empty folder is how a cancelled question comes back, and the default result then leaves
    // the window nothing to show.
    const QString folder = FolderPicker::current().pickFolder(owner, question);
    if (folder.isEmpty())
        return {};
    // The empty title makes exportRecords write each selected record under its own title; a set
    // title would write only the current record.
    ExportResult result = exportRecords(source, folder, QString(), true);
    if (!result.showInFileManager.isEmpty())
        launcherInUse().showInFileManager(result.showInFileManager);
    // A store error stays in the pane; otherwise the user learns where the
    // files went, or that none could be written.
    if (result.statusText.isEmpty() && !result.stopped)
        result.statusText = exportStatusText(result.written, source.selectedIds.size(), folder);
    return result;
}

// Distinguishes three outcomes: 3 written gives "3 files exported to", 0 written of 2 selected
// gives the failure text, and 0 of 0 gives an empty string. The folder is filled in last, so a
// percent sign and digit in its name are not taken for a place marker.
QString exportStatusText(int written, qsizetype selected, const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    if (written > 0) {
        return app().chinese ? QStringLiteral("已导出 %1 个文件至 %2").arg(written).arg(shown)
                             : QStringLiteral("%1 file%2 exported to %3")
                                   .arg(written)
                                   .arg(written == 1 ? QString() : QStringLiteral("s"), shown);
    }
    if (selected > 0)
        return L("No file could be written to ", "无法写入文件至 ") + shown;
    return QString();
}

ExportResult openInEditor(const ExportSource &source, const QString &programFolder)
{
    // The last argument keeps the file manager closed. lastPath stays empty when there is no
    // current record, or when it could not be read or written, and the editor is then started
    // without a file.
    ExportResult result = exportRecords(source, programFolder, editorFileTitle(), false);
    // Edits that could not be stored are not shown as the old text.
    if (result.stopped)
        return result;
    // Without a current record the editor still starts, without a file.
    if (!launcherInUse().startEditor(result.lastPath) && result.statusText.isEmpty())
        result.statusText = editorFailureText(result.lastPath, readSetting(Setting::editor));
    return result;
}

// Blames the configured editor when the setting holds more than blanks. Otherwise the file was to
// open with its default application, so the text speaks of a missing application, or is empty when
// there was no file either.
QString editorFailureText(const QString &file, const QString &editorSetting)
{
    if (!editorSetting.trimmed().isEmpty())
        return L("The editor could not be started: ", "无法启动编辑器：") + editorSetting.trimmed();
    if (file.isEmpty())
        return QString(); // nothing to open, and no editor of its own
    return openFailureText(file, OpenerNoApplication);
}

bool openSource(const QString &linkOrFolder, const QString &programFolder, ShellError *error)
{
    return shellExec(linkOrFolder, programFolder, error,
                     [](const QString &target, const QString &folder) {
                         return launcherInUse().open(target, folder);
                     });
}

QString openSourceCommand(const QString &linkOrFolder, const QString &programFolder)
{
    // shellExec reports only whether the link opened, so the opener's exit code is captured by
    // reference to let openFailureText say why. It stays OpenerSuccess if the opener is not
    // called.
    int exitCode = OpenerSuccess;
    const bool opened = shellExec(linkOrFolder, programFolder, nullptr,
                                  [&exitCode](const QString &target, const QString &folder) {
                                      exitCode = launcherInUse().open(target, folder);
                                      return exitCode;
                                  });
    return opened ? QString() : openFailureText(linkOrFolder, exitCode);
}

// folder and showOpenFolder are filled only for a popup that opens; otherwise the default plan,
// with everything off, goes back.
SourcePopupPlan sourcePopupPlan(const QString &link, bool viewSourceVisible)
{
    SourcePopupPlan plan;
    if (link.isEmpty() || !viewSourceVisible)
        return plan;
    plan.open = true;
    plan.folder = sourceFolder(link);
    plan.showOpenFolder = !plan.folder.isEmpty();
    return plan;
}

QString createDesktopLinkCommand(const QString &programFolder, const QString &programName,
                                 const QString &programFile)
{
    const QString named = namedDesktopFolder();
    const QString desktop = usableDesktopFolder(named);
    // An empty result from usableDesktopFolder is explained from the name it was given. Canonical
    // paths are compared so that a desktop setting that reaches the home folder through a symbolic
    // link also counts as having no desktop folder.
    if (desktop.isEmpty()) {
        // Said rather than failing quietly: the user looks for the link.
        if (named.isEmpty() || QFileInfo(named).canonicalFilePath() ==
                                   QFileInfo(QDir::homePath()).canonicalFilePath())
            return L("There is no desktop folder; no shortcut was created.",
                     "没有桌面文件夹，未创建快捷方式。");
        return L("The desktop folder %1 does not exist; no shortcut was created.",
                 "桌面文件夹 %1 不存在，未创建快捷方式。")
            .arg(QDir::toNativeSeparators(named));
    }
    // Zero means success here. The message names the path that desktopEntryPath derives from the
    // .lnk name, not the .lnk name itself.
    if (createDesktopLink(desktop, programFolder, programName, programFile) != 0)
        return L("The desktop shortcut could not be written: ", "无法写入桌面快捷方式：") +
               desktopEntryPath(desktop + u'/' + programName + QStringLiteral(".lnk"));
    return desktopLinkCreatedText();
}

} // namespace zettors
