#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace zettors
{

// The items of the title list: text = record title, item data = record ID.
// A pinned item is drawn in bold, so the user sees why it leads the list.
// A model of its own fills tens of thousands of items in well under a
// millisecond, where a widget list needs one object per item.
class TitleListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TitleListModel)

public:
    struct Item {
        QString title;
        qint32 id = 0;
        bool pinned = false;
    };
    // The list never holds more items than a 16-bit index can reach.
    static constexpr int MaxItems = 32767;

    explicit TitleListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(m_items.size()); }
    QString title(int row) const;
    qint32 id(int row) const;     // 0 for a row outside the list
    bool isPinned(int row) const; // false for a row outside the list
    int rowOfId(qint32 id) const; // the first row with this ID, -1 when none

    void clear();
    // Replaces every item at once (one reset); items beyond MaxItems are dropped.
    void setItems(QList<Item> items);
    // false when the list is full or the row is outside 0..count().
    bool insertItem(int row, const QString &title, qint32 id);
    bool removeItem(int row);
    bool setTitle(int row, const QString &title);

private:
    QList<Item> m_items;
};

} // namespace zettors
