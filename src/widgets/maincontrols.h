#pragma once

#include "widgets/mainstate.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QObject;

namespace zettors
{

class RecordTextBox;
class TitleListModel;
class ucStatus;

// What the command classes of the other folders work on: the main window's
// controls, its MainState and the few layout steps they ask of it. frmMain is
// one of these and fills it as it builds its controls; a command is given it
// by reference and never sees the window class itself.
class MainControls
{
public:
    MainState &state() { return m_state; }
    const MainState &state() const { return m_state; }

    // The visible record text box: the no-wrap box unless it is hidden.
    RecordTextBox *txtTarget() const;

    // The right end of the top row after the date label's caption changed.
    virtual void placeDateLabel() = 0;
    // The frames around the boxes after a box was shown, hidden or swapped.
    virtual void placeBoxFrames() = 0;
    virtual void showInlineResults(bool open) = 0;
    virtual void toggleTitleList() = 0;
    // Called when the window is about to close; returning false keeps it open.
    virtual void setCloseGuard(std::function<bool()> guard) = 0;
    // The window has closed for good.
    virtual bool isUnloaded() const = 0;
    // Runs step (while context lives) when the window closes for good.
    virtual void whenUnloading(QObject *context, std::function<void()> step) = 0;
    // Keeps the pane's pending edits before a command goes on to something
    // else; true when they are stored or nothing was pending (see
    // storePendingEdits in editing/recordio_ui.h).
    virtual bool storePendingEdits() = 0;

    // The window itself: parent of the command objects, holder of the actions.
    QMainWindow *mainWindow = nullptr;

    // Controls, named as in the window (see frmMain for the naming of arrays).
    QLabel *lblRemarks[2] = {};
    QLineEdit *txtKey = nullptr;
    QLineEdit *txtInline = nullptr;
    QLabel *lblDate = nullptr;
    QLineEdit *txtType = nullptr;
    QListView *lstHeads = nullptr;
    TitleListModel *lstHeadsModel = nullptr;
    QFrame *fraSplitter[2] = {};
    RecordTextBox *txtShowWrap = nullptr;
    RecordTextBox *txtShowNoWrap = nullptr;
    QListWidget *lstInLineSrch = nullptr;
    ucStatus *ucStatusLeft = nullptr;
    ucStatus *ucStatusRight = nullptr;
    QCheckBox *chkSort = nullptr;
    QListWidget *lstFontNames = nullptr;
    QListWidget *lstFontSizes = nullptr;

    // Menu entries the layout touches. The menu tree adds them to the menu
    // bar and fills the Data menu; here they exist so the window works alone.
    QMenu *mnu_dbfPopUp = nullptr;
    QAction *mnu_hidelst = nullptr;
    QAction *mnu_top[12] = {};

protected:
    MainControls() = default;
    ~MainControls() = default;
    Q_DISABLE_COPY_MOVE(MainControls)

private:
    MainState m_state;
};

} // namespace zettors
