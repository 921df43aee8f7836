#include "browse/titlequery.h"

#include "startup/bilingual.h"
#include "startup/blanks.h"
#include "store/dialect.h"
#include "store/searchindex.h"
#include "store/searchindexbuilder.h"
#include "store/sqlfunctions.h"

#include <algorithm>
#include <cmath>

namespace zettors
{

void applyDiscoveredFields(FieldMenu &menu, const QStringList &columns)
{
    if (menu.isEmpty())
        menu.append(FieldEntry{});
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (menu.size() == i)
            menu.append(FieldEntry{});
        FieldEntry &entry = menu[i];
        entry.visible = false;
        entry.column = columns.at(i);
        if (entry.column == QLatin1String("ZTHEAD") || entry.column == QLatin1String("ZTLINK")) {
            entry.checked = true;
        } else if (entry.column == QLatin1String("ZTTEXT")) {
            entry.caption = L("Full Text Search", "全文搜索");
            entry.checked = true;
            entry.visible = true;
        }
    }
    // Only the current table's columns may take part in a query.
    const qsizetype keep = qMax<qsizetype>(1, columns.size());
    if (menu.size() > keep)
        menu.resize(keep);
}

QStringList searchedColumns(const FieldMenu &menu)
{
    QStringList columns;
    for (qsizetype i = 1; i < menu.size(); ++i) {
        if (menu.at(i).checked)
            columns.append(menu.at(i).column);
    }
    return columns;
}

QString searchKeyword(const QString &searchBoxText)
{
    QString keyword = trimBlanks(searchBoxText);
    keyword.replace(u' ', u'%');
    keyword.replace(u'*', u'%');
    return keyword;
}

QString likePattern(const QString &keyword)
{
    // The pattern sits between quotes in the condition, so collapsing "%%"
    // over the whole condition touches the pattern alone; QString::replace
    // makes the same single non-overlapping pass ("%%%" gives "%%").
    QString pattern = u'%' + keyword + u'%';
    pattern.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return pattern;
}

namespace
{

QString conditionOf(const TitleQuery &query, const Dialect &dialect)
{
    QStringList terms;
    const QString pattern = likePattern(query.keyword);
    for (const QString &column : query.columns)
        terms.append(dialect.likeCondition(dialect.quoteColumn(column), 1, pattern));
    return terms.join(QStringLiteral(" OR "));
}

QString orderOf(const TitleQuery &query, const Dialect &dialect)
{
    return QStringLiteral("ORDER BY %1 LIMIT %2")
        .arg(dialect.titleOrder(query.orderByTitle, query.oldestFirst),
             QString::number(kMaxTitleRows));
}

} // namespace

QString titleQuerySql(const QString &table, const TitleQuery &query)
{
    return fileDialect().plainTitleListSql(table, query.columns, likePattern(query.keyword),
                                           query.orderByTitle, query.oldestFirst, kMaxTitleRows);
}

QString indexedTitleQuerySql(const QString &table, const TitleQuery &query, SearchIndexKind kind)
{
    // CROSS JOIN keeps the candidates first: each is one lookup by ID, where
    // a walk of the list index would read every row.
    return QStringLiteral("SELECT ID, ZTHEAD, %1 FROM (%2) CROSS JOIN %3 ON ID = ztcandidate "
                          "WHERE (%4) %5")
        .arg(QLatin1String(kPinnedColumn), searchIndexCandidatesSql(table, kind),
             quoteIdentifier(table), conditionOf(query, fileDialect()),
             orderOf(query, fileDialect()));
}

bool searchIndexServes(const TitleQuery &query)
{
    const QStringList covered = searchIndexColumns();
    for (const QString &column : query.columns) {
        if (!covered.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return !query.columns.isEmpty();
}

namespace
{

// Taking a candidate from the index and testing it costs about twice as much
// as testing one row in the scan (measured: 1.6-3 us against 0.8-1.8 us).
constexpr qint64 kCandidateCost = 2;
// Rows behind the index that make a search ask for a catch-up.
constexpr qint64 kBacklogForCatchUp = 1000;

// Whether the index's candidates are cheaper than the scan. A scan in list
// order stops after the list's capacity of matches, so for a word in many
// records it reads only a part of the table, while every candidate costs a
// lookup and the sort; that scan order exists for the usual order only
// (newest first, not by title). Counts candidates up to the break-even point.
bool indexPays(Connection &db, const QString &table, const TitleQuery &query,
               const SearchIndexPlan &plan)
{
    qint64 rows = 0;
    {
        // The highest ID stands in for the row count: no walk of the table.
        Statement last(db, QStringLiteral("SELECT max(ID) FROM %1").arg(quoteIdentifier(table)));
        if (!last.next())
            return false;
        rows = last.integer(0);
    }
    const bool scanStopsEarly = !query.orderByTitle && !query.oldestFirst;
    qint64 limit = rows / kCandidateCost;
    if (scanStopsEarly)
        limit = std::min<qint64>(limit, qint64(std::sqrt(double(kMaxTitleRows) * double(rows) /
                                                         double(kCandidateCost))));
    limit = std::max<qint64>(limit, 64);
    return countSearchIndexCandidates(db, table, plan, limit) < limit;
}

} // namespace

QString TitleQueryResult::messageText() const
{
    if (!error.isError())
        return {};
    return QStringLiteral("dbQuery: %1 (%2)").arg(error.description, QString::number(error.number));
}

TitleQueryResult dbQuery(const ConnectionState &conn, const TitleQuery &query)
{
    return dbQuery(conn, query, nullptr);
}

TitleQueryResult dbQuery(const ConnectionState &conn, const TitleQuery &query, bool *usedIndex)
{
    TitleQueryResult result;
    if (usedIndex)
        *usedIndex = false;
    if (query.columns.isEmpty()) {
        result.error = {kErrNoSearchColumn,
                        L("No column is chosen for the search.", "没有选择要搜索的列。")};
        return result;
    }
    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    // Only a speed-up: the query runs the same without it.
    if (const QString setup = db.dialect().titleQuerySetup(); !setup.isEmpty())
        db.exec(setup);
    const QString pattern = likePattern(query.keyword);
    bool indexSound = db.dialect().usesFileSearchIndex() && searchIndexServes(query) &&
                      searchIndexReady(db.path(), conn.table);
    if (indexSound && !hasSearchIndex(db, conn.table)) {
        // Dropped or changed by another program: scan until it is rebuilt.
        indexSound = false;
        if (!db.error().isError())
            setSearchIndexReady(db.path(), conn.table, false);
    }
    if (indexSound) {
        // Far behind (many writes by other programs, say): catch up.
        if (searchIndexBacklog(db, conn.table, kBacklogForCatchUp) >= kBacklogForCatchUp)
            requestSearchIndexBuild(conn.connString, conn.table);
        const SearchIndexPlan plan = searchIndexPlan(pattern);
        if (plan.kind != SearchIndexKind::None && indexPays(db, conn.table, query, plan)) {
            Statement rows(db, indexedTitleQuerySql(conn.table, query, plan.kind),
                           {pattern, plan.match});
            while (rows.next())
                result.rows.append(
                    TitleRow{qint32(rows.integer(0)), rows.text(1), rows.integer(2) != 0});
            if (rows.isValid() && !rows.hasError()) {
                if (usedIndex)
                    *usedIndex = true;
                return result;
            }
            // Damaged: scan until it is rebuilt.
            if (db.error().number != kErrBusy)
                setSearchIndexReady(db.path(), conn.table, false);
            result.rows.clear();
        }
    }
    const BoundSql scan =
        db.dialect().titleListSql(db, conn.table, query.columns, pattern, query.orderByTitle,
                                  query.oldestFirst, kMaxTitleRows);
    Statement rows(db, scan.sql, scan.arguments);
    if (!rows.isValid()) {
        result.error = db.error();
        return result;
    }
    // A null title is listed as an empty item rather than ending the list there.
    while (rows.next())
        result.rows.append(TitleRow{qint32(rows.integer(0)), rows.text(1), rows.integer(2) != 0});
    if (rows.hasError())
        result.error = db.error();
    return result;
}

QString searchStatusText(int count, const QString &dataSourceName, const QString &table)
{
    if (app().chinese) {
        return QStringLiteral("搜索到 %1 条记录 (%2 - %3)")
            .arg(QString::number(count), dataSourceName, table);
    }
    return QStringLiteral("%1 record%2 found in %3 - %4.")
        .arg(QString::number(count), count != 1 ? QStringLiteral("s") : QString(), dataSourceName,
             table);
}

QString windowCaption(const QString &dataSourceName, const QString &table)
{
    return QStringLiteral("Zettors - <%1 - %2>").arg(dataSourceName, table);
}

} // namespace zettors
