#pragma once

// The snippet tables of a server notebook for the database menu. A server
// that does not answer keeps libpq waiting up to its connect timeout, so the
// menu asks on a worker thread and fills the server's entries when the
// answer comes; the window stays responsive meanwhile.

#include "store/engine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace zettors
{

struct ServerListing {
    QStringList tables; // snippet tables in creation order
    EngineError error;  // set when the server could not be asked
};

// On this thread's session with the server (connecting when needed).
ServerListing listServerSnippetTables(const QString &connString);

// Runs listings on worker threads and reports each on the thread that owns
// this object. A worker that is still waiting for its server when this object
// goes reports nowhere. A worker never asks for a password: a server that
// wants one the password and service files do not hold reports that.
class ServerLister final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerLister)

public:
    explicit ServerLister(QObject *parent = nullptr);
    ~ServerLister() override;

    // The answer carries the caller's token, so a late answer to an older
    // question can be told from the newest.
    void list(const QString &connString, quint64 token);

signals:
    void listed(const QString &connString, quint64 token, const zettors::ServerListing &listing);

private:
    struct Channel;
    std::shared_ptr<Channel> m_channel;
};

} // namespace zettors

Q_DECLARE_METATYPE(zettors::ServerListing)
