#pragma once

// Small helpers shared by the maintenance and crash-safety tests: a snippet
// database in a folder of the test's choosing, and direct row access that
// bypasses the record layer (so tests can plant nulls, odd dates and blanks).

#include "startup/connstring.h"
#include "store/engine.h"
#include "store/tables.h"

#include <QString>
#include <QVariantList>

namespace zettors::test
{

inline QString connStringFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

// Creates the file with one empty snippet table, as new databases get it;
// false when anything failed.
inline bool makeSnippetDatabase(const QString &path, const QString &table, ConnectionState &conn)
{
    conn.connString = connStringFor(path);
    conn.table = table;
    Connection db(conn.connString, Connection::Mode::Create);
    return db.isOpen() &&
           db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                       .arg(quoteIdentifier(table), snippetTableColumns())) &&
           ensureSearchIndexes(db, table);
}

struct Row {
    QVariant title, text, type, date, link, digest; // null QVariant = NULL
};

// Inserts one row exactly as given; returns its ID (0 on failure).
inline qint64 plantRow(const ConnectionState &conn, const Row &row)
{
    Connection db(conn.connString);
    const QString sql = QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                                       "ZTMD5) VALUES (?, ?, ?, ?, ?, ?)")
                            .arg(quoteIdentifier(conn.table));
    if (!db.isOpen() ||
        !db.exec(sql, {row.title, row.text, row.type, row.date, row.link, row.digest}))
        return 0;
    return db.lastInsertId();
}

// One column of one row as text ("<null>" for NULL, "<missing>" without row).
inline QString columnOf(const ConnectionState &conn, qint64 id, const QString &column)
{
    Connection db(conn.connString);
    Statement query(
        db, QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(column, quoteIdentifier(conn.table)),
        {id});
    if (!query.next())
        return QStringLiteral("<missing>");
    return query.isNull(0) ? QStringLiteral("<null>") : query.text(0);
}

inline QList<qint64> idsOf(const ConnectionState &conn)
{
    QList<qint64> ids;
    Connection db(conn.connString);
    Statement query(
        db, QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(quoteIdentifier(conn.table)));
    while (query.next())
        ids.append(query.integer(0));
    return ids;
}

} // namespace zettors::test
