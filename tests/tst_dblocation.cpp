/*
 * Runs chooseDatabase() on a program folder and checks the connection string, database folder,
 * table and creation result it returns. A usable stored connection wins and is kept as read;
 * otherwise the first database file listed in the program folder is taken, and with none there
 * Zettors.mdb is created. init() gives each data row a new environment and cleanup() drops it, so
 * files that one row makes with makeDatabase() cannot change what the next row finds.
 */
#include "startup/connstring.h"
#include "store/dblocation.h"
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

// Stands for a connection string from the settings. Results that keep the setting still start with
// this prefix, while files the program picks itself come back with kSqlite, so the prefix shows
// which path was taken.
const QString kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
// What the program writes for a file it chooses or creates.
const QString kSqlite = "Provider=SQLite;Data Source=";

// A database file with the given tables, in this order.
void makeDatabase(const QString &path, const QStringList &tables)
{
    Connection db(kJet + path, Connection::Mode::Create);
    QVERIFY2(db.isOpen(), qPrintable(db.error().description));
    // SQLite stores user_version in the file header, so this write leaves a real database file
    // even when tables is empty, as databaseWithoutTables() needs.
    QVERIFY(db.exec("PRAGMA user_version = 7"));
    for (const QString &table : tables)
        QVERIFY(
            db.exec("CREATE TABLE " + quoteIdentifier(table) + " (" + snippetTableColumns() + ")"));
}

} // namespace

class TestDbLocation : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_program = m_env->path("program");
        // path() only builds a name: creationFailure() relies on path("not/there") being absent.
        // The program folder therefore has to be made here.
        QVERIFY(QDir().mkpath(m_program));
    }
    // Without this, the assignment in init() would build the new environment before destroying the
    // old one.
    void cleanup() { m_env.reset(); }

    void firstStartCreatesTheDefaultDatabase_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("provider");
        QTest::newRow("english") << false << "103"
                                 << "Memo" << kSqlite;
        // The language picks the name of the created table, while the template id is passed
        // through unchanged and does not affect the name.
        QTest::newRow("chinese") << true << "103" << QString::fromUtf8("笔记") << kSqlite;
        QTest::newRow("template 104") << false << "104"
                                      << "Memo" << kSqlite;
    }
    void firstStartCreatesTheDefaultDatabase()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, templateId);
        QFETCH(QString, table);
        QFETCH(QString, provider);
        DbLocationInput input;
        input.programFolder = m_program;
        input.chinese = chinese;
        input.templateId = templateId;
        const DbLocation where = chooseDatabase(input);
        const QString file = m_program + "/Zettors.mdb";
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(where.createdDefault);
        // An empty message means the creation worked; createdDefault alone does not say so, see
        // creationFailure().
        QCOMPARE(where.creationMessage, QString());
        QCOMPARE(where.state.connString, provider + file);
        QCOMPARE(where.state.dbFolder, m_program);
        QCOMPARE(where.state.table, table);
        QCOMPARE(where.state.templateId, templateId);
        // Looks into the file itself, since the returned state could name a table that was never
        // created.
        QVERIFY(isSnippetTable(where.state.connString, table));

        // The next start finds it and creates nothing.
        const DbLocation again = chooseDatabase(input);
        QVERIFY(!again.createdDefault);
        QCOMPARE(again.state.connString, where.state.connString);
        QCOMPARE(again.state.table, table);
    }

    void firstListedFileOfTheProgramFolder()
    {
        // The file made first is not the one expected: A.accdb comes before b.mdb by name, and
        // .accdb counts as well as .mdb.
        makeDatabase(m_program + "/b.mdb", {"Work"});
        makeDatabase(m_program + "/A.accdb", {"First", "Second"});
        QFile(m_program + "/notes.txt").open(QIODevice::WriteOnly);
        DbLocationInput input;
        input.programFolder = m_program;
        const DbLocation where = chooseDatabase(input);
        QVERIFY(!where.createdDefault);
        QVERIFY(!QFileInfo::exists(m_program + "/Zettors.mdb"));
        QCOMPARE(where.state.connString, kSqlite + m_program + "/A.accdb");
        QCOMPARE(where.state.table, QString("First"));
        QCOMPARE(where.state.dbFolder, m_program);
    }

    void lastDatabaseWhenItStillExists()
    {
        const QString other = m_env->path("elsewhere");
        QVERIFY(QDir().mkpath(other));
        makeDatabase(other + "/x.mdb", {"T1", "T2"});
        // A candidate in the program folder, which must lose against the stored connection.
        makeDatabase(m_program + "/a.mdb", {"Memo"});
        DbLocationInput input;
        input.programFolder = m_program;
        // The blank after the semicolon and the other provider name would be lost if the string
        // were rebuilt rather than kept.
        input.dbConn = "Provider=Microsoft.ACE.OLEDB.12.0; Data Source=" + other + "/x.mdb";
        input.dbTable = "T2";
        DbLocation where = chooseDatabase(input);
        QCOMPARE(where.state.connString, input.dbConn); // kept as read
        QCOMPARE(where.state.dbFolder, other);
        QCOMPARE(where.state.table, QString("T2"));

        // With no table in the settings, the first table of the file is used: T1 out of T1 and T2.
        input.dbTable.clear();
        where = chooseDatabase(input);
        QCOMPARE(where.state.table, QString("T1"));
    }

    void databaseFolderSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("folder");
        QTest::newRow("with trailing slash") << "/data/"
                                             << "/data";
        QTest::newRow("without") << "/data"
                                 << "/data";
        QTest::newRow("root stays") << "/"
                                    << "/";
        QTest::newRow("doubled slash") << "/data//"
                                       << "/data";
    }
    void databaseFolderSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, folder);
        makeDatabase(m_program + "/a.mdb", {"Memo"});
        DbLocationInput input;
        input.programFolder = m_program;
        input.dbConn = kJet + m_program + "/a.mdb";
        QString offered;
        // The callback receives the default folder and returns the setting. The result loses its
        // trailing slashes, so "/data//" becomes "/data", but "/" is left whole.
        input.dbParent = [&](const QString &defaultFolder) {
            offered = defaultFolder;
            return setting;
        };
        const DbLocation where = chooseDatabase(input);
        QCOMPARE(offered, m_program + "/"); // the file's folder is the default
        QCOMPARE(where.state.dbFolder, folder);
        // The setting moves only dbFolder; the connection still names a.mdb in the program folder.
        QCOMPARE(where.state.connString, input.dbConn);
    }

    void unusableSettingsFallBackToTheProgramFolder_data()
    {
        QTest::addColumn<QString>("dbConn");
        QTest::newRow("vanished file") << kJet + "/nowhere/gone.mdb";
        QTest::newRow("server") << "Provider=SQLOLEDB;Data Source=myserver;Initial Catalog=n";
        // A file a.mdb does exist in the program folder, so the fallback shows in the kSqlite
        // prefix and the uncalled callback, not in the path.
        QTest::newRow("bare name resolves against the root") << kJet + "a.mdb";
        QTest::newRow("folder instead of a file") << kJet + "/tmp";
        QTest::newRow("garbage") << "#*?";
    }
    void unusableSettingsFallBackToTheProgramFolder()
    {
        QFETCH(QString, dbConn);
        makeDatabase(m_program + "/a.mdb", {"Memo"});
        DbLocationInput input;
        input.programFolder = m_program;
        input.dbConn = dbConn;
        input.dbTable = "Kept";
        bool asked = false;
        input.dbParent = [&](const QString &f) {
            asked = true;
            return f;
        };
        const DbLocation where = chooseDatabase(input);
        // The folder callback goes with a stored connection that is used, as in
        // databaseFolderSetting(); after a fallback dbFolder is simply the program folder.
        QVERIFY(!asked);
        QCOMPARE(where.state.connString, kSqlite + m_program + "/a.mdb");
        QCOMPARE(where.state.dbFolder, m_program);
        QCOMPARE(where.state.table, QString("Kept")); // the setting names the table
    }

    void databaseWithoutTables()
    {
        makeDatabase(m_program + "/empty.mdb", {});
        DbLocationInput input;
        input.programFolder = m_program;
        // "-" marks a database that opens but has no table. A failed creation gives an empty name
        // instead.
        QCOMPARE(chooseDatabase(input).state.table, QString("-"));
    }

    void creationFailure()
    {
        DbLocationInput input;
        input.programFolder = m_env->path("not/there");
        const DbLocation where = chooseDatabase(input);
        // The flag reports the attempt, so it is set although the missing parent folder kept the
        // file from being created.
        QVERIFY(where.createdDefault);
        QVERIFY(where.creationMessage.startsWith("dbCreateNew: "));
        QVERIFY(where.creationMessage.endsWith(" (-2147467259)"));
        // The connection string still names the default file; the first query fails.
        QCOMPARE(where.state.connString, kSqlite + input.programFolder + "/Zettors.mdb");
        QCOMPARE(where.state.table, QString());
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_program;
};

QTEST_GUILESS_MAIN(TestDbLocation)
#include "tst_dblocation.moc"
