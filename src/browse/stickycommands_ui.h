#pragma once

#include <QObject>

class QAction;

namespace zettors
{

class MainControls;
class TitleList;

// The list popup's "Stick to Top" and "Unstick": both act on every selected
// record and end with a fresh search; a failure goes to the left status pane
// and leaves the list as it is.
class StickyCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StickyCommands)

public:
    StickyCommands(MainControls &window, TitleList &list);

    void setStickyRecs();
    void ClearStickyRecs();

    QAction *mnu_setsticky = nullptr;
    QAction *mnu_nosticky = nullptr;

private:
    QList<qint32> selectedIds() const;

    MainControls &m_window;
    TitleList &m_list;
};

} // namespace zettors
