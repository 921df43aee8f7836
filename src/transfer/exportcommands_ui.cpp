#include "transfer/exportcommands_ui.h"

#include "startup/bilingual.h"
#include "transfer/shortcuts.h"
#include "ui/folderpicker.h"
#include "ui/launcher_real.h"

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
    const QString folder = FolderPicker::current().pickFolder(owner, question);
    if (folder.isEmpty())
        return {};
    ExportResult result = exportRecords(source, folder, QString(), true);
    if (!result.showInFileManager.isEmpty())
        launcherInUse().showInFileManager(result.showInFileManager);
    return result;
}

ExportResult openInEditor(const ExportSource &source, const QString &programFolder)
{
    ExportResult result = exportRecords(source, programFolder, editorFileTitle(), false);
    // Edits that could not be stored are not shown as the old text.
    if (result.stopped)
        return result;
    // Without a current record the editor still starts, without a file.
    launcherInUse().startEditor(result.lastPath);
    return result;
}

bool openSource(const QString &linkOrFolder, const QString &programFolder, ShellError *error)
{
    return shellExec(linkOrFolder, programFolder, error,
                     [](const QString &target, const QString &folder) {
                         return launcherInUse().open(target, folder);
                     });
}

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
    if (createDesktopLink(programFolder, programName, programFile) != 0)
        return QString();
    return desktopLinkCreatedText();
}

} // namespace zettors
