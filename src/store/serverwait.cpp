/*
 * Drives a non-blocking libpq connection from a worker thread that must stay stoppable. A
 * connection is started, stepped through its handshake and later waited on for results; both of
 * those loops sleep in waitForServerSocket, which watches the stop flag and the deadline. Any
 * outcome but Ready goes straight back to the caller, and the connection stays open until its
 * owner lets go of it.
 */
#include "store/serverwait.h"

#include <algorithm>

#include <cerrno>
#include <poll.h>

namespace zettors
{

namespace
{

// How often a waiting worker looks whether it is still wanted.
constexpr int kSliceMilliseconds = 100;

} // namespace

LibpqParameters::LibpqParameters(const QList<std::pair<QByteArray, QByteArray>> &pairs)
{
    for (const auto &[key, value] : pairs) {
        m_keys.push_back(key.constData());
        m_values.push_back(value.constData());
    }
    // libpq reads the keys up to this null, so an empty list still gives a valid array.
    m_keys.push_back(nullptr);
    m_values.push_back(nullptr);
}

OwnServerConnection
startServerConnection(const QList<std::pair<QByteArray, QByteArray>> &parameters)
{
    const LibpqParameters arrays(parameters);
    return OwnServerConnection(PQconnectStartParams(arrays.keys(), arrays.values(), 0), PQfinish);
}

ServerWait waitForServerSocket(PGconn *conn, bool writing,
                               std::chrono::steady_clock::time_point deadline,
                               const std::atomic_bool &stop)
{
    for (;;) {
        if (stop.load())
            return ServerWait::Stopped;
        // Rounds down to whole milliseconds, so less than 1 ms left counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return ServerWait::TimedOut;
        // The socket is asked for on each pass, since libpq may change it while connecting.
        pollfd watched{PQsocket(conn), short(writing ? POLLOUT : POLLIN), 0};
        if (watched.fd < 0)
            return ServerWait::Failed;
        // With 250 ms left and a silent socket, the polls last about 100, 100 and 50 ms.
        const int ready = ::poll(&watched, 1, int(std::min<long long>(left, kSliceMilliseconds)));
        // Also true for a socket error or hang-up; the caller's next libpq call reports it.
        if (ready > 0)
            return ServerWait::Ready;
        if (ready < 0 && errno != EINTR)
            return ServerWait::Failed;
    }
}

ServerWait connectStepByStep(PGconn *conn, std::chrono::steady_clock::time_point deadline,
                             const std::atomic_bool &stop)
{
    if (PQstatus(conn) == CONNECTION_BAD)
        return ServerWait::Failed;
    // libpq requires the first wait to be for writing, before any PQconnectPoll.
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (step != PGRES_POLLING_OK) {
        if (step == PGRES_POLLING_FAILED)
            return ServerWait::Failed;
        const ServerWait waited =
            waitForServerSocket(conn, step == PGRES_POLLING_WRITING, deadline, stop);
        if (waited != ServerWait::Ready)
            return waited;
        step = PQconnectPoll(conn);
    }
    return ServerWait::Ready;
}

ServerWait awaitServerResult(PGconn *conn, std::chrono::steady_clock::time_point deadline,
                             const std::atomic_bool &stop)
{
    while (PQisBusy(conn)) {
        const ServerWait waited = waitForServerSocket(conn, false, deadline, stop);
        if (waited != ServerWait::Ready)
            return waited;
        // PQisBusy reads nothing itself: without this call it would stay true and the loop would
        // spin on a readable socket.
        if (!PQconsumeInput(conn))
            return ServerWait::Failed;
    }
    return ServerWait::Ready;
}

} // namespace zettors
