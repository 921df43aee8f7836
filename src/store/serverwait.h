#pragma once

// Waiting on a libpq connection of a worker's own, a slice at a time, so
// that a stop flag set by another thread ends the wait.

#include <QByteArray>
#include <QList>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace zettors
{

enum class ServerWait { Ready, Stopped, TimedOut, Failed };

// libpq's null-terminated keyword and value arrays for keyword/value pairs,
// valid while the pairs are.
class LibpqParameters final
{
public:
    explicit LibpqParameters(const QList<std::pair<QByteArray, QByteArray>> &pairs);
    const char *const *keys() const { return m_keys.data(); }
    const char *const *values() const { return m_values.data(); }

private:
    std::vector<const char *> m_keys;
    std::vector<const char *> m_values;
};

using OwnServerConnection = std::unique_ptr<PGconn, void (*)(PGconn *)>;
// Starts a connection with libpq's keyword/value pairs, to be driven by
// connectStepByStep; null when libpq had no memory for it.
OwnServerConnection
startServerConnection(const QList<std::pair<QByteArray, QByteArray>> &parameters);

// Until the connection's socket can be read (or written), the deadline
// passes or stop is set.
ServerWait waitForServerSocket(PGconn *conn, bool writing,
                               std::chrono::steady_clock::time_point deadline,
                               const std::atomic_bool &stop);
// Drives a connection made with PQconnectStartParams until it is made.
ServerWait connectStepByStep(PGconn *conn, std::chrono::steady_clock::time_point deadline,
                             const std::atomic_bool &stop);
// After PQsendQuery: until the results can be read without waiting.
ServerWait awaitServerResult(PGconn *conn, std::chrono::steady_clock::time_point deadline,
                             const std::atomic_bool &stop);

} // namespace zettors
