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

namespace zettors
{

enum class ServerWait { Ready, Stopped, TimedOut, Failed };

using OwnServerConnection = std::unique_ptr<PGconn, void (*)(PGconn *)>;
// Starts a connection with libpq's keyword/value pairs, to be driven by
// connectStepByStep; null when libpq had no memory for it.
OwnServerConnection startServerConnection(
    const QList<std::pair<QByteArray, QByteArray>> &parameters);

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
