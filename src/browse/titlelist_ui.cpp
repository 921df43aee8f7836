#include "browse/titlelist_ui.h"

#include "browse/recorddisplay_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/connstring.h"
#include "startup/settingskeys.h"
#include "store/engine.h"
#include "store/tables.h"
#include "widgets/maincontrols.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/twips.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace zettors
{

namespace
{

constexpr int kFullTextEntry = 2; // ZTTEXT is the third column of every table we create

} // namespace

QString dataSourceName()
{
    // The second part of a connection string that is not a file names the server and
    // may make the current table "snippets", as it does wherever the caption
    // is built.
    return splitConnString(app().conn.connString, 2, app().conn);
}

TitleList::TitleList(MainControls &window) : QObject(window.mainWindow), m_window(window)
{
    mnu_soPopUp = new QMenu(window.mainWindow);
    mnu_soPopUp->setObjectName(QStringLiteral("mnu_soPopUp"));

    mnu_SortOnTitle = new QAction(L("Order by &Title", "标题排序"), window.mainWindow);
    mnu_SortOnTitle->setObjectName(QStringLiteral("mnu_SortOnTitle"));
    mnu_SortOnTitle->setCheckable(true);
    connect(mnu_SortOnTitle, &QAction::triggered, this, &TitleList::mnu_SortOnTitle_Click);
    mnu_InstantSrch = new QAction(L("Instant &Search", "即时搜索"), window.mainWindow);
    mnu_InstantSrch->setObjectName(QStringLiteral("mnu_InstantSrch"));
    mnu_InstantSrch->setCheckable(true);
    connect(mnu_InstantSrch, &QAction::triggered, this, &TitleList::mnu_InstantSrch_Click);
    mnu_soPopUp->addAction(mnu_SortOnTitle);
    mnu_soPopUp->addAction(mnu_InstantSrch);
    // Entry 0 stands for ID and exists from the start; it never takes part.
    m_fields.append(FieldEntry{});
    syncFieldActions();

    mnu_srchfield = new QAction(L("&New Search", "搜索(&R)"), window.mainWindow);
    mnu_srchfield->setObjectName(QStringLiteral("mnu_srchfield"));
    mnu_srchfield->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    mnu_srchfield->setShortcutContext(Qt::WindowShortcut);
    window.mainWindow->addAction(mnu_srchfield);
    connect(mnu_srchfield, &QAction::triggered, this, &TitleList::mnu_srchfield_Click);

    connect(window.txtKey, &QLineEdit::textChanged, this, &TitleList::txtKey_Change);
    connect(window.txtKey, &QLineEdit::returnPressed, this, &TitleList::txtKey_Enter);
    window.txtKey->installEventFilter(this);
    connect(window.chkSort, &QCheckBox::toggled, this, [this] { getRecSet(); });

    QListView *list = window.lstHeads;
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                m_previousRow = previous.isValid() ? previous.row() : -1;
                if (!m_quiet)
                    emit itemMadeCurrent();
            });
    // A click on the item that already is current changes nothing in the
    // selection model, but it is still a click.
    connect(list, &QListView::clicked, this, [this] {
        if (!m_quiet)
            emit itemMadeCurrent();
    });
}

// --- list items -------------------------------------------------------------

int TitleList::count() const
{
    return m_window.lstHeadsModel->count();
}

int TitleList::currentIndex() const
{
    const QModelIndex current = m_window.lstHeads->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

qint32 TitleList::listItemId(int index) const
{
    if (index < 0)
        index = currentIndex();
    if (index < 0 || index >= count())
        return -1;
    return m_window.lstHeadsModel->id(index);
}

qint32 TitleList::currentRecordId() const
{
    return m_window.state().currentRecordId();
}

int TitleList::indexOfRecord(qint32 id) const
{
    return m_window.lstHeadsModel->rowOfId(id);
}

QList<int> TitleList::getSelItems() const
{
    QList<int> rows;
    const QModelIndexList selected = m_window.lstHeads->selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TitleList::clearSelection()
{
    m_window.lstHeads->selectionModel()->clearSelection();
}

void TitleList::selectItem(int index, bool selected)
{
    if (index < 0 || index >= count())
        return;
    const QModelIndex item = m_window.lstHeadsModel->index(index);
    m_window.lstHeads->selectionModel()->select(item, selected ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::Deselect);
}

void TitleList::selectAll()
{
    if (count() == 0)
        return;
    const QItemSelection all(m_window.lstHeadsModel->index(0),
                             m_window.lstHeadsModel->index(count() - 1));
    m_window.lstHeads->selectionModel()->select(all, QItemSelectionModel::Select);
}

void TitleList::setCurrentItem(int index)
{
    QItemSelectionModel *selection = m_window.lstHeads->selectionModel();
    const QModelIndex item =
        index >= 0 && index < count() ? m_window.lstHeadsModel->index(index) : QModelIndex();
    if (item == selection->currentIndex()) {
        // Setting the current item raises the click even when it stays.
        if (!m_quiet)
            emit itemMadeCurrent();
        return;
    }
    selection->setCurrentIndex(item, QItemSelectionModel::NoUpdate);
}

void TitleList::setCurrentAndSelect(int index)
{
    selectItem(index);
    setCurrentItem(index);
}

void TitleList::removeItems(const QList<int> &ascendingIndexes)
{
    m_quiet = true;
    for (auto it = ascendingIndexes.crbegin(); it != ascendingIndexes.crend(); ++it)
        m_window.lstHeadsModel->removeItem(*it);
    m_quiet = false;
}

void TitleList::keepCurrent(qint32 id)
{
    // Typed text of no record: back to the item that was current before.
    int row = indexOfRecord(id);
    if (row < 0)
        row = m_previousRow;
    if (row < 0 || row >= count())
        return;
    const qint32 kept = listItemId(row);
    const auto apply = [this, kept] {
        const int at = indexOfRecord(kept);
        if (at < 0)
            return;
        m_quiet = true;
        m_window.lstHeads->selectionModel()->setCurrentIndex(m_window.lstHeadsModel->index(at),
                                                             QItemSelectionModel::ClearAndSelect);
        m_quiet = false;
    };
    apply();
    // A mouse click selects its item after the current one changed; the
    // selection goes back once the click is over.
    QTimer::singleShot(0, this, apply);
}

// --- the search ---------------------------------------------------------------

void TitleList::getRecSet()
{
    // A start that could not read the table (locked, not there yet) reads it
    // now; while it still cannot, its status text stays.
    if (m_fieldsPending && !getFieldList())
        return;

    MainState &state = m_window.state();
    RecordTextBox *target = m_window.txtTarget();
    bool saved = state.modified;

    if (!target->isEmpty() && state.modified) {
        const PromptAnswer answer =
            ask(L("Save changes to the current snippet?", "是否保存当前记录所作修改?"),
                PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes);
        if (answer == PromptAnswer::Yes) {
            // Edits that could not be kept stay in the pane, and so does
            // everything else: the search waits until they are stored.
            if (!m_window.storePendingEdits())
                return;
            saved = false;
        }
        state.modified = false;
    }

    QString keyword = searchKeyword(m_window.txtKey->text());
    const qint32 previousId = currentRecordId();
    dbQuery(keyword);

    if (count() == 0) {
        clearShownRecord(m_window);
    } else {
        const int index = indexOfRecord(previousId);
        setCurrentItem(index);
        if (index >= 0) {
            selectItem(index);
            state.modified = saved;
        }
        if (currentIndex() < 0 || previousId == 0)
            setCurrentAndSelect(0);
    }

    QString status = searchStatusText(count(), dataSourceName(), app().conn.table);
    // How the engine searches, said once per connection where it matters.
    const QString notice = takeSearchNotice(app().conn.connString);
    if (!notice.isEmpty())
        status += QLatin1Char(' ') + notice;
    m_window.ucStatusLeft->setCaption(status);
    m_window.placeBoxFrames();
    emit searched();
}

bool TitleList::dbQuery(QString &keyword)
{
    m_window.mainWindow->setWindowTitle(windowCaption(dataSourceName(), app().conn.table));

    TitleQuery query;
    query.columns = searchedColumns(m_fields);
    query.keyword = keyword;
    query.orderByTitle = orderByTitle();
    query.oldestFirst = m_window.chkSort->isChecked();
    // Set before the fill, which shows the first record.
    m_fullTextKeyword =
        query.columns.contains(QLatin1String("ZTTEXT"), Qt::CaseInsensitive) ? keyword : QString();
    const TitleQueryResult result = zettors::dbQuery(app().conn, query);
    // Rows read before an error are listed, as a fill that stopped part-way.
    fillTitleList(result.rows);
    if (result.error.isError()) {
        ask(result.messageText(), PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
        return false;
    }
    return true;
}

void TitleList::fillTitleList(const QList<TitleRow> &rows)
{
    QListView *list = m_window.lstHeads;
    TitleListModel *model = m_window.lstHeadsModel;
    const bool hadFocus = list->hasFocus();
    list->setEnabled(false);
    list->hide();
    model->clear();

    QList<TitleListModel::Item> items;
    items.reserve(rows.size());
    bool shownIsListed = false;
    const qint32 shownId = currentRecordId();
    for (const TitleRow &row : rows) {
        items.append({row.title, row.id, row.pinned});
        if (row.id == shownId)
            shownIsListed = true;
    }
    model->setItems(std::move(items));
    if (count() > 0 && !shownIsListed) {
        setCurrentAndSelect(0);
    } else if (shownIsListed) {
        // The shown record stays current without being read again. Without a
        // current item, the list taking the focus back would make its first
        // item current and show it.
        m_quiet = true;
        m_window.lstHeads->selectionModel()->setCurrentIndex(model->index(indexOfRecord(shownId)),
                                                             QItemSelectionModel::NoUpdate);
        m_quiet = false;
    }

    // At the window's left edge the splitter means the list is hidden.
    if (twLeft(m_window.fraSplitter[0]) > 0)
        list->show();
    list->setEnabled(true);
    if (hadFocus && list->isVisible())
        list->setFocus();
}

// --- the search box and the options ---------------------------------------------

bool TitleList::fullTextSearch() const
{
    return m_fields.size() > kFullTextEntry && m_fields.at(kFullTextEntry).checked;
}

void TitleList::txtKey_Change()
{
    // Until a table's columns are known there is nothing to search, and every
    // keystroke would only repeat the query's error.
    if (m_fields.size() <= kFullTextEntry)
        return;
    if (!fullTextSearch() || mnu_InstantSrch->isChecked())
        getRecSet();
}

void TitleList::txtKey_Enter()
{
    getRecSet();
}

void TitleList::txtKey_Escape()
{
    m_window.txtKey->clear();
    getRecSet();
}

void TitleList::mnu_srchfield_Click()
{
    m_window.txtKey->setFocus(Qt::ShortcutFocusReason);
    m_window.txtKey->selectAll();
}

void TitleList::setOrderByTitle(bool checked)
{
    mnu_SortOnTitle->setChecked(checked);
}

bool TitleList::orderByTitle() const
{
    return mnu_SortOnTitle->isChecked();
}

void TitleList::mnu_SortOnTitle_Click()
{
    // The action has already toggled its mark.
    writeSetting(Setting::obTitle, orderByTitle() ? QStringLiteral("1") : QStringLiteral("0"));
    getRecSet();
}

void TitleList::mnu_InstantSrch_Click()
{
    // The action toggles its own check mark; nothing else happens.
}

void TitleList::syncFieldActions()
{
    while (mnu_AvailFields.size() < m_fields.size()) {
        const int index = int(mnu_AvailFields.size());
        auto *entry = new QAction(m_window.mainWindow);
        entry->setObjectName(QStringLiteral("mnu_AvailFields_%1").arg(index));
        entry->setCheckable(true);
        // Toggling a column counts for the next search; the list stays.
        connect(entry, &QAction::toggled, this, [this, index](bool on) {
            if (index < m_fields.size())
                m_fields[index].checked = on;
        });
        mnu_soPopUp->insertAction(mnu_SortOnTitle, entry);
        mnu_AvailFields.append(entry);
    }
    while (mnu_AvailFields.size() > m_fields.size())
        delete mnu_AvailFields.takeLast();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const FieldEntry &field = m_fields.at(i);
        QAction *entry = mnu_AvailFields.at(i);
        const QSignalBlocker quiet(entry);
        entry->setText(field.caption);
        entry->setData(field.column);
        entry->setChecked(field.checked);
        entry->setVisible(field.visible);
    }
}

// --- the list's keys and mouse ----------------------------------------------------

bool TitleList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.txtKey && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            txtKey_Escape();
            return true;
        }
        return false;
    }
    if (watched == m_window.lstHeads && event->type() == QEvent::KeyPress)
        return listKeyPress(static_cast<QKeyEvent *>(event));
    if (watched == m_window.lstHeads->viewport()) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            return listMousePress(static_cast<QMouseEvent *>(event));
        if (event->type() == QEvent::MouseButtonRelease)
            return listMouseRelease(static_cast<QMouseEvent *>(event));
    }
    return QObject::eventFilter(watched, event);
}

bool TitleList::listKeyPress(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (event->key() == Qt::Key_Delete || (ctrl && event->key() == Qt::Key_E)) {
        if (deleteRecords)
            deleteRecords();
        return true;
    }
    if (ctrl && event->key() == Qt::Key_A) {
        selectAll();
        return true;
    }
    return false;
}

bool TitleList::listMousePress(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return false;
    if (count() > 0) {
        const QModelIndex item = m_window.lstHeads->indexAt(event->position().toPoint());
        if (item.isValid()) {
            // A right click inside a multiple selection keeps it.
            if (!m_window.lstHeads->selectionModel()->isSelected(item))
                clearSelection();
            setCurrentAndSelect(item.row());
        }
    }
    return true;
}

bool TitleList::listMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return false;
    if (count() > 0 && openListPopup)
        openListPopup(event->globalPosition().toPoint());
    return true;
}

} // namespace zettors
