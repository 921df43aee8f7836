/*
 * Follows changes to one server table through PostgreSQL notifications. watch() drops the previous
 * subscription, looks up the table's oid, listens on a channel named after it, and starts the
 * timer only once all of that has worked. poll() then turns messages waiting on the held session
 * into changedElsewhere().
 */
#include "store/tablewatcher.h"

#include "startup/serverconnstring.h"
#include "store/engine.h"
#include "store/serverengine.h"

#include <libpq-fe.h>

namespace zettors
{

TableWatcher::TableWatcher(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &TableWatcher::poll);
}

TableWatcher::~TableWatcher() = default;

void TableWatcher::watch(const QString &connString, const QString &table)
{
    m_timer.stop();
    // The session is shared and can outlive this pointer; without UNLISTEN it would go on
    // receiving messages for the old table.
    if (m_session && m_session->isUsable())
        PQclear(PQexec(m_session->handle(), "UNLISTEN *"));
    m_session.reset();
    m_channel.clear();
    if (!isServerConnString(connString))
        return;
    Connection db(connString);
    if (!db.isServer())
        return;
    Statement oid(db, QStringLiteral("SELECT to_regclass(?)::oid"), {quoteIdentifier(table)});
    if (!oid.next() || oid.isNull(0))
        return;
    const QByteArray channel = "zettors_" + QByteArray::number(oid.integer(0));
    if (!db.exec(QStringLiteral("LISTEN \"%1\"").arg(QString::fromLatin1(channel))))
        return;
    EngineError error;
    m_session = ServerSession::acquire(parseServerConnString(connString), error);
    if (!m_session)
        return;
    m_channel = channel;
    m_timer.start();
}

void TableWatcher::poll()
{
    if (!m_session || !m_session->isUsable())
        return; // the next operation reconnects; the table is watched again then
    PGconn *conn = m_session->handle();
    PQconsumeInput(conn);
    bool changed = false;
    while (PGnotify *note = PQnotifies(conn)) {
        // Messages sent by the program's own session are skipped, and several waiting ones give a
        // single signal.
        if (note->be_pid != PQbackendPID(conn) && m_channel == note->relname)
            changed = true;
        PQfreemem(note);
    }
    if (changed)
        emit changedElsewhere();
}

} // namespace zettors
