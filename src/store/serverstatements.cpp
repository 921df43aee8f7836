/*
 * Runs a list of statements one after another on a connection opened just for them, waiting in a
 * way that a stop flag can interrupt. Each statement is sent, awaited and read to its end before
 * the next. A stop during a statement also asks the server to cancel it, since the server would
 * otherwise go on working.
 */
#include "store/serverstatements.h"

#include "startup/serverconnstring.h"
#include "store/serverengine.h"
#include "store/serverwait.h"

#include <chrono>
#include <memory>

namespace zettors
{

namespace
{

using Clock = std::chrono::steady_clock;

// Asks the server to stop the running statement and reads what is left.
void cancelRunning(PGconn *conn)
{
    if (PGcancel *cancel = PQgetCancel(conn)) {
        char message[256];
        PQcancel(cancel, message, int(sizeof message));
        PQfreeCancel(cancel);
    }
    // The caller's flag is already set and would end this wait at once, so a flag that stays false
    // stands in. PQcancel only delivers the request; the statement's end still has to be awaited,
    // here for at most five seconds.
    const std::atomic_bool never{false};
    if (awaitServerResult(conn, Clock::now() + std::chrono::seconds(5), never) ==
        ServerWait::Ready) {
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
    }
}

} // namespace

bool runOnOwnServerConnection(const QList<std::pair<QByteArray, QByteArray>> &parameters,
                              const QStringList &statements, const std::atomic_bool &stop,
                              QString &error)
{
    const OwnServerConnection conn = startServerConnection(parameters);
    if (!conn) {
        error = QStringLiteral("out of memory");
        return false;
    }
    // The server's or libpq's own message wins; the fallback serves only when there is none.
    auto failure = [&](const QString &fallback) {
        error = cleanServerMessage(PQerrorMessage(conn.get()));
        if (error.isEmpty())
            error = fallback;
        return false;
    };
    const ServerWait connected = connectStepByStep(
        conn.get(), Clock::now() + std::chrono::seconds(kServerConnectTimeoutSeconds), stop);
    if (connected != ServerWait::Ready)
        return failure(connected == ServerWait::Stopped ? QStringLiteral("stopped")
                                                        : QStringLiteral("no answer"));
    // Sent singly and without a surrounding transaction, as concurrent index builds require.
    // Statements completed before a failure or a stop therefore stay in effect.
    for (const QString &statement : statements) {
        if (!PQsendQuery(conn.get(), statement.toUtf8().constData()))
            return failure(QStringLiteral("connection lost"));
        // An index build has no deadline of its own; a stop ends it.
        const ServerWait waited = awaitServerResult(conn.get(), Clock::time_point::max(), stop);
        if (waited == ServerWait::Stopped) {
            cancelRunning(conn.get());
            error = QStringLiteral("stopped");
            return false;
        }
        if (waited != ServerWait::Ready)
            return failure(QStringLiteral("connection lost"));
        bool failed = false;
        // Read to the null result even after a failure, because libpq accepts no new query before
        // that. The first error is the one reported.
        while (PGresult *result = PQgetResult(conn.get())) {
            const std::unique_ptr<PGresult, void (*)(PGresult *)> owned(result, PQclear);
            const ExecStatusType status = PQresultStatus(result);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failed) {
                failed = true;
                const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
                error = cleanServerMessage(primary ? primary : PQresultErrorMessage(result));
            }
        }
        if (failed)
            return false;
    }
    return true;
}

} // namespace zettors
