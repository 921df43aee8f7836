#include "store/searchindexbuilder.h"

#include "startup/serverconnstring.h"
#include "startup/settingskeys.h"
#include "store/engine.h"
#include "store/searchindex.h"
#include "store/serverengine.h"
#include "store/serverstatements.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace zettors
{

namespace
{

// Long enough to index in bulk, short enough that the window's writes
// wait little.
constexpr int kChunkMilliseconds = 150;

std::atomic_int g_holds{0};

struct Job {
    QString connString;
    QString table;
    // A server job: what to connect with, copied on the window's thread,
    // and the statements to run.
    QList<std::pair<QByteArray, QByteArray>> serverParameters;
    QStringList serverStatements;
    bool operator==(const Job &other) const
    {
        return connString == other.connString &&
               table.compare(other.table, Qt::CaseInsensitive) == 0;
    }
};

class Builder final
{
public:
    ~Builder() { stop(); }

    void request(const Job &job)
    {
        std::lock_guard lock(m_mutex);
        // A job that is running may have passed the rows written since: it
        // is queued once more.
        for (const Job &queued : m_queue) {
            if (queued == job)
                return;
        }
        // A server build that runs makes what a new request would ask for.
        if (!job.serverStatements.isEmpty() && m_running && m_current == job)
            return;
        m_queue.push_back(job);
        if (!m_thread.joinable()) {
            m_quit = false;
            m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_all();
    }

    bool wait(int timeoutMilliseconds)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                               [this] { return m_queue.empty() && !m_running; });
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.clear();
            m_quit = true;
            m_cancel = true;
            m_wake.notify_all();
        }
        // Joined without the mutex, since run() needs it to record that its job has ended; holding
        // it here would deadlock.
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard lock(m_mutex);
        // Cleared only after the join: any earlier, the old fill could miss the cancel; left set,
        // the next thread's fills would end at once.
        m_cancel = false;
    }

private:
    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
                if (m_quit)
                    break;
                job = m_queue.front();
                m_queue.pop_front();
                m_current = job;
                m_running = true;
            }
            if (job.serverStatements.isEmpty()) {
                // A failed fill leaves the index unready: the searches scan,
                // and the next start tries again.
                fillSearchIndex(job.connString, job.table, kChunkMilliseconds, &m_cancel);
            } else {
                // Likewise a failed build: the next opening of the table
                // asks for the rest.
                QString error;
                runOnOwnServerConnection(job.serverParameters, job.serverStatements, m_cancel,
                                         error);
            }
            std::lock_guard lock(m_mutex);
            m_running = false;
            m_idle.notify_all();
        }
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_idle.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    Job m_current;
    bool m_running = false;
    bool m_quit = false;
    std::atomic_bool m_cancel{false};
    std::thread m_thread;
};

Builder &builder()
{
    static Builder instance;
    return instance;
}

} // namespace

SearchIndexHold::SearchIndexHold()
{
    ++g_holds;
}

SearchIndexHold::~SearchIndexHold()
{
    --g_holds;
}

bool searchIndexBuildsHeld()
{
    return g_holds.load() > 0;
}

void requestSearchIndexBuild(const QString &connString, const QString &table)
{
    // A server keeps its own trigram indexes up to date.
    if (!searchIndexEnabled() || !searchIndexSupported() || isServerConnString(connString))
        return;
    builder().request({connString, table});
}

void requestServerIndexBuild(const QString &connString, const QString &table,
                             const QStringList &statements)
{
    // Room to sort in makes a trigram index many times faster to build
    // than the server's default of 64 MB; only this connection gets it.
    QStringList work{QStringLiteral("SET maintenance_work_mem = '512MB'")};
    work += statements;
    builder().request(
        {connString, table, serverConnectParameters(parseServerConnString(connString)), work});
}

bool waitForSearchIndexBuilds(int timeoutMilliseconds)
{
    return builder().wait(timeoutMilliseconds);
}

void stopSearchIndexBuilds()
{
    builder().stop();
}

EngineError applySearchIndexSetting(const ConnectionState &conn, bool on)
{
    // Stored first, because a build request is ignored while the setting reads 0.
    writeSetting(Setting::searchIndex, on ? QStringLiteral("1") : QStringLiteral("0"));
    if (isServerConnString(conn.connString))
        return {};
    if (!on) {
        // The worker must be done before the drop, or its fill could still be writing to the
        // tables.
        stopSearchIndexBuilds();
        return dropAllSearchIndexes(conn.connString);
    }
    {
        // The block closes this connection before the worker is asked to open its own.
        Connection db(conn.connString);
        if (!db.isOpen())
            return db.error();
        if (!db.begin() || !ensureSearchIndex(db, conn.table) || !db.commit())
            return db.error();
    }
    requestSearchIndexBuild(conn.connString, conn.table);
    return {};
}

} // namespace zettors
