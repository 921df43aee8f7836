#pragma once

// Tells when another program changed the shown table: a server table's
// trigger sends a notification on every change, which this reads from the
// program's session twice a second. A file table is not watched.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace zettors
{

class ServerSession;

class TableWatcher final : public QObject
{
    Q_OBJECT
public:
    explicit TableWatcher(QObject *parent = nullptr);
    ~TableWatcher() override;

    // Watches this table from now on (stops watching the one before).
    void watch(const QString &connString, const QString &table);

signals:
    void changedElsewhere();

private:
    void poll();

    QTimer m_timer;
    std::shared_ptr<ServerSession> m_session;
    QByteArray m_channel;
};

} // namespace zettors
