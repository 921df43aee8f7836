#pragma once

// A snippet table on either engine: a fresh SQLite file, or a fresh table on
// the test executable's own PostgreSQL server. The store tests that hold for
// both engines take the engine as a data column and build one of these.
// Rows are written and read with plain SQL, not through the operations
// under test.

#include "startup/clock.h"
#include "startup/connstring.h"
#include "store/dialect.h"
#include "store/engine.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"
#include "support/testenvironment.h"
#include "support/testserver.h"

#include <QDateTime>
#include <QTest>
#include <QVariant>

namespace zettors::test
{

// Adds the engine column and one row per engine for each named case.
inline void addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

class EngineStore final
{
public:
    explicit EngineStore(const QString &engine, const QString &table = QStringLiteral("Memo"))
    {
        m_conn.table = table;
        m_conn.dbFolder = m_env.root();
        if (engine == QLatin1String("server")) {
            TestServer &server = TestServer::shared();
            QVERIFY2(server.isRunning(), qPrintable(server.error()));
            m_conn.connString = server.connString();
            Connection db(m_conn.connString);
            QVERIFY2(db.isOpen(), qPrintable(db.error().description));
            // Every case starts with an empty table of its own.
            QVERIFY(db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(table)));
            QVERIFY2(ensureSnippetTable(db, table), qPrintable(db.error().description));
        } else {
            m_conn.connString = QStringLiteral("Provider=SQLite;Data Source=%1")
                                    .arg(m_env.path(QStringLiteral("t.mdb")));
            Connection db(m_conn.connString, Connection::Mode::Create);
            QVERIFY2(db.isOpen(), qPrintable(db.error().description));
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                                .arg(quoteIdentifier(table), db.dialect().snippetTableColumns())));
        }
        m_ready = true;
    }
    ~EngineStore()
    {
        Clock::setSource({});
        // A file's search index may still be filled in the background.
        waitForSearchIndexBuilds(10000);
    }

    bool ready() const { return m_ready; }
    const ConnectionState &conn() const { return m_conn; }
    ConnectionState &conn() { return m_conn; }
    QString path(const QString &relative) const { return m_env.path(relative); }

    bool exec(const QString &sql, const QVariantList &params = {})
    {
        Connection db(m_conn.connString);
        if (!db.exec(sql, params)) {
            qWarning() << sql << db.error().description;
            return false;
        }
        return true;
    }

    qint32 addRow(const QString &title, const QString &text = QString(),
                  const QString &date = QStringLiteral("2024-01-01 00:00:00"),
                  const QVariant &type = QStringLiteral(""),
                  const QVariant &link = QStringLiteral(""),
                  const QVariant &digest = QStringLiteral("0123456789abcdef0123456789abcdef"))
    {
        Connection db(m_conn.connString);
        const QString sql =
            QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                           "VALUES (?, ?, ?, ?, ?, ?)")
                .arg(quoteIdentifier(m_conn.table));
        if (!db.exec(sql, {title, text, type, date, link, digest})) {
            qWarning() << "addRow:" << db.error().description;
            return 0;
        }
        return qint32(db.lastInsertId());
    }

    QVariant value(qint32 id, const QString &column)
    {
        Connection db(m_conn.connString);
        Statement row(db,
                      QStringLiteral("SELECT %1 FROM %2 WHERE ID=?")
                          .arg(column, quoteIdentifier(m_conn.table)),
                      {id});
        if (!row.next())
            return {};
        return row.value(0);
    }

    qint64 count()
    {
        Connection db(m_conn.connString);
        Statement row(db,
                      QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(m_conn.table)));
        return row.next() ? row.integer(0) : -1;
    }

    void setNow(const QDateTime &now)
    {
        m_now = now;
        Clock::setSource([this] { return m_now; });
    }
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    TestEnvironment m_env;
    ConnectionState m_conn;
    QDateTime m_now;
    bool m_ready = false;
};

} // namespace zettors::test
