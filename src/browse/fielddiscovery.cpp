#include "browse/fielddiscovery.h"

#include "startup/bilingual.h"
#include "store/dialect.h"
#include "store/searchindex.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"

#include <QFileInfo>

namespace zettors
{

namespace
{

constexpr int kSnippetColumnCount = 7;
constexpr qint16 kDigestLength = 32;

bool readColumns(Connection &db, const QString &table, QStringList &columns)
{
    columns.clear();
    Statement first(db, QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(quoteIdentifier(table)));
    if (!first.isValid())
        return false;
    // Stepping makes the statement notice a schema change made by another
    // connection (a column just added) before its columns are read.
    first.next();
    if (first.hasError())
        return false;
    for (int i = 0; i < first.columnCount(); ++i)
        columns.append(first.columnName(i));
    return true;
}

} // namespace

QString FieldDiscovery::statusText() const
{
    if (!error.isError())
        return {};
    return QStringLiteral("%1 (%2)").arg(error.description, QString::number(error.number));
}

FieldDiscovery discoverFields(const ConnectionState &conn)
{
    FieldDiscovery result;
    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    if (!ensureSnippetTable(db, conn.table) || !readColumns(db, conn.table, result.columns)) {
        result.error = db.error();
        return result;
    }
    // Only the link and the digest can be added to a table of an older
    // version; a table that lacks any other snippet column is no notebook
    // and is left exactly as it is.
    QStringList missing;
    for (const char *required : {"ID", "ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE"}) {
        if (!result.columns.contains(QLatin1String(required), Qt::CaseInsensitive))
            missing.append(QLatin1String(required));
    }
    if (!missing.isEmpty()) {
        result.error = {kErrEngine,
                        L("The table '%1' of %2 lacks the columns %3; it was left as it is.",
                          "%2 中的数据表 '%1' 缺少字段 %3, 未作任何改动。")
                            .arg(conn.table, QFileInfo(dataSourceOf(conn.connString)).fileName(),
                                 missing.join(QStringLiteral(", ")))};
        return result;
    }
    if (result.columns.size() < kSnippetColumnCount) {
        // A table of an older version: either column may already be there,
        // so each attempt's failure is ignored.
        addColumn(conn, conn.table, QStringLiteral("ZTLINK"), 0);
        result.digestMissing =
            addColumn(conn, conn.table, QStringLiteral("ZTMD5"), kDigestLength) == 0;
        if (!readColumns(db, conn.table, result.columns)) {
            result.error = db.error();
            return result;
        }
    }
    // Only speeds the search up; a table it cannot serve is searched without
    // it. A large table on a server gets what it lacks in the background.
    ensureSearchIndexes(db, conn.table, conn.connString);
    // A file from a version without the trigram index, or one whose index was
    // lost, gets it; it is filled in the background and the search scans
    // until then.
    if (db.dialect().usesFileSearchIndex() && searchIndexEnabled() && searchIndexSupported()) {
        if (!hasSearchIndex(db, conn.table) && db.begin() && ensureSearchIndex(db, conn.table))
            db.commit();
        db.rollback(); // when it could not be made: the search scans
        requestSearchIndexBuild(conn.connString, conn.table);
    }
    return result;
}

} // namespace zettors
