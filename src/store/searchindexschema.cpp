/*
 * Defines, recognises and removes the schema objects that let SQLite search a table through FTS5:
 * two virtual tables, a change log and three triggers. The CREATE builders also serve as the
 * check: hasSearchIndex compares their text with what sqlite_schema stores, and ensureSearchIndex
 * replaces the set on a difference. A new index starts empty. Changes up to the watermark go
 * through the log, rows above it count as not indexed yet, and searchIndexComplete adds up both.
 */
#include "store/searchindexschema.h"
#include "store/searchindex.h"

#include <QFileInfo>

namespace zettors
{

namespace
{

QString triggerName(const QString &table, const char *suffix)
{
    return searchIndexName(table) + QLatin1String(suffix);
}

QString createIndexSql(const QString &table)
{
    // With content='' FTS5 keeps no copy of the text, and taking a row out needs the values it was
    // indexed with; the log preserves them. hasSearchIndex compares this string to the letter, so
    // changing even a space makes existing indexes be replaced.
    return QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(ZTHEAD, ZTTEXT, ZTLINK, "
                          "content='', tokenize='trigram case_sensitive 0', detail=none)")
        .arg(quoteIdentifier(searchIndexName(table)));
}

// The character pairs of all three columns go into one column: the LIKE
// decides on every candidate anyway.
QString createBigramSql(const QString &table)
{
    return QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(grams, content='', "
                          "tokenize='ascii', detail=none)")
        .arg(quoteIdentifier(searchBigramIndexName(table)));
}

// indexed: 1 the index holds the row with the values logged here, 0 it does
// not hold the row, 2 it holds the row with values nobody logged (an insert
// over an ID the index had, which only a conflict replacement can make):
// that index has to be rebuilt.
QString createLogSql(const QString &table)
{
    return QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, indexed INTEGER NOT NULL, "
                          "ZTHEAD, ZTTEXT, ZTLINK)")
        .arg(quoteIdentifier(searchIndexLogName(table)));
}

// The triggers only write a row down, the first time it changes after the
// index took it: then the log holds the values the index holds. No conflict
// clause, so that the writer's own (INSERT OR REPLACE, say) cannot change
// what they do.
QStringList createTriggerSql(const QString &table)
{
    const QString target = quoteIdentifier(table);
    const QString log = quoteIdentifier(searchIndexLogName(table));
    const QString sizes = quoteIdentifier(searchIndexSizeTable(searchIndexName(table)));
    // On an empty index max(id) is NULL, so the comparisons below are not true and the triggers
    // log nothing. With IDs up to 50 indexed, a change to row 30 is logged and an insert of row 51
    // is not.
    const QString watermark = QStringLiteral("(SELECT max(id) FROM %1)").arg(sizes);
    auto writeOld = [&] {
        return QStringLiteral("INSERT INTO %1(id, indexed, ZTHEAD, ZTTEXT, ZTLINK) "
                              "SELECT old.ID, EXISTS (SELECT 1 FROM %2 WHERE id = old.ID), "
                              "old.ZTHEAD, old.ZTTEXT, old.ZTLINK "
                              "WHERE old.ID <= %3 AND NOT EXISTS "
                              "(SELECT 1 FROM %1 WHERE id = old.ID);")
            .arg(log, sizes, watermark);
    };
    // A deleted and reinserted ID finds the entry its delete wrote and leaves it, so indexed stays
    // 1 with the old values. REPLACE fires no delete trigger unless recursive_triggers is on, so
    // an indexed ID without an entry gets 2.
    auto writeNew = [&](const QString &extra) {
        return QStringLiteral("INSERT INTO %1(id, indexed) "
                              "SELECT new.ID, 2 * EXISTS (SELECT 1 FROM %2 WHERE id = new.ID) "
                              "WHERE new.ID <= %3%4 AND NOT EXISTS "
                              "(SELECT 1 FROM %1 WHERE id = new.ID);")
            .arg(log, sizes, watermark, extra);
    };
    // An update that moves row 30 to ID 45 logs 30 with its old values, then 45 as a new row. With
    // the ID unchanged, the extra condition stops the second insert.
    return {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
            .arg(quoteIdentifier(triggerName(table, "_ai")), target, writeNew(QString())),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
            .arg(quoteIdentifier(triggerName(table, "_ad")), target, writeOld()),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF ID, ZTHEAD, ZTTEXT, ZTLINK ON %2 "
                       "BEGIN %3 %4 END")
            .arg(quoteIdentifier(triggerName(table, "_au")), target, writeOld(),
                 writeNew(QStringLiteral(" AND new.ID <> old.ID"))),
    };
}

// The stored CREATE text of a schema object; empty when there is none.
QString schemaSql(Connection &db, const QString &type, const QString &name)
{
    // SQLite ignores case in object names, hence NOCASE. A failed read also gives an empty string,
    // so callers that act on empty must look at db.error().
    Statement row(db,
                  QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = ? AND name = ? "
                                 "COLLATE NOCASE"),
                  {type, name});
    return row.next() ? row.text(0) : QString();
}

bool hasIndexedColumns(Connection &db, const QString &table)
{
    QStringList names;
    Statement query(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    while (query.next())
        names << query.text(0).toUpper();
    for (const QString &column : {QStringLiteral("ID"), QStringLiteral("ZTHEAD"),
                                  QStringLiteral("ZTTEXT"), QStringLiteral("ZTLINK")}) {
        if (!names.contains(column))
            return false;
    }
    return true;
}

bool countRows(Connection &db, const QString &sql, qint64 &count)
{
    Statement row(db, sql);
    if (!row.next())
        return false;
    count = row.integer(0);
    return true;
}

// Only a virtual table of an index name is an index; a user's own table
// called so is left alone.
bool dropVirtualTable(Connection &db, const QString &name)
{
    const QString existing = schemaSql(db, QStringLiteral("table"), name);
    if (db.error().isError())
        return false;
    // A name that is not there gives empty text, fails the prefix test and counts as dropped.
    return !existing.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive) ||
           db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(name));
}

} // namespace

QString searchIndexSizeTable(const QString &indexTable)
{
    // FTS5 keeps this shadow table by default; adding columnsize=0 to createIndexSql would remove
    // it and break the watermark, the triggers and the row count.
    return indexTable + QStringLiteral("_docsize");
}

QString watermarkSql(const QString &table)
{
    // The lowest 64-bit integer replaces NULL: with an empty index, ID > NULL would be true for no
    // row and the backlog would miss them all.
    return QStringLiteral("ifnull((SELECT max(id) FROM %1), -9223372036854775807 - 1)")
        .arg(quoteIdentifier(searchIndexSizeTable(searchIndexName(table))));
}

bool hasSearchIndex(Connection &db, const QString &table)
{
    if (schemaSql(db, QStringLiteral("table"), searchIndexName(table)) != createIndexSql(table) ||
        schemaSql(db, QStringLiteral("table"), searchBigramIndexName(table)) !=
            createBigramSql(table) ||
        schemaSql(db, QStringLiteral("table"), searchIndexLogName(table)) != createLogSql(table))
        return false;
    const QStringList triggers = createTriggerSql(table);
    // Same order as the list createTriggerSql returns, since i pairs the two.
    const char *suffixes[] = {"_ai", "_ad", "_au"};
    for (int i = 0; i < 3; ++i) {
        if (schemaSql(db, QStringLiteral("trigger"), triggerName(table, suffixes[i])) !=
            triggers.at(i))
            return false;
    }
    return true;
}

bool dropSearchIndex(Connection &db, const QString &table)
{
    // Triggers go first: one left behind would make writes to the user's table fail once the
    // tables it names are gone.
    for (const char *suffix : {"_ai", "_ad", "_au"}) {
        if (!db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") +
                     quoteIdentifier(triggerName(table, suffix))))
            return false;
    }
    if (!dropVirtualTable(db, searchIndexName(table)) ||
        !dropVirtualTable(db, searchBigramIndexName(table)))
        return false;
    // The log is ours when it has the log's shape.
    if (schemaSql(db, QStringLiteral("table"), searchIndexLogName(table)) == createLogSql(table) &&
        !db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(searchIndexLogName(table))))
        return false;
    setSearchIndexReady(db.path(), table, false);
    return !db.error().isError();
}

bool ensureSearchIndex(Connection &db, const QString &table)
{
    // True means nothing went wrong, not that an index exists: it is also returned when the
    // feature is off or the table lacks a column.
    if (!searchIndexEnabled() || !searchIndexSupported())
        return true;
    if (hasSearchIndex(db, table))
        return true;
    // A mismatch that comes from a failed read must not lead to dropping an intact index.
    if (db.error().isError())
        return false;
    if (!hasIndexedColumns(db, table))
        return !db.error().isError();
    // A user's table of the same name survives the drop, so the CREATE fails and false comes back.
    // A set left half made fails hasSearchIndex at the next call and is replaced.
    if (!dropSearchIndex(db, table) || !db.exec(createIndexSql(table)) ||
        !db.exec(createBigramSql(table)) || !db.exec(createLogSql(table)))
        return false;
    for (const QString &sql : createTriggerSql(table)) {
        if (!db.exec(sql))
            return false;
    }
    return true;
}

bool searchIndexComplete(Connection &db, const QString &table)
{
    qint64 backlog = 0, rows = 0, indexed = 0;
    // Logged changes plus rows above the watermark: with rows 1 to 50 and an index up to 48 the
    // backlog is 2.
    if (!countRows(db,
                   QStringLiteral("SELECT (SELECT count(*) FROM %1) + "
                                  "(SELECT count(*) FROM %2 WHERE ID > %3)")
                       .arg(quoteIdentifier(searchIndexLogName(table)), quoteIdentifier(table),
                            watermarkSql(table)),
                   backlog) ||
        backlog != 0)
        return false;
    // Finds holes below the watermark: if row 20 was never indexed the backlog is 0, yet 50 rows
    // stand against 49 indexed.
    return countRows(db, QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)),
                     rows) &&
           countRows(db,
                     QStringLiteral("SELECT count(*) FROM %1")
                         .arg(quoteIdentifier(searchIndexSizeTable(searchIndexName(table)))),
                     indexed) &&
           rows == indexed;
}

EngineError dropAllSearchIndexes(const QString &connString)
{
    Connection db(connString);
    if (!db.isOpen())
        return db.error();
    if (!db.begin())
        return db.error();
    // Every trigger, virtual table and log this program named, whatever table
    // they belonged to; the shadow tables go with their virtual table.
    QStringList triggers, tables;
    {
        // Names are collected first and the statement ends with this block, because SQLite refuses
        // to drop a table while the same connection is still reading.
        Statement rows(db, QStringLiteral("SELECT type, name, sql FROM sqlite_schema "
                                          "WHERE substr(name, 1, 6) IN ('ztfts_', 'ztcjk_', "
                                          "'ztlog_') AND type IN ('trigger', 'table')"));
        while (rows.next()) {
            const QString sql = rows.text(2);
            // Shadow tables share the prefix but are stored as plain CREATE TABLE, so they fail
            // both tests. mid(6) strips the prefix: ztlog_NOTES must have exactly the text
            // createLogSql gives for NOTES.
            if (rows.text(0) == QLatin1String("trigger"))
                triggers << rows.text(1);
            else if (sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive) ||
                     sql == createLogSql(rows.text(1).mid(6)))
                tables << rows.text(1);
        }
        if (rows.hasError())
            return db.error();
    }
    for (const QString &name : std::as_const(triggers)) {
        if (!db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteIdentifier(name)))
            return db.error();
    }
    for (const QString &name : std::as_const(tables)) {
        if (!db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(name)))
            return db.error();
    }
    if (!db.commit())
        return db.error();
    forgetSearchIndexesOf(db.path());
    return {};
}

} // namespace zettors
