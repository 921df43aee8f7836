#pragma once

// The snippet tables of a server notebook for the database menu. A server
// that does not answer keeps a connection waiting up to its timeout, so the
// menu asks on a worker thread and fills the server's entries when the
// answer comes; the window stays responsive meanwhile.

#include "store/engine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace zettors
{

struct ServerListing {
    QStringList tables; // snippet tables in creation order
    EngineError error;  // set when the server could not be asked
};

// On this thread's session with the server (connecting when needed).
ServerListing listServerSnippetTables(const QString &connString);

// Runs listings on worker threads and reports each on the thread that owns
// this object. A worker uses only what it was given when it started (the
// connection parameters, the texts of its failures) and its own connection,
// never the program's sessions, settings or log, and it never asks for a
// password: a server that wants one the password and service files and this
// run's typed passwords do not hold reports that. It waits for the server
// in short slices and gives up at the first slice after this object goes,
// which waits for it: nothing of a listing outlives the window.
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
    // Workers still waiting for their server.
    int running() const;

signals:
    void listed(const QString &connString, quint64 token, const zettors::ServerListing &listing);

private:
    void deliver();

    struct Channel;
    std::shared_ptr<Channel> m_channel;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace zettors

Q_DECLARE_METATYPE(zettors::ServerListing)
