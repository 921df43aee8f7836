#include "store/tables.h"

#include "startup/bilingual.h"
#include "startup/serverconnstring.h"
#include "store/dialect.h"
#include "store/engine.h"
#include "store/searchindex.h"
#include "store/servertables.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace zettors
{

namespace
{

// The length of the identifier (bare or quoted in any of SQLite's styles) at
// `at` in a CREATE statement; 0 when there is none.
qsizetype identifierLength(const QString &sql, qsizetype at)
{
    if (at >= sql.size())
        return 0;
    const QChar open = sql.at(at);
    QChar close;
    if (open == QLatin1Char('"') || open == QLatin1Char('`') || open == QLatin1Char('\''))
        close = open;
    else if (open == QLatin1Char('['))
        close = QLatin1Char(']');
    if (!close.isNull()) {
        for (qsizetype i = at + 1; i < sql.size(); ++i) {
            if (sql.at(i) != close)
                continue;
            // A doubled quote stands for itself (not in brackets).
            if (close != QLatin1Char(']') && i + 1 < sql.size() && sql.at(i + 1) == close) {
                ++i;
                continue;
            }
            return i + 1 - at;
        }
        return 0;
    }
    qsizetype i = at;
    while (i < sql.size() && !sql.at(i).isSpace() && sql.at(i) != QLatin1Char('(') &&
           sql.at(i) != QLatin1Char('.'))
        ++i;
    return i - at;
}

// The table's CREATE statement with its name replaced; empty when the stored
// text has an unexpected shape.
QString definitionUnderName(const QString &sql, const QString &newName)
{
    static const QLatin1String head("CREATE TABLE");
    if (!sql.startsWith(head, Qt::CaseInsensitive))
        return {};
    qsizetype at = head.size();
    while (at < sql.size() && sql.at(at).isSpace())
        ++at;
    qsizetype length = identifierLength(sql, at);
    if (length == 0)
        return {};
    // A schema-qualified name: skip the schema too.
    if (at + length < sql.size() && sql.at(at + length) == QLatin1Char('.')) {
        at += length + 1;
        length = identifierLength(sql, at);
        if (length == 0)
            return {};
    }
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(newName) + sql.mid(at + length);
}

QStringList columnNames(Connection &db, const QString &table)
{
    QStringList names;
    Statement query(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    while (query.next())
        names << query.text(0);
    return names;
}

bool dropSearchIndexes(Connection &db, const QString &table)
{
    return db.exec(QStringLiteral("DROP INDEX IF EXISTS ") +
                   quoteIdentifier(listIndexName(table))) &&
           db.exec(QStringLiteral("DROP INDEX IF EXISTS ") +
                   quoteIdentifier(digestIndexName(table)));
}

// Runs work on the state's connection inside one transaction; 0 or the error number.
template <typename Work> qint64 inTransaction(const ConnectionState &state, Work work)
{
    Connection db(state.connString);
    if (!db.isOpen())
        return db.error().number;
    if (!db.begin())
        return db.error().number;
    if (!work(db)) {
        const qint64 number = db.error().isError() ? db.error().number : kErrEngine;
        db.rollback();
        return number;
    }
    return db.commit() ? 0 : db.error().number;
}

} // namespace

QString snippetTableColumns()
{
    return fileDialect().snippetTableColumns();
}

bool ensureSnippetTable(Connection &db, const QString &table)
{
    // A file's tables come from createDatabase and Create Table; a server
    // gets its table when the program first uses it.
    return !db.isServer() || ensureServerSnippetTable(db, table);
}

QString takeSearchNotice(const QString &connString)
{
    if (!isServerConnString(connString))
        return {};
    Connection db(connString);
    return db.isOpen() ? takeServerSearchNotice(db) : QString();
}

QString listIndexName(const QString &table)
{
    return QStringLiteral("ztidx_list_") + table;
}

QString digestIndexName(const QString &table)
{
    return QStringLiteral("ztidx_md5_") + table;
}

QString CreateDatabaseResult::messageText() const
{
    return QStringLiteral("dbCreateNew: %1 (%2)")
        .arg(error.description, QString::number(error.number));
}

CreateDatabaseResult createDatabase(const QString &name, const QString &dbFolder,
                                    const QString &templateId, bool chinese)
{
    CreateDatabaseResult result;
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    const QString table = dot > 0 ? name.left(dot) : QString::fromUtf8(chinese ? "笔记" : "Memo");
    result.path = joinPath(dbFolder, name.isEmpty() ? QString::fromLatin1(kDefaultDbFile) : name);

    if (name.startsWith(QLatin1Char('.'))) {
        result.error = {kErrBadDatabaseName,
                        L("A database name cannot begin with \".\": the database list does not "
                          "show hidden files.",
                          "数据库名称不能以 \".\" 开头：数据库列表不显示隐藏文件。")};
        return result;
    }
    if (QFileInfo::exists(result.path)) {
        result.error = {
            kErrDatabaseExists,
            L("Database already exists: '%1'.", "数据库已存在: '%1'。").arg(result.path)};
        return result;
    }
    ConnectionState target;
    target.templateId = templateId;
    const QString conn = connStringForFile(result.path, target);
    bool created = false;
    {
        Connection db(conn, Connection::Mode::Create);
        created = db.isOpen();
        // The new notebook is its owner's only (its journal takes the same
        // mode); set before anything is written into it.
        if (created)
            QFile::setPermissions(result.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Incremental auto-vacuum lets the search index hand back the pages
        // its merges free; it can only be chosen before the first table.
        if (db.isOpen() && db.exec(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL")) &&
            db.begin() &&
            db.exec(QStringLiteral("CREATE TABLE ") + quoteIdentifier(table) +
                    QStringLiteral(" (") + snippetTableColumns() + QLatin1Char(')')) &&
            ensureSearchIndexes(db, table) && ensureSearchIndex(db, table) && db.commit()) {
            result.table = table;
            return result;
        }
        result.error = db.error();
        if (!result.error.isError())
            result.error = {kErrEngine,
                            L("The database could not be created.", "无法创建数据库。")};
    }
    // A file this call created but could not finish holds nothing: remove it,
    // so a retry does not find a database without a table.
    if (created)
        QFile::remove(result.path);
    return result;
}

QString getFirstTable(const QString &connString)
{
    Connection db(connString.isEmpty() ? app().conn.connString : connString,
                  Connection::Mode::ReadOnly);
    if (!db.isOpen())
        return {};
    const QStringList names = db.tables();
    if (db.error().isError())
        return {};
    return names.isEmpty() ? QStringLiteral("-") : names.first();
}

QString getTables(const QString &path, const ConnectionState &state)
{
    // A listed file is opened as itself whatever its extension; the template's
    // default file would stand in for names other than .mdb and .accdb.
    Connection db(path.isEmpty() ? state.connString : connStringForFile(path, state),
                  Connection::Mode::ReadOnly);
    if (!db.isOpen())
        return {};
    const QStringList names = db.tables();
    if (db.error().isError())
        return {};
    return names.join(QLatin1Char('|'));
}

bool isSnippetTable(const QString &connString, const QString &table)
{
    Connection db(connString, Connection::Mode::ReadOnly);
    if (!db.isOpen())
        return false;
    Statement query(db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) +
                            QStringLiteral(" WHERE 1=2"));
    if (!query.isValid())
        return false;
    QString joined;
    for (int i = 0; i < query.columnCount(); ++i)
        joined += query.columnName(i);
    return joined == QLatin1String(kSnippetColumns);
}

qint64 copyTableStructure(const ConnectionState &state, const QString &name)
{
    return inTransaction(state, [&](Connection &db) {
        if (db.isServer())
            return copyServerTableStructure(db, state.table, name);
        Statement source(db,
                         QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND "
                                        "name = ? COLLATE NOCASE"),
                         {state.table});
        if (!source.next()) {
            if (source.hasError())
                return false;
            // A database without any table (an empty file) gets a new
            // snippet table, as a new database does.
            if (!db.tables().isEmpty() || db.error().isError()) {
                if (!db.error().isError())
                    db.setError(kErrNoSuchTable, QStringLiteral("no such table: ") + state.table);
                return false;
            }
            return db.exec(QStringLiteral("CREATE TABLE ") + quoteIdentifier(name) +
                           QStringLiteral(" (") + snippetTableColumns() + QLatin1Char(')')) &&
                   ensureSearchIndexes(db, name) && ensureSearchIndex(db, name);
        }
        const QString definition = definitionUnderName(source.text(0), name);
        if (definition.isEmpty()) {
            db.setError(kErrEngine, QStringLiteral("cannot read the definition of ") + state.table);
            return false;
        }
        return db.exec(definition) && ensureSearchIndexes(db, name) && ensureSearchIndex(db, name);
    });
}

qint64 renameTable(const ConnectionState &state, const QString &oldName, const QString &newName)
{
    auto rename = [](Connection &db, const QString &from, const QString &to) {
        return db.exec(QStringLiteral("ALTER TABLE ") + quoteIdentifier(from) +
                       QStringLiteral(" RENAME TO ") + quoteIdentifier(to));
    };
    return inTransaction(state, [&](Connection &db) {
        if (db.isServer())
            return rename(db, oldName, newName);
        // The trigram index is named after its table too; the new one is
        // filled in the background.
        if (!dropSearchIndex(db, oldName))
            return false;
        bool renamed = rename(db, oldName, newName);
        // SQLite takes a change of letter case only for another name; go
        // through an unused one.
        if (!renamed && db.error().number == kErrTableExists &&
            oldName.compare(newName, Qt::CaseInsensitive) == 0) {
            const QStringList existing = db.tables();
            QString between = QStringLiteral("ztrename_") + oldName;
            while (existing.contains(between, Qt::CaseInsensitive))
                between += QLatin1Char('_');
            renamed = rename(db, oldName, between) && rename(db, between, newName);
        }
        // The search indexes are named after their table, so they move with it.
        return renamed && dropSearchIndexes(db, oldName) && ensureSearchIndexes(db, newName) &&
               ensureSearchIndex(db, newName);
    });
}

qint64 dropTable(const ConnectionState &state, const QString &name)
{
    return inTransaction(state, [&](Connection &db) {
        if (db.isServer())
            return db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(name));
        return dropSearchIndex(db, name) &&
               db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(name));
    });
}

qint64 addColumn(const ConnectionState &state, const QString &table, const QString &column,
                 qint16 length)
{
    return inTransaction(state, [&](Connection &db) {
        return db.exec(QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) +
                       QStringLiteral(" ADD COLUMN ") + db.dialect().quoteColumn(column) +
                       QLatin1Char(' ') + db.dialect().textColumnType(length));
    });
}

bool ensureSearchIndexes(Connection &db, const QString &table, const QString &backgroundConnString)
{
    if (db.isServer())
        return ensureServerIndexes(db, table, backgroundConnString);
    const QStringList columns = columnNames(db, table);
    if (db.error().isError())
        return false;
    struct Wanted {
        QString name;
        QStringList columns;
    };
    const Wanted wanted[] = {
        {listIndexName(table), QStringList{QStringLiteral("ZTTYPE"), QStringLiteral("ZTDATE"),
                                           QStringLiteral("ZTHEAD"), QStringLiteral("ZTLINK")}},
        {digestIndexName(table), QStringList{QStringLiteral("ZTMD5"), QStringLiteral("ZTDATE")}},
    };
    for (const Wanted &index : wanted) {
        bool complete = true;
        for (const QString &column : index.columns)
            complete = complete && columns.contains(column, Qt::CaseInsensitive);
        if (!complete)
            continue;
        // An index of this name on another table (left by an outside rename)
        // would make "IF NOT EXISTS" skip this one.
        QString ownerTable;
        bool exists = false;
        {
            Statement owner(db,
                            QStringLiteral("SELECT tbl_name FROM sqlite_schema WHERE type = "
                                           "'index' AND name = ? COLLATE NOCASE"),
                            {index.name});
            exists = owner.next();
            if (owner.hasError())
                return false;
            ownerTable = owner.text(0);
        }
        if (exists) {
            if (ownerTable.compare(table, Qt::CaseInsensitive) == 0)
                continue;
            if (!db.exec(QStringLiteral("DROP INDEX ") + quoteIdentifier(index.name)))
                return false;
        }
        QStringList quoted;
        for (const QString &column : index.columns)
            quoted << quoteIdentifier(column);
        if (!db.exec(QStringLiteral("CREATE INDEX ") + quoteIdentifier(index.name) +
                     QStringLiteral(" ON ") + quoteIdentifier(table) + QStringLiteral(" (") +
                     quoted.join(QStringLiteral(", ")) + QLatin1Char(')')))
            return false;
    }
    return true;
}

} // namespace zettors
