#pragma once

#include "browse/titlequery.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPoint;

namespace zettors
{

class MainControls;

// The title list and the search box: the search that fills the list, the
// list-item helpers every command uses to find the record behind an entry,
// the search options menu and the list's own keys and right-button rules.
//
// Making an item current always ends in itemMadeCurrent(), synchronously,
// whether the user moved or a command set it; the record display listens.
class TableWatcher;

class TitleList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TitleList)

public:
    explicit TitleList(MainControls &window);

    // List items: text = title, item data = record ID.
    int count() const;
    int currentIndex() const; // -1 when the list has no current item
    // The ID of item index; of the current item for a negative index; -1
    // when there is no such item.
    qint32 listItemId(int index) const;
    // The displayed record ID as a number, 0 when none.
    qint32 currentRecordId() const;
    // The first item holding id, -1 when none.
    int indexOfRecord(qint32 id) const;
    // Selected indexes in ascending order; empty when nothing is selected.
    QList<int> getSelItems() const;
    void clearSelection();
    void selectItem(int index, bool selected = true);
    void selectAll();
    // Makes index the current item (-1: none) without touching the selection.
    void setCurrentItem(int index);
    // Removes items, highest index first, without showing the records that
    // pass through the current position meanwhile.
    void removeItems(const QList<int> &ascendingIndexes);
    // Makes the item of record id (when it is not listed, the item that was
    // current before) the current and only selected one without a click: a
    // click that cannot leave the shown record takes the list back to it.
    void keepCurrent(qint32 id);

    // The search from the search box (save prompt, query, selection, status).
    void getRecSet();
    // The title query for keyword: caption, query, list fill. false on error.
    bool dbQuery(QString &keyword);
    void fillTitleList(const QList<TitleRow> &rows);
    // Discovers the current table's columns (upgrading an old table) and
    // rebuilds the field menu. false when the table cannot be read; the caller
    // then does not search.
    bool getFieldList();

    // The search box events.
    void txtKey_Change();
    void txtKey_Enter();
    void txtKey_Escape();
    void mnu_srchfield_Click();
    void mnu_SortOnTitle_Click();
    void mnu_InstantSrch_Click();

    const FieldMenu &fields() const { return m_fields; }
    // The keyword of the search that filled the list when that search
    // looked into the record bodies; empty otherwise.
    QString fullTextKeyword() const { return m_fullTextKeyword; }
    // true when the record behind the search's Full Text Search entry is
    // checked (entry 2).
    bool fullTextSearch() const;
    // Sets the Order by Title mark without storing it or searching (start-up).
    void setOrderByTitle(bool checked);
    bool orderByTitle() const;

    // The search options popup and its entries; the menu tree places them.
    QMenu *mnu_soPopUp = nullptr;
    QList<QAction *> mnu_AvailFields;
    QAction *mnu_SortOnTitle = nullptr;
    QAction *mnu_InstantSrch = nullptr;
    QAction *mnu_srchfield = nullptr;

    // Filled by the commands and the menus that come with other parts of the
    // window. Each may stay empty; then that step is left out.
    std::function<void()> deleteRecords;               // Delete or Ctrl+E in the list
    std::function<void(const QPoint &)> openListPopup; // right button released, global pos
    // getFieldList's recovery from a database that cannot be opened or a table
    // that is gone: rebuild the database menu (returns its entry count) and
    // switch to its first entry.
    std::function<int()> rebuildDatabaseMenu;
    std::function<int()> databaseMenuCount;
    std::function<void()> switchToFirstDatabase;

signals:
    void itemMadeCurrent();
    // A search from the search box has refilled the list.
    void searched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncFieldActions();
    bool listKeyPress(QKeyEvent *event);
    bool listMousePress(QMouseEvent *event);
    bool listMouseRelease(QMouseEvent *event);
    void setCurrentAndSelect(int index);

    MainControls &m_window;
    TableWatcher *m_watcher = nullptr; // another program's changes refresh the list
    FieldMenu m_fields;
    QString m_fullTextKeyword;
    bool m_quiet = false;   // no itemMadeCurrent while items are being removed
    int m_previousRow = -1; // the current item before the last change
    // The table's columns could not be read yet: the search reads them first.
    bool m_fieldsPending = false;
};

// The data source's file name for captions and status texts.
QString dataSourceName();
// The status text for a database without the current table and without any
// other snippet table to switch to.
QString noSnippetTableText(const QString &fileName);

} // namespace zettors
