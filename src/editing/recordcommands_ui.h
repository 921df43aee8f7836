#pragma once

#include <QObject>

#include <functional>

class QAction;

namespace zettors
{

class MainControls;
class RecordDisplay;
class TitleList;

// The editor pane's commands: Insert, Duplicate, Delete, Save and Refresh,
// Paste New, the word-wrap switch, the question when the window closes, and
// the type box behind the date label. Also keeps the modified flag and the
// Save button in step with every edit of the record text.
class RecordCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordCommands)

public:
    RecordCommands(MainControls &window, TitleList &list, RecordDisplay &display);

    // 0 Insert, 1 Duplicate, 2 Delete, 3 Save, 5 Refresh; anything else does nothing.
    void mnu_sqlman_Click(int index);
    void mnu_Paste_Click();
    // Inverts the Word Wrap mark and shows the other record box.
    void mnu_chkwrap_Click();
    // Asked when the window is about to close; false keeps it open.
    bool Form_QueryUnload();
    void lblDate_DblClick();
    void txtType_LostFocus();

    // Named actions with their keys; the menu tree places them.
    QAction *mnu_sqlman[6] = {};
    QAction *mnu_Paste = nullptr;
    QAction *mnu_chkwrap = nullptr;
    QAction *mnu_ezdel = nullptr;

    // Paste New's first branch, the files a second start handed over; returns
    // true when it found a hand-over file (then the clipboard is left alone).
    // Installed by the import work; empty: there is never a hand-over file.
    std::function<bool()> importHandOverFile;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void insertCommand();
    void duplicateCommand();
    void deleteCommand();
    void saveCommand();
    void switchWrap(); // the switch after the mark has been inverted
    void toggleTypeBox();
    void setStatus(const QString &text);

    MainControls &m_window;
    TitleList &m_list;
    RecordDisplay &m_display;
    bool m_togglingTypeBox = false;
};

} // namespace zettors
