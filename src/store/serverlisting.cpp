/*
 * Finds the snippet tables of a server database, either over a session on the calling thread or on
 * detached worker threads that talk to libpq directly. For a worker, list() packs the connection
 * parameters and message texts into a Question, the thread turns that into an Answer, and the
 * Answer goes through the shared Channel: queued under the lock, then announced by a write to the
 * event counter, which wakes the lister's thread to emit listed(). Shared pointers hold the
 * Channel, so a worker that outlasts the lister still has valid memory to finish with.
 */
#include "store/serverlisting.h"

#include "startup/bilingual.h"
#include "startup/serverconnstring.h"
#include "store/serverengine.h"
#include "store/serverwait.h"
#include "store/tables.h"

#include <QSocketNotifier>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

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
    // An empty list alone does not tell a database without tables from a failed query, so the
    // error decides.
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

namespace
{

using Clock = std::chrono::steady_clock;

// A worker's whole world, made on the window's thread before it starts.
struct Question {
    QString connString;
    quint64 token = 0;
    QString invalid; // why the string names no server; empty when it does
    QList<std::pair<QByteArray, QByteArray>> parameters;
    QString timeoutText;
    QString noPasswordText;
    QString lostText;
};

// The string and the token come back unchanged from the Question, so that listed() can name the
// request it answers.
struct Answer {
    QString connString;
    quint64 token = 0;
    ServerListing listing;
};

// The tables of the session's schema the user may read, in creation order,
// each with its columns in order: a snippet table has exactly the program's.
constexpr char kListColumns[] =
    "SELECT c.relname, a.attname FROM pg_class c "
    "JOIN pg_namespace n ON n.oid = c.relnamespace "
    "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
    "WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() "
    "AND has_table_privilege(c.oid, 'SELECT') ORDER BY c.oid, a.attnum";

// Blocks the worker through connecting, asking and reading. The result holds either tables or an
// error, not both; the lambdas below write the error into result, and their return value is only a
// shorthand for leaving at once.
ServerListing askOnOwnConnection(const Question &question, const std::atomic_bool &stop)
{
    ServerListing result;
    auto fail = [&result](qint64 number, const QString &text) {
        result.error = {number, text};
        return result;
    };
    if (!question.invalid.isEmpty())
        return fail(kErrCannotOpen, question.invalid);

    const OwnServerConnection conn = startServerConnection(question.parameters);
    if (!conn)
        return fail(kErrCannotOpen, question.lostText);
    auto connectionFailure = [&] {
        QString text = cleanServerMessage(PQerrorMessage(conn.get()));
        if (text.isEmpty())
            text = question.lostText;
        // libpq reports this when the server demanded a password and none was available, so the
        // hint follows the server's own message.
        if (PQconnectionNeedsPassword(conn.get()))
            text += question.noPasswordText;
        return fail(kErrCannotOpen, text);
    };
    // libpq leaves the timeout of a connection made step by step to its caller.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(kServerConnectTimeoutSeconds);
    // False with the reason in result when the server never got ready.
    auto ready = [&](ServerWait waited) {
        switch (waited) {
        case ServerWait::Ready:
            return true;
        case ServerWait::Stopped:
            fail(kErrCannotOpen, question.lostText);
            break;
        case ServerWait::TimedOut:
            fail(kErrCannotOpen, question.timeoutText);
            break;
        case ServerWait::Failed:
            connectionFailure();
            break;
        }
        return false;
    };
    if (!ready(connectStepByStep(conn.get(), deadline, stop)))
        return result;
    if (!PQsendQuery(conn.get(), kListColumns))
        return connectionFailure();
    // The query gets a full allowance of its own, whatever connecting used up: a slow server can
    // take up to twice the timeout altogether.
    deadline = Clock::now() + std::chrono::seconds(kServerConnectTimeoutSeconds);
    if (!ready(awaitServerResult(conn.get(), deadline, stop)))
        return result;
    QString table;
    QString columns;
    bool answered = false;
    // Judges the table whose rows have just ended. The names were joined without a separator in
    // column order, so a missing, extra or reordered column makes the comparison fail. Before the
    // first row the table name is empty and nothing is added.
    auto finishTable = [&] {
        if (!table.isEmpty() && columns == QLatin1String(kSnippetColumns))
            result.tables.append(table);
    };
    // libpq wants results read until it returns null. An error result does not end the loop, and
    // only the first error is kept.
    while (PGresult *rows = PQgetResult(conn.get())) {
        const std::unique_ptr<PGresult, void (*)(PGresult *)> owned(rows, PQclear);
        if (PQresultStatus(rows) != PGRES_TUPLES_OK) {
            if (!result.error.isError()) {
                const char *primary = PQresultErrorField(rows, PG_DIAG_MESSAGE_PRIMARY);
                fail(kErrEngine, cleanServerMessage(primary ? primary
                                                            : PQresultErrorMessage(rows)));
            }
            continue;
        }
        answered = true;
        for (int row = 0; row < PQntuples(rows); ++row) {
            const QString name = QString::fromUtf8(PQgetvalue(rows, row, 0));
            // The query orders by table, so a new name means the previous table is complete. With
            // rows (a, x), (a, y), (b, x), the third row judges a by "xy" and starts b afresh.
            if (name != table) {
                finishTable();
                table = name;
                columns.clear();
            }
            columns += serverProgramName(QString::fromUtf8(PQgetvalue(rows, row, 1)));
        }
        // No further name change follows the last table, so it is judged here.
        finishTable();
    }
    // No result came at all, so the reason has to come from the connection.
    if (!answered && !result.error.isError())
        return connectionFailure();
    // Tables gathered before an error would pass for a complete list.
    if (result.error.isError())
        result.tables.clear();
    return result;
}

} // namespace

// What the workers and the lister share. A worker hands its answer over
// under the lock and wakes the lister's thread through the event counter;
// once the lister is gone (open false) it hands nothing over.
struct ServerLister::Channel {
    // Workers touch the fields below only under this lock, except stop. The lister's thread may
    // read wakeFd without it, because no other thread changes it.
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    bool open = true;
    int wakeFd = -1;
    // Atomic because workers poll it while they wait, without the lock. It is never reset.
    std::atomic_bool stop{false};
    std::vector<Answer> answers;
};

ServerLister::ServerLister(QObject *parent)
    : QObject(parent), m_channel(std::make_shared<Channel>())
{
    // Non-blocking, so that a read with the counter at zero returns instead of freezing the thread
    // that owns the lister.
    m_channel->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_channel->wakeFd >= 0) {
        m_notifier = new QSocketNotifier(m_channel->wakeFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ServerLister::deliver);
    }
}

ServerLister::~ServerLister()
{
    // wait_for releases this lock while it waits, which lets workers finish and count themselves
    // out. Afterwards it is held again until the descriptor is closed, so no worker can write to a
    // closed or reused number.
    std::unique_lock<std::mutex> guard(m_channel->lock);
    m_channel->open = false;
    m_channel->stop = true;
    // Each worker looks at the stop flag between its slices of waiting. One
    // held up longer (a host name lookup libpq cannot interrupt) is left:
    // it touches nothing but its own connection and the channel it shares.
    m_channel->ended.wait_for(guard, std::chrono::seconds(2),
                              [this] { return m_channel->running == 0; });
    // The notifier must stop watching the descriptor before it is closed.
    delete m_notifier;
    if (m_channel->wakeFd >= 0)
        ::close(m_channel->wakeFd);
    m_channel->wakeFd = -1;
}

// Falls when a worker has queued its answer, which is before listed() is emitted: zero does not
// mean that every answer has been delivered.
int ServerLister::running() const
{
    const std::lock_guard<std::mutex> guard(m_channel->lock);
    return m_channel->running;
}

void ServerLister::list(const QString &connString, quint64 token)
{
    Question question;
    question.connString = connString;
    question.token = token;
    const ServerAddress address = parseServerConnString(connString);
    if (address.isValid())
        question.parameters = serverConnectParameters(address);
    else
        question.invalid = address.error;
    question.timeoutText = L("timeout expired: the server did not answer within %1 s",
                             "超时: 服务器在 %1 秒内没有回应")
                               .arg(kServerConnectTimeoutSeconds);
    question.noPasswordText = noPasswordGivenText();
    question.lostText =
        L("The connection to the server was lost.", "与服务器的连接已断开。");
    // Copied because question is moved into the worker below, and the catch block still needs the
    // text.
    const QString lostText = question.lostText;

    {
        // Counted before the thread exists, so that the destructor cannot miss a worker that is
        // only just starting.
        const std::lock_guard<std::mutex> guard(m_channel->lock);
        ++m_channel->running;
    }
    auto work = [channel = m_channel, question = std::move(question)] {
        Answer answer{question.connString, question.token,
                      askOnOwnConnection(question, channel->stop)};
        const std::lock_guard<std::mutex> guard(channel->lock);
        // The answer is queued before the counter is raised, so a woken lister finds it. An
        // eventfd takes exactly eight bytes and adds their value to its counter.
        if (channel->open && channel->wakeFd >= 0) {
            channel->answers.push_back(std::move(answer));
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t written = ::write(channel->wakeFd, &one, sizeof one);
        }
        --channel->running;
        channel->ended.notify_all();
    };
    try {
        // Detached: the lister waits for its workers through the channel.
        std::thread(std::move(work)).detach();
    } catch (const std::system_error &) {
        // No thread could be started, so the count is taken back. The failure takes the same way
        // through the queue, and listed() is not emitted from inside list().
        const std::lock_guard<std::mutex> guard(m_channel->lock);
        --m_channel->running;
        Answer answer{connString, token, {}};
        answer.listing.error = {kErrCannotOpen, lostText};
        m_channel->answers.push_back(std::move(answer));
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_channel->wakeFd, &one, sizeof one);
    }
}

void ServerLister::deliver()
{
    // Reading resets the counter, and must come before the swap: an answer queued after the swap
    // then raises it again, whereas the reverse order could swallow its wake-up. Three answers
    // queued before this runs make one read of 3 and one swap that takes all three.
    quint64 count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_channel->wakeFd, &count, sizeof count);
    std::vector<Answer> answers;
    {
        const std::lock_guard<std::mutex> guard(m_channel->lock);
        answers.swap(m_channel->answers);
    }
    // Emitted without the lock, which is not recursive: a slot may call list() or running().
    for (const Answer &answer : answers)
        emit listed(answer.connString, answer.token, answer.listing);
}

} // namespace zettors
