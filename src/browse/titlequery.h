#pragma once

// The title query behind the title list: which columns are searched, how the
// search box text becomes one LIKE pattern, the ordering (pinned records
// first), and the run that returns IDs and titles. No widgets here.

#include "startup/connstring.h"
#include "store/engine.h"
#include "store/searchindex.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zettors
{


inline constexpr int kMaxTitleRows = 32767; // the title list's capacity
// A query with no searched column has no condition: reported as a syntax error.
inline constexpr qint64 kErrNoSearchColumn = -2147217900;

// One entry of the search field menu: entry i stands for column i of the
// current table, entry 0 for ID.
struct FieldEntry {
    QString column; // the entry's tag
    bool checked = false;
    bool visible = false;
    QString caption; // only the body column's entry has one
};
using FieldMenu = QList<FieldEntry>;

// Brings the menu in line with a table's columns: one entry per column (kept
// entries keep their check mark), the title, body and link columns checked,
// only the body column visible with the caption "Full Text Search", and the
// entries of an earlier, wider table removed. The menu always keeps entry 0.
void applyDiscoveredFields(FieldMenu &menu, const QStringList &columns);
// The columns of the checked entries 1..n, in menu order (ID never searched).
QStringList searchedColumns(const FieldMenu &menu);

// Search box text to keyword: outer spaces trimmed, then every space and
// every '*' turned into '%'.
QString searchKeyword(const QString &searchBoxText);
// '%' + keyword + '%' with every "%%" made one '%' in a single left-to-right
// pass. The keyword's own wildcards keep their meaning.
QString likePattern(const QString &keyword);

struct TitleQuery {
    QStringList columns;       // searched columns (searchedColumns)
    QString keyword;           // already preprocessed (searchKeyword)
    bool orderByTitle = false; // titles alphabetically inside the sticky groups
    bool oldestFirst = false;  // the date direction: ascending when set
};

// A notebook file's statement and its one parameter (the pattern, bound as
// ?1). It selects ID, ZTHEAD and whether the record leads the list (a
// non-empty ZTTYPE). Every engine's is Dialect::titleListSql.
QString titleQuerySql(const QString &table, const TitleQuery &query);
// The same query taking its candidates from the table's search index of that
// kind: the pattern is ?1, the index's MATCH expression (searchIndexPlan) ?2.
// Same rows, same order as titleQuerySql.
QString indexedTitleQuerySql(const QString &table, const TitleQuery &query, SearchIndexKind kind);
// The search index can serve the query: every searched column is one the
// index covers (titles only, too).
bool searchIndexServes(const TitleQuery &query);

struct TitleRow {
    qint32 id = 0;
    QString title;
    bool pinned = false; // ZTTYPE holds something: the row leads the list
};

struct TitleQueryResult {
    QList<TitleRow> rows; // rows read before an error are kept
    EngineError error;
    QString messageText() const; // "dbQuery: description (number)"; empty without error
};
// Runs the title query on its own connection; at most kMaxTitleRows rows.
// Through the search index when it is sound, serves the columns, the keyword
// has a run of three characters (or one or two Chinese, Japanese or Korean
// ones) and the candidates are few enough to beat the scan; else, or when the
// index fails, by scanning. usedIndex (optional)
// tells which.
TitleQueryResult dbQuery(const ConnectionState &conn, const TitleQuery &query, bool *usedIndex);
TitleQueryResult dbQuery(const ConnectionState &conn, const TitleQuery &query);

// The left status text after a search: English "N record(s) found in file - table.",
// Chinese "搜索到 N 条记录 (file - table)".
QString searchStatusText(int count, const QString &dataSourceName, const QString &table);
// The main window's caption: "Zettors - <file - table>".
QString windowCaption(const QString &dataSourceName, const QString &table);

} // namespace zettors
