#include "browse/titlequery.h"

#include "startup/bilingual.h"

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
    qsizetype begin = 0;
    qsizetype end = searchBoxText.size();
    while (begin < end && searchBoxText.at(begin) == u' ')
        ++begin;
    while (end > begin && searchBoxText.at(end - 1) == u' ')
        --end;
    QString keyword = searchBoxText.mid(begin, end - begin);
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

QString titleQuerySql(const QString &table, const TitleQuery &query)
{
    QStringList terms;
    for (const QString &column : query.columns)
        terms.append(quoteIdentifier(column) + QStringLiteral(" LIKE ?1"));
    // Titles sort alphabetically, as people read them, not by code point.
    const QString byTitle =
        query.orderByTitle ? QStringLiteral("ZTHEAD COLLATE NOCASE ASC, ") : QString();
    return QStringLiteral("SELECT ID, ZTHEAD FROM %1 WHERE (%2) ORDER BY ZTTYPE DESC, %3ZTDATE %4, "
                          "ID DESC LIMIT %5")
        .arg(quoteIdentifier(table), terms.join(QStringLiteral(" OR ")), byTitle,
             query.oldestFirst ? QStringLiteral("ASC") : QStringLiteral("DESC"),
             QString::number(kMaxTitleRows));
}

QString TitleQueryResult::messageText() const
{
    if (!error.isError())
        return {};
    return QStringLiteral("dbQuery: %1 (%2)").arg(error.description, QString::number(error.number));
}

TitleQueryResult dbQuery(const ConnectionState &conn, const TitleQuery &query)
{
    TitleQueryResult result;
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
    Statement rows(db, titleQuerySql(conn.table, query), {likePattern(query.keyword)});
    if (!rows.isValid()) {
        result.error = db.error();
        return result;
    }
    // A null title is listed as an empty item rather than ending the list there.
    while (rows.next())
        result.rows.append(TitleRow{qint32(rows.integer(0)), rows.text(1)});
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
        .arg(QString::number(count), count > 1 ? QStringLiteral("s") : QString(), dataSourceName,
             table);
}

QString windowCaption(const QString &dataSourceName, const QString &table)
{
    return QStringLiteral("Zettors - <%1 - %2>").arg(dataSourceName, table);
}

} // namespace zettors
