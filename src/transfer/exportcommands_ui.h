#pragma once

// The export and external-viewer commands as the main window calls them. The
// window gathers what it shows (current and selected records, unsaved edits,
// the source link) and applies what comes back (the status text, the
// modified flag after a store).

#include "transfer/exporter.h"
#include "transfer/shellexec.h"

#include <QString>

class QWidget;

namespace zettors
{

// The folder question of the Export command.
QString exportFolderTitle(); // "Export current snippet as txt file to:" / "导出文本文件至:"

// Export: asks for a folder (starting at the desktop), writes the selected
// records there, has the file manager show the first selected record's file
// and says in the status text where the files went. A cancelled question
// does nothing.
ExportResult exportToChosenFolder(QWidget *owner, const ExportSource &source);

// The status text after an export: how many files went to which folder, or
// that none of the selected records could be written; empty with nothing
// selected.
QString exportStatusText(int written, qsizetype selected, const QString &folder);

// External editor: writes the current record to "Zettor.txt" in the program
// folder (replacing it) and starts the editor with it. When no editor
// starts, the result's status text says why.
ExportResult openInEditor(const ExportSource &source, const QString &programFolder);
QString editorFailureText(const QString &file, const QString &editorSetting);

// View Source and the source popup's Open: opens the link with its
// application, in the program folder. Open Folder: the same with the folder.
bool openSource(const QString &linkOrFolder, const QString &programFolder,
                ShellError *error = nullptr);
// The same for the window: empty when it opened, else the status text that
// says what went wrong (openFailureText).
QString openSourceCommand(const QString &linkOrFolder, const QString &programFolder);

// What a right-button release on the right status pane does: open the source
// popup when the link is not empty and View Source is visible, with Open
// Folder shown only when the link has a folder (a web address has none).
struct SourcePopupPlan {
    bool open = false;
    QString folder; // the Open Folder target, kept for mnu_openfolder_Click
    bool showOpenFolder = false;
};
SourcePopupPlan sourcePopupPlan(const QString &link, bool viewSourceVisible);

// Create Desktop Link: the status text, on success and on failure (no
// desktop folder, or the shortcut could not be written).
QString createDesktopLinkCommand(const QString &programFolder, const QString &programName,
                                 const QString &programFile);

} // namespace zettors
