#pragma once

// The import as the main window offers it: files, folders and text dropped on
// the window, the title list or a record box; the Import command with its
// folder browser; the files a second start hands over through Paste New; and
// the /import switch and paths of this start's own command line. The work
// itself is the Importer's; this class answers its questions through the
// Prompt, lists what it makes and shows a folder import's progress in the left
// status pane, where Esc stops it.

#include "startup/commandline.h"
#include "transfer/importer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QAction;
class QMimeData;
class QWidget;

namespace zettors
{

class MainControls;

// The clipboard's text in a clipboard format (1 plain text, 13 Unicode text),
// cut at its first NUL character; empty when the clipboard holds none.
QString getClipText(int format);

// The folder browser: the current FolderPicker, owned by `owner`. Returns the
// chosen folder, or empty text when the choice was cancelled or is not a
// folder of the file system.
QString browseFolder(QWidget *owner, const QString &initialFolder, const QString &title,
                     bool includeFiles, bool newStyle);

// What a drop hands over, copied out of the drag's data (which lives only as
// long as the drop event).
struct DroppedData {
    QStringList paths; // local files and folders, in the order they were dropped
    QString text;      // plain text that came with the drop; empty: none
};
DroppedData droppedData(const QMimeData &data);

class ImportCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportCommands)

public:
    // Makes the window, the title list and both record boxes take drops,
    // creates (or reuses) the Import entries, and becomes Paste New's way to
    // the hand-over file.
    explicit ImportCommands(MainControls &window);
    // The window's import commands, created on the first call.
    static ImportCommands &attach(MainControls &window);

    // A drop: every dropped file is imported, every dropped folder after a
    // question; then the text that came with it becomes a record.
    void dropData(const DroppedData &data);
    void dropData(const QMimeData &data);

    // "I&mport ...": a folder from the browser, imported after a question.
    void mnu_import_Click();

    // Paste New's first branch: when the hand-over file exists, imports every
    // file and folder it lists, deletes it and returns true (the clipboard is
    // then left alone). False when there is no hand-over file.
    bool importHandOverFile();

    // The first start's command line after the first search: the folder after
    // /import, then every path that names a file or a folder. (The /add part
    // is the window start's: it inserts the clipboard text.)
    void carryOutCommandLine(const FirstStartPlan &plan);

    // Stops a running folder import before its next file (also Esc).
    void abortImport();
    bool isImporting() const { return m_importer != nullptr; }

    QAction *mnu_import = nullptr;
    QAction *mnu_lstImport = nullptr; // listed in the list popup, hidden, without a command

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void withImporter(const std::function<void(Importer &)> &work);
    ImportCallbacks callbacks();
    void importPath(Importer &importer, const QString &path);
    bool dragEvent(QEvent *event);
    bool isDropTarget(QObject *watched) const;
    bool escapeStopsImport() const;

    MainControls &m_window;
    QList<QObject *> m_dropTargets;
    Importer *m_importer = nullptr; // the import under way
    bool m_pasteNewWaiting = false; // a Paste New arrived during an import
};

} // namespace zettors
