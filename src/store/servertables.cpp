#include "store/servertables.h"

#include "startup/bilingual.h"
#include "store/dialect.h"
#include "store/engine.h"
#include "store/serverengine.h"

#include <QStringList>

namespace zettors
{

namespace
{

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
    if (exists)
        return true;
    serverHasTrigrams(db);
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(table) +
                   QStringLiteral(" (") + db.dialect().snippetTableColumns() + QLatin1Char(')')) &&
           ensureServerIndexes(db, table);
}

bool ensureServerIndexes(Connection &db, const QString &table)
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
    QStringList definitions;
    {
        Statement query(db,
                        QStringLiteral("SELECT indexdef FROM pg_indexes WHERE schemaname = "
                                       "current_schema() AND tablename = ?"),
                        {table});
        while (query.next())
            definitions << query.text(0);
        if (query.hasError())
            return false;
    }
    auto has = [&columns](const char *column) { return columns.contains(QLatin1String(column)); };
    auto indexed = [&definitions](const QString &needle) {
        for (const QString &definition : definitions) {
            if (definition.contains(needle, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    const QString name = quoteIdentifier(table);
    if (has("ZTTYPE") && has("ZTDATE") && has("ZTHEAD") &&
        !indexed(QStringLiteral("(zttype COLLATE \"C\" DESC NULLS LAST, ztdate DESC"))) {
        // The title and link ride along: a titles-only search reads the
        // index alone (an index-only scan where the table is vacuumed).
        const QString link = has("ZTLINK") ? QStringLiteral(", ZTLINK") : QString();
        if (!db.exec(QStringLiteral("CREATE INDEX ON %1 (ZTTYPE COLLATE \"C\" DESC NULLS LAST, "
                                    "ZTDATE DESC, ID DESC) INCLUDE (ZTHEAD%2)")
                         .arg(name, link)))
            return false;
    }
    if (has("ZTMD5") && has("ZTDATE") && !indexed(QStringLiteral("(ztmd5, ztdate"))) {
        if (!db.exec(QStringLiteral("CREATE INDEX ON %1 (ZTMD5, ZTDATE, ID)").arg(name)))
            return false;
    }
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
    if (!serverHasTrigrams(db))
        return true;
    for (const char *column : {"ZTHEAD", "ZTTEXT", "ZTLINK"}) {
        const QString lower = QString::fromLatin1(column).toLower();
        if (!has(column) || indexed(QStringLiteral("gin (%1 ").arg(lower)))
            continue;
        if (!db.exec(
                QStringLiteral("CREATE INDEX ON %1 USING gin (%2 gin_trgm_ops)").arg(name, lower)))
            return false;
    }
    return true;
}

bool copyServerTableStructure(Connection &db, const QString &from, const QString &to)
{
    return db.exec(QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING ALL)")
                       .arg(quoteIdentifier(to), quoteIdentifier(from))) &&
           ensureServerIndexes(db, to);
}

} // namespace zettors
