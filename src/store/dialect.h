#pragma once

// The SQL that differs between the two engines, one object per engine. The
// store writes its statements with these pieces; nothing above the store
// asks which engine it talks to.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zettors
{

class Connection;

// 1 for a record that leads the title list (a non-empty ZTTYPE), else 0.
inline constexpr char kPinnedColumn[] =
    "CASE WHEN coalesce(ZTTYPE, '') <> '' THEN 1 ELSE 0 END";

// A statement with the values of its parameters (?1, ?2, ...).
struct BoundSql {
    QString sql;
    QVariantList arguments;
};

// The server's collations for the title order: ICU, the interface
// language's rules, letter case ignored (as the file's TITLEKEY).
inline constexpr char kServerTitleCollationEn[] = "zettors_title_en";
inline constexpr char kServerTitleCollationZh[] = "zettors_title_zh";

class Dialect
{
public:
    virtual ~Dialect() = default;

    // The column list of a new snippet table: ID an identity, ZTDATE a date.
    virtual QString snippetTableColumns() const = 0;
    // A text column of a given length (0: no length).
    virtual QString textColumnType(int length) const;
    // A column name as it is written in a statement.
    virtual QString quoteColumn(const QString &name) const = 0;
    // "column LIKE ?n" with the store's LIKE semantics for this pattern; the
    // parameter is likeArgument(pattern).
    virtual QString likeCondition(const QString &quotedColumn, int parameter,
                                  const QString &pattern) const = 0;
    virtual QString likeArgument(const QString &pattern) const = 0;
    // The title list's order: pinned first, then (optionally) titles
    // alphabetically, then the date, then ID descending.
    virtual QString titleOrder(bool byTitle, bool oldestFirst) const = 0;
    // A statement to run on the connection before the title query; empty
    // when there is none.
    virtual QString titleQuerySetup() const = 0;
    // The title query: ID, ZTHEAD and kPinnedColumn of the rows where any of
    // the columns (named as the program names them) matches the store's LIKE
    // pattern, in titleOrder, at most `limit` rows. The server asks which
    // indexes the table has.
    virtual BoundSql titleListSql(Connection &db, const QString &table,
                                  const QStringList &columns, const QString &pattern,
                                  bool byTitle, bool oldestFirst, int limit) const;
    // The same as one plain statement: the columns' likeCondition joined by
    // OR; its one parameter is likeArgument(pattern).
    QString plainTitleListSql(const QString &table, const QStringList &columns,
                              const QString &pattern, bool byTitle, bool oldestFirst,
                              int limit) const;
    // Whether Compact Data has anything to do.
    virtual bool compacts() const = 0;
    // Whether the store's own trigram index (a file's FTS table) applies.
    virtual bool usesFileSearchIndex() const = 0;
};

const Dialect &fileDialect();
const Dialect &serverDialect();

} // namespace zettors
