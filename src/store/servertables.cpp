#include "store/servertables.h"

#include "startup/bilingual.h"
#include "store/dialect.h"
#include "store/engine.h"
#include "store/searchindexbuilder.h"
#include "store/serverengine.h"
#include "store/serverlike.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace zettors
{

namespace
{

// From this many rows (or pages, for a table never analysed) up, an opened
// table's missing indexes are built in the background.
constexpr double kBackgroundIndexRows = 100000;
constexpr qint64 kBackgroundIndexPages = 5000;

// The return value says whether the query worked; the answer itself is in `exists`. to_regclass
// parses its argument as SQL would, so the name must be quoted to keep its letter case, and it
// yields NULL for an unknown table instead of an error.
bool tableExists(Connection &db, const QString &table, bool &exists)
{
    Statement query(db, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"),
                    {quoteIdentifier(table)});
    exists = query.next() && query.text(0) == QLatin1String("t");
    return !query.hasError() && query.isValid();
}

} // namespace

bool serverHasTrigrams(Connection &db)
{
    ServerSession *session = db.server();
    if (session && session->hasTrigrams >= 0)
        return session->hasTrigrams == 1;
    auto installed = [&db] {
        Statement query(db, QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'"));
        return query.next();
    };
    bool has = installed();
    if (!has) {
        // pg_trgm is a trusted extension: whoever may create in the database
        // may add it. A failure only means the search scans. Inside a
        // transaction a failure would end it: ask again later.
        if (db.inTransaction())
            return false;
        db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        has = installed();
    }
    if (session)
        session->hasTrigrams = has ? 1 : 0;
    return has;
}

QString takeServerSearchNotice(Connection &db)
{
    ServerSession *session = db.server();
    if (!session || session->trigramNoticeGiven)
        return {};
    session->trigramNoticeGiven = true;
    if (serverHasTrigrams(db))
        return {};
    return L("The server has no pg_trgm: searches scan the table.",
             "服务器没有 pg_trgm 扩展: 搜索逐条扫描数据表。");
}

bool ensureServerSnippetTable(Connection &db, const QString &table)
{
    bool exists = false;
    if (!tableExists(db, table, exists))
        return false;
    // A table that is already there is left as it is, without a look at its indexes.
    if (exists)
        return true;
    // Called for its attempt to add pg_trgm; a false result does not stop the table from being
    // created.
    serverHasTrigrams(db);
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(table) +
                   QStringLiteral(" (") + db.dialect().snippetTableColumns() + QLatin1Char(')')) &&
           ensureServerIndexes(db, table);
}

namespace
{

// The index definitions of a table as the server prints them, by name; an
// index whose concurrent build was stopped is unusable, and only named in
// `unusable` when asked for.
bool indexDefinitions(Connection &db, const QString &table, QList<QPair<QString, QString>> &out,
                      QStringList *unusable = nullptr)
{
    Statement query(db,
                    QStringLiteral("SELECT c.relname, pg_get_indexdef(i.indexrelid), i.indisvalid "
                                   "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                   "WHERE i.indrelid = to_regclass(?)"),
                    {quoteIdentifier(table)});
    while (query.next()) {
        if (query.text(2) == QLatin1String("t"))
            out.append({query.text(0), query.text(1)});
        else if (unusable)
            unusable->append(query.text(0));
    }
    return query.isValid() && !query.hasError();
}

// Whether another session builds an index of the table right now (another
// program that opened it, say): its unfinished index must not be taken for
// the remains of a stopped build.
bool indexBuildRunning(Connection &db, const QString &table)
{
    Statement query(db,
                    QStringLiteral("SELECT 1 FROM pg_stat_progress_create_index WHERE relid = "
                                   "to_regclass(?)"),
                    {quoteIdentifier(table)});
    return query.next();
}

// Whether a table has so many rows that building an index takes long.
bool isLargeTable(Connection &db, const QString &table)
{
    // Estimates kept by VACUUM and ANALYZE; an unanalysed table has -1 rows.
    Statement query(db,
                    QStringLiteral("SELECT reltuples, relpages FROM pg_class WHERE oid = "
                                   "to_regclass(?)"),
                    {quoteIdentifier(table)});
    if (!query.next())
        return false;
    const double rows = query.value(0).toDouble();
    return rows >= kBackgroundIndexRows || (rows < 0 && query.integer(1) >= kBackgroundIndexPages);
}

QString findIndex(const QList<QPair<QString, QString>> &definitions, const QString &needle)
{
    for (const auto &[name, definition] : definitions) {
        if (definition.contains(needle, Qt::CaseInsensitive))
            return name;
    }
    return {};
}

// How the server prints the beginnings of the folded search indexes.
QString foldedListNeedle()
{
    return QStringLiteral("id DESC, ") + serverFoldedColumn(QStringLiteral("zthead")).left(16);
}
QString longRowsNeedle()
{
    return QStringLiteral("id DESC) WHERE (NOT");
}
QString foldedTrigramNeedle(const char *column)
{
    return QStringLiteral("gin (") +
           serverFoldedColumn(QLatin1String(column)).left(int(qstrlen(column)) + 10);
}

bool hasFoldedIndexes(const QList<QPair<QString, QString>> &definitions, bool trigrams)
{
    return !findIndex(definitions, foldedListNeedle()).isEmpty() &&
           !findIndex(definitions, longRowsNeedle()).isEmpty() &&
           (!trigrams || (!findIndex(definitions, foldedTrigramNeedle("zthead")).isEmpty() &&
                          !findIndex(definitions, foldedTrigramNeedle("ztlink")).isEmpty()));
}

// The bytes of a row that the list index holds.
QString rowSizeExpression()
{
    return QStringLiteral("coalesce(octet_length(ZTHEAD), 0) + coalesce(octet_length(ZTLINK), 0) "
                          "+ coalesce(octet_length(ZTTYPE), 0)");
}

// Named by the table's number: unique in the schema, whatever the name.
QString rowSizeStatisticsName(Connection &db, const QString &table)
{
    Statement query(db, QStringLiteral("SELECT to_regclass(?)::oid"), {quoteIdentifier(table)});
    return QStringLiteral("zettors_rowsize_") + (query.next() ? query.text(0) : QString());
}

bool hasRowSizeStatistics(Connection &db, const QString &table)
{
    Statement query(db,
                    QStringLiteral("SELECT 1 FROM pg_statistic_ext WHERE stxrelid = to_regclass(?) "
                                   "AND stxname LIKE 'zettors\\_rowsize\\_%'"),
                    {quoteIdentifier(table)});
    return query.next();
}

} // namespace

QString serverShortRowCondition()
{
    // An index entry holds at most 2,704 bytes; the list index's holds the
    // title, the link, their folded copies and the type.
    return QLatin1Char('(') + rowSizeExpression() + QStringLiteral(" <= 1200)");
}

bool serverFoldsColumn(const QString &column)
{
    return column.compare(QLatin1String("ZTHEAD"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("ZTLINK"), Qt::CaseInsensitive) == 0;
}

bool serverTableFolds(Connection &db, const QString &table)
{
    ServerSession *session = db.server();
    if (!session)
        return false;
    if (session->foldingTables.contains(table))
        return true;
    QList<QPair<QString, QString>> definitions;
    if (!indexDefinitions(db, table, definitions))
        return false;
    const bool folds = hasFoldedIndexes(definitions, serverHasTrigrams(db));
    if (folds)
        session->foldingTables.insert(table);
    return folds;
}

void forgetServerTableIndexes(Connection &db, const QString &table)
{
    if (ServerSession *session = db.server())
        session->foldingTables.remove(table);
}

bool ensureServerIndexes(Connection &db, const QString &table, const QString &backgroundConnString)
{
    // The title order's collations; a server without ICU cannot order by
    // title, which its error message then says.
    if (!db.inTransaction()) {
        db.exec(QStringLiteral("CREATE COLLATION IF NOT EXISTS %1 (provider = icu, locale = "
                               "'en-US-u-ks-level2', deterministic = false)")
                    .arg(QLatin1String(kServerTitleCollationEn)));
        db.exec(QStringLiteral("CREATE COLLATION IF NOT EXISTS %1 (provider = icu, locale = "
                               "'zh-CN-u-ks-level2', deterministic = false)")
                    .arg(QLatin1String(kServerTitleCollationZh)));
    }
    forgetServerTableIndexes(db, table);
    // Column names as the server keeps them, and the indexes already there.
    QStringList columns;
    {
        Statement query(db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) +
                                QStringLiteral(" WHERE 1=2"));
        if (!query.isValid())
            return false;
        for (int i = 0; i < query.columnCount(); ++i)
            columns << query.columnName(i);
    }
    QList<QPair<QString, QString>> definitions;
    QStringList unusable;
    if (!indexDefinitions(db, table, definitions, &unusable))
        return false;
    auto has = [&columns](const char *column) { return columns.contains(QLatin1String(column)); };
    auto indexed = [&definitions](const QString &needle) {
        return !findIndex(definitions, needle).isEmpty();
    };
    const QString name = quoteIdentifier(table);
    const QString listKey =
        QStringLiteral("ZTTYPE COLLATE \"C\" DESC NULLS LAST, ZTDATE DESC, ID DESC");
    const bool folding = has("ZTTYPE") && has("ZTDATE") && has("ZTHEAD") && has("ZTLINK");
    const bool trigrams = serverHasTrigrams(db);
    // The indexes to make, built after the cheap parts below.
    QStringList creates;
    // Superseded by the folded indexes, dropped once those stand.
    QStringList superseded;
    bool made = false; // a folded index, whose statistics the table lacks
    if (folding) {
        // The list order with the title and the link and their folded copies
        // (which the search reads): a titles-only search reads this index
        // alone (an index-only scan where the table is vacuumed).
        const QString head = serverFoldedColumn(QStringLiteral("ZTHEAD"));
        const QString link = serverFoldedColumn(QStringLiteral("ZTLINK"));
        if (!indexed(foldedListNeedle())) {
            creates << QStringLiteral("ON %1 (%2, %3, %4) INCLUDE (ZTHEAD, ZTLINK) WHERE %5")
                           .arg(name, listKey, head, link, serverShortRowCondition());
            made = true;
        }
        if (!indexed(longRowsNeedle()))
            creates << QStringLiteral("ON %1 (%2) WHERE NOT %3")
                           .arg(name, listKey, serverShortRowCondition());
        const QString old = findIndex(
            definitions,
            QStringLiteral("(zttype COLLATE \"C\" DESC NULLS LAST, ztdate DESC, id DESC) INCLUDE"));
        if (!old.isEmpty())
            superseded << old;
        // The planner's estimate of the few long rows, without which it
        // takes them for a third of the table.
        if (!hasRowSizeStatistics(db, table)) {
            if (!db.exec(QStringLiteral("CREATE STATISTICS %1 ON (%2) FROM %3")
                             .arg(quoteIdentifier(rowSizeStatisticsName(db, table)),
                                  rowSizeExpression(), name)))
                return false;
            made = true;
        }
    } else if (has("ZTTYPE") && has("ZTDATE") && has("ZTHEAD") &&
               !indexed(QStringLiteral("(zttype COLLATE \"C\" DESC NULLS LAST, ztdate DESC"))) {
        // A table without links: the title rides along.
        creates << QStringLiteral("ON %1 (%2) INCLUDE (ZTHEAD)").arg(name, listKey);
    }
    if (has("ZTMD5") && has("ZTDATE") && !indexed(QStringLiteral("(ztmd5, ztdate")))
        creates << QStringLiteral("ON %1 (ZTMD5, ZTDATE, ID)").arg(name);
    // Every change tells the programs that show the table (they LISTEN).
    // Made by the table's owner; another role that lacks the right works on
    // without it (its list refreshes at its own searches only).
    bool notifies = false;
    {
        Statement trigger(db,
                          QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgrelid = "
                                         "to_regclass(?) AND tgname = 'zettors_changed'"),
                          {name});
        notifies = trigger.next();
    }
    if (!notifies) {
        // A failure inside a transaction has ended it: the caller must know.
        const bool inTransaction = db.inTransaction();
        bool function = false;
        {
            Statement query(db, QStringLiteral("SELECT 1 FROM pg_proc WHERE proname = "
                                               "'zettors_notify_change' AND pronamespace = "
                                               "current_schema()::regnamespace"));
            function = query.next();
        }
        const bool made =
            (function ||
             db.exec(QStringLiteral(
                 "CREATE FUNCTION zettors_notify_change() RETURNS trigger LANGUAGE plpgsql AS "
                 "$$BEGIN PERFORM pg_notify('zettors_' || TG_RELID::text, ''); RETURN NULL; "
                 "END$$"))) &&
            db.exec(QStringLiteral("CREATE OR REPLACE TRIGGER zettors_changed AFTER INSERT OR "
                                   "UPDATE OR DELETE OR TRUNCATE ON %1 FOR EACH STATEMENT "
                                   "EXECUTE FUNCTION zettors_notify_change()")
                        .arg(name));
        if (!made && inTransaction)
            return false;
    }
    if (trigrams) {
        // One trigram index per searched column, and one for the folded
        // copies of the title and the link (a titles-only search).
        for (const char *column : {"ZTHEAD", "ZTTEXT", "ZTLINK"}) {
            if (!has(column))
                continue;
            const QString lower = QString::fromLatin1(column).toLower();
            if (!indexed(QStringLiteral("gin (%1 ").arg(lower)))
                creates << QStringLiteral("ON %1 USING gin (%2 gin_trgm_ops)").arg(name, lower);
            if (!folding || !serverFoldsColumn(QLatin1String(column)) ||
                indexed(foldedTrigramNeedle(qPrintable(lower))))
                continue;
            creates << QStringLiteral("ON %1 USING gin (%2 gin_trgm_ops)")
                           .arg(name, serverFoldedColumn(lower));
            made = true;
        }
    }
    if (creates.isEmpty() && superseded.isEmpty() && unusable.isEmpty()) {
        if (made && !db.exec(QStringLiteral("ANALYZE ") + name))
            return false;
        return true;
    }
    if (!unusable.isEmpty() && indexBuildRunning(db, table))
        return true; // the other build makes them
    // A large table: built concurrently, which lets every program write to
    // the table meanwhile (a plain build would hold their saves for
    // minutes), in the background; searches use the indexes there are until
    // then. The unusable remains of a stopped build go first.
    const bool background =
        !backgroundConnString.isEmpty() && !db.inTransaction() && isLargeTable(db, table);
    const QString concurrently = background ? QStringLiteral("CONCURRENTLY ") : QString();
    QStringList work;
    for (const QString &old : unusable)
        work << QStringLiteral("DROP INDEX %1IF EXISTS %2").arg(concurrently, quoteIdentifier(old));
    for (const QString &index : creates)
        work << QStringLiteral("CREATE INDEX %1%2").arg(concurrently, index);
    for (const QString &old : superseded)
        work << QStringLiteral("DROP INDEX %1%2").arg(concurrently, quoteIdentifier(old));
    // The planner knows how often a word occurs in the folded copies only
    // from their statistics; without them it takes every word for a rare one.
    if (made)
        work << QStringLiteral("ANALYZE ") + name;
    if (background) {
        requestServerIndexBuild(backgroundConnString, table, work);
        return true;
    }
    for (const QString &statement : work) {
        if (!db.exec(statement))
            return false;
    }
    return true;
}

// LIKE copies no rows and no triggers, so ensureServerIndexes adds the trigger; indexes copied by
// INCLUDING ALL are found by definition and not made twice. An existing `to` makes the call fail.
bool copyServerTableStructure(Connection &db, const QString &from, const QString &to)
{
    return db.exec(QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING ALL)")
                       .arg(quoteIdentifier(to), quoteIdentifier(from))) &&
           ensureServerIndexes(db, to);
}

} // namespace zettors
