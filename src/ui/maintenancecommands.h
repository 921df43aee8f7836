#pragma once

#include <QObject>

class QAction;

namespace zettors
{

class TitleList;
class frmMain;

// The Tools menu: Remove Duplicates, Fix Errors, Trim Titles and Compact
// Data on the current table or database file. "Delete Visible" exists but is
// never shown and does nothing.
class MaintenanceCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenanceCommands)

public:
    MaintenanceCommands(frmMain &window, TitleList &list);

    void mnu_remdups_Click();
    void mnu_fixerrors_Click();
    void mnu_trimtitles_Click();
    void mnu_shrinkdata_Click();

    QAction *mnu_delvisible = nullptr;
    QAction *mnu_remdups = nullptr;
    QAction *mnu_fixerrors = nullptr;
    QAction *mnu_trimtitles = nullptr;
    QAction *mnu_shrinkdata = nullptr;

private:
    void setStatus(const QString &text);

    frmMain &m_window;
    TitleList &m_list;
};

} // namespace zettors
