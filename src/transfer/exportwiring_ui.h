#pragma once

// The export and viewer entries of the main window: Export and the list
// popup's Export, Notepad2 and the list popup's Notepad2, View Source (and
// the source popup's Open), Open Folder, Create Desktop Link, and the right
// status pane, whose double click opens the source and whose right button
// opens the source popup.

#include "transfer/exporter.h"

#include <QObject>
#include <QPoint>

#include <functional>

class QAction;
class QMenu;

namespace zettors
{

class MainControls;

class ExportWiring final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportWiring)

public:
    // Creates (or reuses) the entries and connects them and the right status
    // pane. View Source is the record display's entry when it exists.
    explicit ExportWiring(MainControls &window);
    static ExportWiring &attach(MainControls &window);

    // What the window shows, for the exporter: the current and the selected
    // records, and how the unsaved edits are stored first.
    ExportSource exportSource() const;

    void mnu_export_Click();
    void mnu_Print_Click();
    void mnu_viewsrc_Click();
    void mnu_openfile_Click();
    void mnu_openfolder_Click();
    void mnu_desklink_Click();
    void ucStatusRight_DblClick();
    void ucStatusRight_MouseUp(qint16 button);

    QAction *mnu_export = nullptr;
    QAction *mnu_lstExport = nullptr;
    QAction *mnu_Print = nullptr;
    QAction *mnu_lstNotepad2 = nullptr;
    QAction *mnu_viewsrc = nullptr;
    QAction *mnu_openfile = nullptr;
    QAction *mnu_openfolder = nullptr; // its data: the folder Open Folder opens
    QAction *mnu_desklink = nullptr;

    // Opens a popup menu at a global position; tests replace it.
    std::function<void(QMenu *menu, const QPoint &global)> openPopup;

private:
    QString sourceLink() const;
    // Opens a source or folder; a failure goes to the left status pane.
    void openAndReport(const QString &target);
    void applyResult(const ExportResult &result);

    MainControls &m_window;
};

} // namespace zettors
