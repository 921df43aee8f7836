/*
 * Holds the title rows in one list and serves them to a view by role: title, ID and a bold font
 * for pinned rows. Each change to the list is wrapped in the matching begin and end calls or
 * followed by dataChanged, which keeps attached views and their indexes in step. Rows out of range
 * are answered with an empty value or false.
 */
#include "widgets/titlelistmodel.h"

#include <QFont>

namespace zettors
{

TitleListModel::TitleListModel(QObject *parent) : QAbstractListModel(parent) {}

int TitleListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant TitleListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const Item &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item.title;
    case Qt::UserRole:
        return item.id;
    case Qt::FontRole:
        if (item.pinned) {
            // Only the weight: the view's own family and size stay.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QString TitleListModel::title(int row) const
{
    return row >= 0 && row < count() ? m_items.at(row).title : QString();
}

qint32 TitleListModel::id(int row) const
{
    return row >= 0 && row < count() ? m_items.at(row).id : 0;
}

bool TitleListModel::isPinned(int row) const
{
    return row >= 0 && row < count() && m_items.at(row).pinned;
}

// Scans from the top, so with duplicate IDs the first row wins; -1 when the ID is absent.
int TitleListModel::rowOfId(qint32 id) const
{
    for (int row = 0; row < count(); ++row) {
        if (m_items.at(row).id == id)
            return row;
    }
    return -1;
}

void TitleListModel::clear()
{
    beginResetModel();
    m_items.clear();
    endResetModel();
}

void TitleListModel::setItems(QList<Item> items)
{
    // Entries past MaxItems are dropped from the end before the reset starts.
    if (items.size() > MaxItems)
        items.resize(MaxItems);
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

bool TitleListModel::insertItem(int row, const QString &title, qint32 id)
{
    // A row equal to count() is allowed and appends: with 3 items, rows 0 to 3 are valid. A full
    // list refuses the insert.
    if (row < 0 || row > count() || count() >= MaxItems)
        return false;
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(row, Item{title, id, false});
    endInsertRows();
    return true;
}

bool TitleListModel::removeItem(int row)
{
    if (row < 0 || row >= count())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    endRemoveRows();
    return true;
}

bool TitleListModel::setTitle(int row, const QString &title)
{
    if (row < 0 || row >= count())
        return false;
    m_items[row].title = title;
    const QModelIndex at = index(row);
    // Names only the title roles, since the ID and the pinned font are unchanged.
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

} // namespace zettors
