/*
 * Tests creating databases and listing, copying, renaming, dropping and extending their tables,
 * together with the indexes that belong to them, on real SQLite files. The table operations take a
 * ConnectionState and return 0 or an error number. Their effect is then read back with getTables,
 * isSnippetTable or a query on sqlite_schema. The helpers open a connection of their own, so they
 * see what has been committed to the file and not what another connection holds. The tests share
 * only the environment and the folder, which are made anew before each test or data row.
 */
#include "startup/appstate.h"
#include "store/engine.h"
#include "store/tables.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace zettors;

namespace
{

// The store takes connection strings in the OLE DB style even though the files are SQLite. The
// path comes last and is added as it is, with blanks and quotes.
QString connFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

// Returns the names of the indexes on one table in sorted order, which is why the expected lists
// put the list index before the digest index. The table name is bound as a parameter, so odd names
// need no quoting here.
QStringList indexesOf(const QString &conn, const QString &table)
{
    Connection db(conn);
    QStringList names;
    Statement q(db,
                "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? "
                "ORDER BY name",
                {table});
    while (q.next())
        names << q.text(0);
    return names;
}

// Gives the first column of the first row, or -1 when there is no row. A count(*) cannot be
// negative, so -1 is not mistaken for an empty table.
qint64 count(const QString &conn, const QString &sql, const QVariantList &params = {})
{
    Connection db(conn);
    Statement q(db, sql, params);
    return q.next() ? q.integer(0) : -1;
}

// Names that break SQL put together without proper quoting: a double quote, brackets, a quote that
// ends a string and starts a new statement, outer blanks, and Chinese with a blank. None holds a
// '|', because getTables joins its names with that character.
const QStringList kHostileNames = {
    "say \"hi\"", "a]b[c", "x'); DROP TABLE keep; --", "  my notes ", QString::fromUtf8("笔记 二"),
};

} // namespace

class TestTables : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        // Databases go into a subfolder, which has to be made first because createDatabase does
        // not create missing folders.
        m_folder = m_env->path("db");
        QVERIFY(QDir().mkpath(m_folder));
    }
    // Qt Test runs this after a failed test too, so each environment is released before init makes
    // the next one.
    void cleanup() { m_env.reset(); }

    void createDatabaseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        // An empty name gives the default file, and the language decides between Memo and its
        // Chinese counterpart. With a name that has a dot the language makes no difference, as the
        // row with two extensions shows.
        QTest::newRow("default") << "" << false << "Zettors.mdb"
                                 << "Memo";
        QTest::newRow("default, chinese")
            << "" << true << "Zettors.mdb" << QString::fromUtf8("笔记");
        QTest::newRow("named") << "notes.mdb" << false << "notes.mdb"
                               << "notes";
        QTest::newRow("two extensions") << "notes.accdb.mdb" << true << "notes.accdb.mdb"
                                        << "notes";
        // The table is named after the part before the first dot, not the last: x.y.mdb gives x,
        // and notes.accdb.mdb gives notes.
        QTest::newRow("dot inside the first part") << "x.y.mdb" << false << "x.y.mdb"
                                                   << "x";
        // Without a dot the table falls back to the default name, and the file gets no extension.
        QTest::newRow("no dot") << "plain" << false << "plain"
                                << "Memo";
        QTest::newRow("chinese name")
            << QString::fromUtf8("工作 笔记.mdb") << false << QString::fromUtf8("工作 笔记.mdb")
            << QString::fromUtf8("工作 笔记");
        QTest::newRow("quotes in the name") << "it's \"mine\".mdb" << false << "it's \"mine\".mdb"
                                            << "it's \"mine\"";
    }
    void createDatabaseNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, chinese);
        QFETCH(QString, file);
        QFETCH(QString, table);
        const CreateDatabaseResult result = createDatabase(name, m_folder, "103", chinese);
        QVERIFY2(!result.error.isError(), qPrintable(result.messageText()));
        QCOMPARE(result.table, table);
        QCOMPARE(result.path, m_folder + "/" + file);
        const QString conn = connFor(result.path);
        // An empty path makes getTables use the connection string of the state, the only member
        // set here.
        QCOMPARE(getTables("", {conn}), table);
        QVERIFY(isSnippetTable(conn, table));
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(indexesOf(conn, table),
                 (QStringList{listIndexName(table), digestIndexName(table)}));
    }

    void newDatabaseIsTheOwnersOnly()
    {
        const CreateDatabaseResult result = createDatabase("", m_folder, "103", false);
        QVERIFY2(!result.error.isError(), qPrintable(result.messageText()));
        // Qt reports the rights of the current user next to those of the owner. These bits are
        // masked out, so what remains must be exactly read and write for the owner, with nothing
        // for the group or others.
        const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(result.path) & ~userBits,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void createTableInADatabaseWithoutTables()
    {
        // A zero-byte file: Create Table makes a snippet table in it.
        const QString path = m_folder + "/empty.mdb";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The table name "-" is what getFirstTable gives for a database without tables. There is
        // no table to copy then, so the snippet schema is used.
        ConnectionState state{connFor(path), "-", m_folder, "103"};
        QCOMPARE(copyTableStructure(state, "Fresh"), 0);
        QCOMPARE(getTables(path, state), QString("Fresh"));
        QVERIFY(isSnippetTable(connFor(path), "Fresh"));
    }

    void createdTableBehaves()
    {
        const CreateDatabaseResult result = createDatabase("", m_folder, "104", false);
        QCOMPARE(result.table, QString("Memo"));
        Connection db(connFor(result.path));
        QVERIFY(db.exec("INSERT INTO Memo (ZTHEAD, ZTDATE) VALUES ('a', '2012-01-01 00:00:00')"));
        QVERIFY(db.exec("INSERT INTO Memo (ZTHEAD, ZTDATE) VALUES ('b', '2012-01-01 00:00:00')"));
        QVERIFY(db.exec("DELETE FROM Memo WHERE ID = 2"));
        // Auto-increment: a deleted highest ID is never given out again.
        QVERIFY(db.exec("INSERT INTO Memo (ZTHEAD, ZTDATE) VALUES ('c', '2012-01-01 00:00:00')"));
        // Rows a and b took 1 and 2. A plain INTEGER PRIMARY KEY would hand out 2 again here.
        QCOMPARE(db.lastInsertId(), 3);
        // ZTDATE is required, while the next insert shows that the other text columns accept NULL.
        QVERIFY(!db.exec("INSERT INTO Memo (ZTHEAD) VALUES ('no date')"));
        QVERIFY(db.exec("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                        "VALUES (NULL, NULL, NULL, '2012-01-01 00:00:00', NULL, NULL)"));
        // Checked while db is still open: once each statement has committed, no rollback journal
        // may stay beside the database.
        QVERIFY(!QFileInfo::exists(result.path + "-journal"));
    }

    void createDatabaseFailures()
    {
        // An existing file is left exactly as it is.
        const QString existing = m_folder + "/old.mdb";
        {
            // The inner block closes the file, so its bytes are written before createDatabase
            // meets it.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Standard Jet DB, or anything else");
        }
        CreateDatabaseResult result = createDatabase("old.mdb", m_folder, "103", false);
        QVERIFY(result.table.isEmpty());
        QCOMPARE(result.error.number, kErrDatabaseExists);
        // A message consists of the procedure name, the description and the error number in
        // parentheses. The case of the missing folder below compares it in full.
        QVERIFY(result.messageText().startsWith("dbCreateNew: "));
        QVERIFY(result.messageText().endsWith(" (-2147217897)"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Standard Jet DB, or anything else"));

        // A folder that does not exist.
        result = createDatabase("x.mdb", m_env->path("missing/folder"), "103", false);
        QVERIFY(result.table.isEmpty());
        QCOMPARE(result.error.number, kErrCannotOpen);
        QCOMPARE(result.messageText(), "dbCreateNew: " + result.error.description + " (" +
                                           QString::number(kErrCannotOpen) + ")");
        // Even the outer folder must be absent: a failed call may not leave part of the path
        // behind.
        QVERIFY(!QFileInfo::exists(m_env->path("missing")));

        // A hidden file would never be listed: refused, nothing written.
        result = createDatabase(".x.mdb", m_folder, "103", false);
        QVERIFY(result.table.isEmpty());
        QCOMPARE(result.error.number, kErrBadDatabaseName);
        QVERIFY(!QFileInfo::exists(m_folder + "/.x.mdb"));
    }

    void firstTable()
    {
        const CreateDatabaseResult result = createDatabase("", m_folder, "103", false);
        QCOMPARE(getFirstTable(connFor(result.path)), QString("Memo"));
        const QString empty = m_folder + "/empty.mdb";
        {
            // Setting user_version makes SQLite write its header, so this is a real database with
            // an empty schema and not a zero-byte file.
            Connection db(connFor(empty), Connection::Mode::Create);
            QVERIFY(db.exec("PRAGMA user_version = 1"));
        }
        // Three answers have to be told apart: a name, "-" for a database that opens but has no
        // table, and an empty string for one that cannot be opened.
        QCOMPARE(getFirstTable(connFor(empty)), QString("-"));
        QCOMPARE(getFirstTable(connFor(m_folder + "/missing.mdb")), QString());
        // With an empty argument getFirstTable uses the global connection string, so that is
        // borrowed for one call and then put back.
        const QString saved = app().conn.connString;
        app().conn.connString = connFor(result.path);
        QCOMPARE(getFirstTable(QString()), QString("Memo"));
        app().conn.connString = saved;
        // Asking about a missing file must not create it, as opening it in create mode would.
        QVERIFY(!QFileInfo::exists(m_folder + "/missing.mdb"));
    }

    void tablesInCreationOrder()
    {
        const CreateDatabaseResult result = createDatabase("a.mdb", m_folder, "103", false);
        const ConnectionState state{connFor(result.path), "a", m_folder, "103"};
        // z is made before b on purpose: sorting by name would give a, b, z and hide a lost
        // creation order.
        QCOMPARE(copyTableStructure(state, "z"), 0);
        QCOMPARE(copyTableStructure(state, "b"), 0);
        QCOMPARE(copyTableStructure(state, QString::fromUtf8("中文")), 0);
        {
            Connection db(state.connString);
            // SQLite's own tables and a full-text index with its shadow tables stay out.
            QVERIFY(db.exec("INSERT INTO a (ZTHEAD, ZTDATE) VALUES ('x', '2020-01-01 00:00:00')"));
            // The virtual table brings along shadow tables such as a_fts_data. ANALYZE adds
            // sqlite_stat1, and the auto-increment column of a has already added sqlite_sequence.
            QVERIFY(db.exec("CREATE VIRTUAL TABLE a_fts USING fts5(ZTTEXT)"));
            QVERIFY(db.exec("ANALYZE"));
        }
        const QString expected = QString::fromUtf8("a|z|b|中文");
        QCOMPARE(getTables(result.path, state), expected);
        QCOMPARE(getTables("", state), expected);
        // A renamed table keeps its place, so y stands where z was and does not move to the end.
        QCOMPARE(renameTable(state, "z", "y"), 0);
        QCOMPARE(getTables("", state), QString::fromUtf8("a|y|b|中文"));
        QCOMPARE(getTables(m_folder + "/missing.mdb", state), QString());
    }

    void tablesOfAnyListedFile()
    {
        // Listed files are databases whatever they are called.
        const CreateDatabaseResult result = createDatabase("notes.db", m_folder, "104", false);
        QCOMPARE(result.table, QString("notes"));
        // The state has a template number but no connection string, so the file can be found only
        // through the path argument.
        ConnectionState state;
        state.templateId = "104";
        QCOMPARE(getTables(result.path, state), QString("notes"));
    }

    void snippetTableTest_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<bool>("snippet");
        // The rows show what the test goes by: exactly these seven column names, in this order and
        // in upper case. Column types do not count.
        QTest::newRow("the schema") << snippetTableColumns() << true;
        QTest::newRow("other types, same names")
            << "ID INTEGER, ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5" << true;
        QTest::newRow("other order")
            << "ID INTEGER, ZTTEXT, ZTHEAD, ZTTYPE, ZTDATE, ZTLINK, ZTMD5" << false;
        QTest::newRow("other case")
            << "ID INTEGER, ztHead, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5" << false;
        QTest::newRow("older, five columns")
            << "ID INTEGER, ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE" << false;
        QTest::newRow("one more")
            << "ID INTEGER, ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5, EXTRA" << false;
    }
    void snippetTableTest()
    {
        QFETCH(QString, columns);
        QFETCH(bool, snippet);
        const QString conn = connFor(m_folder + "/s.mdb");
        // The same columns are tried under each name, so the answer may not depend on how the
        // table is called.
        for (const QString &name : QStringList{"t"} + kHostileNames) {
            {
                // Create mode also opens a file that exists: the first pass makes s.mdb, and the
                // later ones add their tables to it.
                Connection db(conn, Connection::Mode::Create);
                QVERIFY(db.exec("CREATE TABLE " + quoteIdentifier(name) + " (" + columns + ")"));
            }
            QCOMPARE(isSnippetTable(conn, name), snippet);
        }
        // A missing table or file is answered with false, so callers cannot tell these cases from
        // a table with other columns.
        QVERIFY(!isSnippetTable(conn, "missing"));
        QVERIFY(!isSnippetTable(connFor(m_folder + "/missing.mdb"), "t"));
    }

    void copyStructure_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("plain") << "Memo"
                               << "Work";
        // Each odd name is used once as the target and once as the source, since both names end up
        // in SQL.
        for (const QString &name : kHostileNames)
            QTest::newRow(qPrintable("to " + name)) << "Memo" << name;
        for (const QString &name : kHostileNames)
            QTest::newRow(qPrintable("from " + name)) << name << "copy";
    }
    void copyStructure()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        const CreateDatabaseResult result =
            createDatabase("", m_folder, "103", false); // table Memo
        ConnectionState state{connFor(result.path), "Memo", m_folder, "103"};
        // A new database starts with Memo, so an odd source name is made by renaming it. The state
        // has to follow, because copyTableStructure takes its source from state.table.
        if (source != "Memo") {
            QCOMPARE(renameTable(state, "Memo", source), 0);
            state.table = source;
        }
        {
            Connection db(state.connString);
            // One row in the source shows that only the structure is copied: the target must count
            // 0 and the source still 1.
            QVERIFY(db.exec("INSERT INTO " + quoteIdentifier(source) +
                            " (ZTHEAD, ZTDATE) VALUES ('r', '2012-01-01 00:00:00')"));
        }
        QCOMPARE(copyTableStructure(state, target), 0);
        QVERIFY(isSnippetTable(state.connString, target));
        QCOMPARE(count(state.connString, "SELECT count(*) FROM " + quoteIdentifier(target)), 0);
        QCOMPARE(count(state.connString, "SELECT count(*) FROM " + quoteIdentifier(source)), 1);
        // Looks into the stored CREATE statement, because a copy made with CREATE TABLE AS would
        // have the same column names but lose the key and its auto-increment.
        QCOMPARE(count(state.connString,
                       "SELECT count(*) FROM sqlite_schema WHERE name = ? AND sql LIKE "
                       "'%INTEGER PRIMARY KEY AUTOINCREMENT%'",
                       {target}),
                 1);
        QCOMPARE(indexesOf(state.connString, target),
                 (QStringList{listIndexName(target), digestIndexName(target)}));
        QCOMPARE(getTables("", state), source + "|" + target);
    }

    void copyStructureKeepsAutoIncrement()
    {
        const CreateDatabaseResult result =
            createDatabase("", m_folder, "103", false); // table Memo
        const ConnectionState state{connFor(result.path), "Memo", m_folder, "103"};
        QCOMPARE(copyTableStructure(state, "Copy"), 0);
        Connection db(state.connString);
        Statement q(db, "SELECT sql FROM sqlite_schema WHERE name = 'Copy'");
        QVERIFY(q.next());
        // SQLite keeps the text of the CREATE statement, so the whole definition can be compared:
        // the new name in double quotes, then the column list unchanged.
        QCOMPARE(q.text(0), "CREATE TABLE \"Copy\" (" + snippetTableColumns() + ")");
    }

    void copyStructureOfOddlyQuotedDefinitions_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("source");
        // To copy a definition, the old name has to be found in the stored statement, and SQLite
        // allows many spellings of it. This one has a blank inside brackets.
        QTest::newRow("brackets") << "CREATE TABLE [my table] (a INTEGER PRIMARY KEY AUTOINCREMENT)"
                                  << "my table";
        // A doubled quote mark inside a quoted name stands for a single one, so the table is
        // called b`t. The schema row below does the same with double quotes.
        QTest::newRow("backticks") << "CREATE TABLE `b``t` (a TEXT)"
                                   << "b`t";
        // The parenthesis follows the name directly, so cutting at the next blank would take
        // "bare(a" for the name.
        QTest::newRow("bare, no blank") << "CREATE TABLE bare(a TEXT)"
                                        << "bare";
        QTest::newRow("schema") << "CREATE TABLE main.\"q\"\"q\" (a TEXT)"
                                << "q\"q";
        QTest::newRow("if not exists") << "CREATE TABLE IF NOT EXISTS ine (a TEXT)"
                                       << "ine";
    }
    void copyStructureOfOddlyQuotedDefinitions()
    {
        QFETCH(QString, create);
        QFETCH(QString, source);
        const QString conn = connFor(m_folder + "/o.mdb");
        {
            Connection db(conn, Connection::Mode::Create);
            QVERIFY2(db.exec(create), qPrintable(db.error().description));
        }
        const ConnectionState state{conn, source, m_folder, "103"};
        QCOMPARE(copyTableStructure(state, "new"), 0);
        // These tables lack the snippet columns, yet they are copied and listed like others.
        QCOMPARE(getTables("", state), source + "|new");
        Connection db(conn);
        // Shows that the copy has column a. In the bracket case a is the integer key, where SQLite
        // replaces NULL with the next number, so the insert succeeds there too.
        QVERIFY(db.exec("INSERT INTO new (a) VALUES (NULL)"));
    }

    void tableOperationErrors()
    {
        const CreateDatabaseResult result =
            createDatabase("", m_folder, "103", false); // table Memo
        ConnectionState state{connFor(result.path), "Memo", m_folder, "103"};
        QCOMPARE(copyTableStructure(state, "Second"), 0);
        QCOMPARE(copyTableStructure(state, "Second"), kErrTableExists);
        // SQLite compares table names without regard to ASCII case, so "second" meets the existing
        // "Second".
        QCOMPARE(copyTableStructure(state, "second"), kErrTableExists);
        QCOMPARE(copyTableStructure(state, "Memo"), kErrTableExists);
        QCOMPARE(renameTable(state, "Second", "Memo"), kErrTableExists);
        QCOMPARE(renameTable(state, "Nothing", "Else"), kErrNoSuchTable);
        QCOMPARE(dropTable(state, "Nothing"), kErrNoSuchTable);
        QCOMPARE(addColumn(state, "Nothing", "C", 0), kErrNoSuchTable);
        // A column that already exists is reported with the same number as a table that exists.
        QCOMPARE(addColumn(state, "Memo", "ZTLINK", 0), kErrTableExists);
        ConnectionState gone = state;
        // The source of a copy comes from the state, so a stale table name there has to be
        // reported as well.
        gone.table = "Nothing";
        QCOMPARE(copyTableStructure(gone, "x"), kErrNoSuchTable);
        ConnectionState missing = state;
        // A file that cannot be opened has its own number, different from that of a missing table,
        // in all four operations.
        missing.connString = connFor(m_folder + "/missing.mdb");
        QCOMPARE(copyTableStructure(missing, "x"), kErrCannotOpen);
        QCOMPARE(renameTable(missing, "a", "b"), kErrCannotOpen);
        QCOMPARE(dropTable(missing, "a"), kErrCannotOpen);
        QCOMPARE(addColumn(missing, "a", "b", 0), kErrCannotOpen);
        // Nothing changed along the way.
        QCOMPARE(getTables("", state), QString("Memo|Second"));
    }

    void renameAndDrop()
    {
        const CreateDatabaseResult result =
            createDatabase("", m_folder, "103", false); // table Memo
        ConnectionState state{connFor(result.path), "Memo", m_folder, "103"};
        QCOMPARE(copyTableStructure(state, "Other"), 0);
        // Each pass renames the result of the one before, so an odd name is tested as the old name
        // as well as the new one.
        for (const QString &name : kHostileNames) {
            QCOMPARE(renameTable(state, state.table, name), 0);
            state.table = name;
            QVERIFY(isSnippetTable(state.connString, name));
            // Index names are derived from the table name, so a rename has to rename the indexes
            // along with the table.
            QCOMPARE(indexesOf(state.connString, name),
                     (QStringList{listIndexName(name), digestIndexName(name)}));
        }
        QCOMPARE(getTables("", state), kHostileNames.last() + "|Other");
        // The old names are free again, indexes included.
        QCOMPARE(copyTableStructure(state, "Memo"), 0);
        QCOMPARE(indexesOf(state.connString, "Memo"),
                 (QStringList{listIndexName("Memo"), digestIndexName("Memo")}));
        // The new name matches the table itself when case is ignored, so a plain check for an
        // existing name would wrongly refuse it.
        QCOMPARE(renameTable(state, "Other", "other"), 0); // only the case changes
        // The first table keeps its place through all renames, and the new Memo comes last
        // although the first table once had that name.
        QCOMPARE(getTables("", state), kHostileNames.last() + "|other|Memo");

        QCOMPARE(dropTable(state, kHostileNames.last()), 0);
        QCOMPARE(dropTable(state, "other"), 0);
        QCOMPARE(getTables("", state), QString("Memo"));
        // Three tables had two indexes each. Dropping two of them must take four along and leave
        // the pair of Memo.
        QCOMPARE(count(state.connString, "SELECT count(*) FROM sqlite_schema WHERE type = 'index'"),
                 2);
    }

    void olderTableGetsItsColumns()
    {
        const QString conn = connFor(m_folder + "/old.mdb");
        {
            Connection db(conn, Connection::Mode::Create);
            // A table with five columns, without ZTLINK and ZTMD5, which the search indexes need.
            QVERIFY(db.exec("CREATE TABLE Old (ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, "
                            "ZTTEXT TEXT, ZTTYPE TEXT, ZTDATE TEXT NOT NULL)"));
            QVERIFY(
                db.exec("INSERT INTO Old (ZTHEAD, ZTDATE) VALUES ('t', '2001-01-01 00:00:00')"));
            // Missing columns are no failure: the call succeeds and creates no index, as the empty
            // list below confirms.
            QVERIFY(ensureSearchIndexes(db, "Old")); // nothing to index yet
        }
        QCOMPARE(indexesOf(conn, "Old"), QStringList());
        const ConnectionState state{conn, "Old", m_folder, "103"};
        // The order of the two calls matters, because new columns go to the end and isSnippetTable
        // expects ZTLINK before ZTMD5.
        QCOMPARE(addColumn(state, "Old", "ZTLINK", 0), 0);
        QCOMPARE(addColumn(state, "Old", "ZTMD5", 32), 0);
        QVERIFY(isSnippetTable(conn, "Old"));
        // The row from before the change must survive, with NULL in both new columns.
        QCOMPARE(count(conn, "SELECT count(*) FROM Old WHERE ZTLINK IS NULL AND ZTMD5 IS NULL"), 1);
        Connection db(conn);
        QVERIFY(ensureSearchIndexes(db, "Old"));
        // The second call finds both indexes in place and must still succeed, so callers may
        // repeat it freely.
        QVERIFY(ensureSearchIndexes(db, "Old"));
        QCOMPARE(indexesOf(conn, "Old"),
                 (QStringList{listIndexName("Old"), digestIndexName("Old")}));
    }

    void searchIndexesServeTheQueries()
    {
        const CreateDatabaseResult result =
            createDatabase("", m_folder, "103", false); // table Memo
        Connection db(connFor(result.path));
        // Returns the plan as text, one step per line. Column 3 of EXPLAIN QUERY PLAN holds the
        // readable description.
        auto plan = [&db](const QString &sql) {
            Statement q(db, "EXPLAIN QUERY PLAN " + sql);
            QString text;
            while (q.next())
                text += q.text(3) + "\n";
            return text;
        };
        // A pattern that starts with '%' cannot be looked up in an index. The index still helps
        // because it holds each column the query names, so the long ZTTEXT is not read. ID needs
        // no column of its own, as SQLite keeps the row key in each index entry.
        const QString list = plan("SELECT ID, ZTHEAD FROM Memo WHERE (ZTHEAD LIKE '%a%' OR "
                                  "ZTLINK LIKE '%a%') ORDER BY ZTTYPE DESC, ZTDATE DESC, ID DESC "
                                  "LIMIT 32767");
        QVERIFY2(list.contains("COVERING INDEX " + listIndexName("Memo")), qPrintable(list));
        // Sorting by digest puts records with equal content next to each other, oldest first. A
        // column added to either query but not to its index would lose the word COVERING and fail
        // here.
        const QString dups = plan("SELECT ID, ZTMD5 FROM Memo ORDER BY ZTMD5 ASC, ZTDATE");
        QVERIFY2(dups.contains("COVERING INDEX " + digestIndexName("Memo")), qPrintable(dups));
    }

    void strayIndexNameIsTakenOver()
    {
        const CreateDatabaseResult result =
            createDatabase("", m_folder, "103", false); // table Memo
        Connection db(connFor(result.path));
        QVERIFY(db.exec("CREATE TABLE Other (ZTMD5, ZTDATE)"));
        // Index names are unique in the whole database, not per table. The digest index of Memo is
        // dropped and its name given to an index on Other, so CREATE INDEX IF NOT EXISTS would
        // find the name and do nothing.
        QVERIFY(db.exec("DROP INDEX " + quoteIdentifier(digestIndexName("Memo"))));
        QVERIFY(db.exec("CREATE INDEX " + quoteIdentifier(digestIndexName("Memo")) +
                        " ON Other (ZTMD5)"));
        // Success alone would not prove much, so the indexes are listed by table afterwards: the
        // name must now belong to Memo.
        QVERIFY(ensureSearchIndexes(db, "Memo"));
        QCOMPARE(indexesOf(connFor(result.path), "Memo"),
                 (QStringList{listIndexName("Memo"), digestIndexName("Memo")}));
    }

private:
    // Owns the environment of the current test. It is set in init and empty between tests.
    std::unique_ptr<test::TestEnvironment> m_env;
    // Folder for the databases of the current test, inside the environment and without a slash at
    // the end.
    QString m_folder;
};

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
