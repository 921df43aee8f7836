/*
 * Creates a database file with one snippet table and gives tests direct access to its rows, plus a
 * clock they can set. The connection state it holds can be handed to the operations under test,
 * while its own helpers open a fresh connection per call. The clock source points back into the
 * fixture, so it is installed by setNow and withdrawn on destruction.
 */
#pragma once

// A snippet table in a fresh SQLite file, for the record, search and pin tests.
// Rows are written and read with plain SQL so the checks do not depend on the
// operations under test.

#include "startup/clock.h"
#include "startup/connstring.h"
#include "store/engine.h"
#include "support/testenvironment.h"

#include <QDateTime>
#include <QTest>
#include <QVariant>

namespace zettors::test
{

// ZTDATE is the one column that refuses NULL; the others can be planted as NULL to test such rows.
inline const char *kSnippetSchema =
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT TEXT, ZTTYPE TEXT, "
    "ZTDATE TEXT NOT NULL, ZTLINK TEXT, ZTMD5 VARCHAR(32)";

class SnippetFixture final
{
public:
    explicit SnippetFixture(const QString &table = QStringLiteral("Memo"))
    {
        m_conn.connString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                                .arg(m_env.path("t.mdb"));
        m_conn.table = table;
        m_conn.dbFolder = m_env.root();
        // This connection creates the file; the helpers, createTable included, open it without
        // Mode::Create and so come after.
        Connection db(m_conn.connString, Connection::Mode::Create);
        QVERIFY2(db.isOpen(), qPrintable(db.error().description));
        createTable(table);
    }
    // The installed source captures this object and would dangle if it outlived it.
    ~SnippetFixture() { Clock::setSource({}); }

    const ConnectionState &conn() const { return m_conn; }
    ConnectionState &conn() { return m_conn; }
    QString path(const QString &relative) const { return m_env.path(relative); }

    void createTable(const QString &table,
                     const QString &columns = QString::fromUtf8(kSnippetSchema))
    {
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), columns));
    }

    void exec(const QString &sql, const QVariantList &params = {})
    {
        Connection db(m_conn.connString);
        // Ends this helper only, with the failure recorded; the calling test continues.
        QVERIFY2(db.exec(sql, params), qPrintable(sql + " : " + db.error().description));
    }

    // Inserts a row directly; returns its ID.
    qint32 addRow(const QString &title, const QString &text = QString(),
                  const QString &date = QStringLiteral("2024-01-01 00:00:00"),
                  const QVariant &type = QStringLiteral(""),
                  const QVariant &link = QStringLiteral(""),
                  const QVariant &digest = QStringLiteral("0123456789abcdef0123456789abcdef"),
                  const QString &table = QString())
    {
        Connection db(m_conn.connString);
        const QString sql =
            QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                           "VALUES (?, ?, ?, ?, ?, ?)")
                .arg(quoteIdentifier(table.isEmpty() ? m_conn.table : table));
        // A failed insert only warns, so a test that depends on the row should check for it.
        if (!db.exec(sql, {title, text, type, date, link, digest}))
            qWarning() << "addRow:" << db.error().description;
        return qint32(db.lastInsertId());
    }

    // One column of one row; an invalid QVariant when the row is missing.
    QVariant value(qint32 id, const QString &column, const QString &table = QString())
    {
        Connection db(m_conn.connString);
        // Values are bound but the column is pasted in, so an SQL expression can stand in its
        // place.
        Statement row(db,
                      QStringLiteral("SELECT %1 FROM %2 WHERE ID=?")
                          .arg(column, quoteIdentifier(table.isEmpty() ? m_conn.table : table)),
                      {id});
        if (!row.next())
            return {};
        return row.value(0);
    }

    // Without a table name the fixture's own table is counted; -1 means that the query gave no
    // row.
    qint64 count(const QString &table = QString())
    {
        Connection db(m_conn.connString);
        Statement row(db, QStringLiteral("SELECT COUNT(*) FROM %1")
                              .arg(quoteIdentifier(table.isEmpty() ? m_conn.table : table)));
        return row.next() ? row.integer(0) : -1;
    }

    // Every later "now" is this moment, until changed.
    void setNow(const QDateTime &now)
    {
        m_now = now;
        // The source reads m_now at each call, so advance takes effect without installing it
        // again.
        Clock::setSource([this] { return m_now; });
    }
    // Moves the fixed moment, so it needs a setNow before it; a negative number goes back in time.
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    // Declared first because the constructor takes the paths from it, and it outlives the other
    // members.
    TestEnvironment m_env;
    ConnectionState m_conn;
    QDateTime m_now;
};

} // namespace zettors::test
