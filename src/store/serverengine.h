#pragma once

// The PostgreSQL side of the engine adapter, through libpq. One session per
// server, database and user for the whole program (a connection per
// operation costs a network handshake each); a session whose connection was
// lost is replaced by a new one at the next operation. Only engine.cpp uses
// this directly.

#include "startup/serverconnstring.h"
#include "store/engine.h"
#include "store/trigramchoice.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace zettors
{

// Asks for the password of a server that wants one the password and service
// files do not give; false when the user declines. The answer is kept in
// memory until the program ends, never written anywhere.
using ServerPasswordPrompt = std::function<bool(const QString &serverName, QString &password)>;
void setServerPasswordPrompt(ServerPasswordPrompt prompt);
// Forgets the sessions of this thread (tests restart their server).
void closeServerSessions();
// Whether this thread holds a session with the address that has not been
// found lost; asks nothing of the server.
bool hasServerSession(const ServerAddress &address);

// How long a connection waits for the server's answer.
inline constexpr int kServerConnectTimeoutSeconds = 5;
// The keyword/value pairs libpq connects to the address with: the address's
// own, the program's (timeout, encoding, name) and the password typed for it
// in this run, if any. What a worker that must not touch the program's state
// copies before it starts.
QList<std::pair<QByteArray, QByteArray>> serverConnectParameters(const ServerAddress &address);
// A column or table name as the program writes it: one the server folded
// (unquoted when created) in upper case, any other as it is.
QString serverProgramName(const QString &name);
// What a refused connection's message gets when the server wanted a password
// nothing gave.
QString noPasswordGivenText();
// libpq's message on one line, without its trailing line break.
QString cleanServerMessage(const char *message);

class ServerSession final
{
public:
    // The thread's session for the address, connecting when there is none or
    // the last one was lost; nullptr with error set when the server cannot
    // be reached.
    static std::shared_ptr<ServerSession> acquire(const ServerAddress &address, EngineError &error);
    ~ServerSession();
    Q_DISABLE_COPY_MOVE(ServerSession)

    // Runs one statement written with '?' or '?n' placeholders. Returns the
    // result (owned by the caller through ServerResult) or nullptr with error.
    // A failure inside a transaction rolls it back: the server refuses
    // everything after an error until then.
    pg_result *run(const QString &sql, const QVariantList &params, EngineError &error);
    // Streams rows into a table with COPY ... FROM STDIN: one round trip for
    // the lot instead of one per row. False with error set on failure (a
    // failure inside a transaction rolls it back, as run() does).
    bool copyIn(const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                EngineError &error);
    bool isUsable() const;
    bool inTransaction() const;
    pg_conn *handle() const { return m_conn; }
    QString displayName() const { return m_displayName; }

    // Learnt once per connection: whether the database has pg_trgm (-1 not
    // known yet), and whether the user was told it has not.
    int hasTrigrams = -1;
    bool trigramNoticeGiven = false;
    // Tables known to have the folded search indexes (servertables.cpp).
    QSet<QString> foldingTables;
    // Rows drawn from large tables (serversample.cpp), by table and then
    // column.
    struct TableSamples {
        QElapsedTimer drawn;
        QHash<QString, TextSample> columns;
    };
    QHash<QString, TableSamples> textSamples;

private:
    ServerSession() = default;
    // Sets error from a failed result (freed here) and ends a failed transaction.
    void failWith(pg_result *result, EngineError &error);
    pg_conn *m_conn = nullptr;
    QString m_displayName;
};

// A fetched result set.
class ServerResult final
{
public:
    explicit ServerResult(pg_result *result) : m_result(result) {}
    ~ServerResult();
    Q_DISABLE_COPY_MOVE(ServerResult)

    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    QVariant value(int row, int column) const;
    int affectedRows() const;

private:
    pg_result *m_result;
};

// '?' and '?n' outside quotes as '$n'.
QString serverPlaceholders(const QString &sql);

} // namespace zettors
