#include "store/serverlisting.h"

#include "store/tables.h"

#include <QMetaObject>
#include <QPointer>

#include <mutex>
#include <thread>

namespace zettors
{

ServerListing listServerSnippetTables(const QString &connString)
{
    ServerListing result;
    Connection db(connString, Connection::Mode::ReadOnly);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    const QStringList names = db.tables();
    if (db.error().isError()) {
        result.error = db.error();
        return result;
    }
    for (const QString &name : names) {
        if (isSnippetTable(connString, name))
            result.tables.append(name);
    }
    return result;
}

// What a worker and the lister share: the lister while it lives. A worker
// posts its answer under the lock, so the lister cannot go in between.
struct ServerLister::Channel {
    std::mutex lock;
    ServerLister *owner = nullptr;
};

ServerLister::ServerLister(QObject *parent)
    : QObject(parent), m_channel(std::make_shared<Channel>())
{
    m_channel->owner = this;
}

ServerLister::~ServerLister()
{
    const std::lock_guard<std::mutex> guard(m_channel->lock);
    m_channel->owner = nullptr;
}

void ServerLister::list(const QString &connString, quint64 token)
{
    // Detached: a worker waiting for a silent server must not hold up the
    // window when it closes. It touches nothing of the lister but the channel.
    std::thread([channel = m_channel, connString, token] {
        const ServerListing listing = listServerSnippetTables(connString);
        // The worker's session ends with the thread.
        const std::lock_guard<std::mutex> guard(channel->lock);
        if (ServerLister *owner = channel->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner, connString, token, listing] {
                    emit owner->listed(connString, token, listing);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

} // namespace zettors
