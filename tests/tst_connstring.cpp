/*
 * Checks how connection strings are built from a path and taken apart again, and the helpers that
 * join a folder with a name and list the database files of a folder. Most checks are tables: Qt
 * Test calls a slot whose name ends in _data first, then runs the slot with the matching name once
 * for each row. Building and splitting work on a ConnectionState made anew in each run, so one row
 * can't affect the next. Splitting also writes to that state, since it may change the current
 * table. The listing check is the one that uses the global app() state, for its fallback folder.
 */
#include "startup/appstate.h"
#include "startup/connstring.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zettors;

namespace
{
// The two prefixes differ in the blank after the semicolon, so rows built on kAce also check that
// the data source key is found behind a blank.
const QString kJet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
const QString kAce = "Provider=Microsoft.ACE.OLEDB.12.0; Data Source=";
// What the program writes for a file, whichever template serves.
const QString kSqlite = "Provider=SQLite;Data Source=";
} // namespace

class TestConnString : public QObject
{
    Q_OBJECT
private slots:
    // The id picks just the default file name; an empty id gives the same result as 103.
    void templates()
    {
        QCOMPARE(connStringTemplate("103"), kSqlite + "Zettors.mdb");
        QCOMPARE(connStringTemplate("104"), kSqlite + "Zettors.accdb");
        QCOMPARE(connStringTemplate(""), kSqlite + "Zettors.mdb");
    }

    // A path whose last part ends in .mdb or .accdb, in either case, goes behind the prefix
    // unchanged. With any other path the result is the template with its default file name.
    void getConnString_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accdb, full path, 104") << "/x/b.accdb"
                                               << "104" << kSqlite + "/x/b.accdb";
        // The path's own extension wins over the template id: 104 stands for .accdb, yet work.mdb
        // stays as it is.
        QTest::newRow("mdb with 104") << "/d/notes/work.mdb"
                                      << "104" << kSqlite + "/d/notes/work.mdb";
        QTest::newRow("bare name, 103") << "work.mdb"
                                        << "103" << kSqlite + "work.mdb";
        QTest::newRow("extension case") << "/p/WORK.MDB"
                                        << "103" << kSqlite + "/p/WORK.MDB";
        QTest::newRow("spreadsheet keeps template") << "/x/book.xlsx"
                                                    << "103" << kSqlite + "Zettors.mdb";
        // The fallback follows the id, so 104 gives Zettors.accdb here where the 103 rows give
        // Zettors.mdb.
        QTest::newRow("no extension") << "/x/notes"
                                      << "104" << kSqlite + "Zettors.accdb";
        // The ".mdb" belongs to a folder name. A search for the extension anywhere in the path
        // would take this for a database.
        QTest::newRow("dot only in a folder") << "/a.mdb.d/file"
                                              << "103" << kSqlite + "Zettors.mdb";
        QTest::newRow("empty") << ""
                               << "103" << kSqlite + "Zettors.mdb";
        // Blanks and letters outside ASCII go into the string without quotes or escapes.
        QTest::newRow("chinese and blanks") << QString::fromUtf8("/home/me/我的 笔记.mdb") << "103"
                                            << kSqlite + QString::fromUtf8("/home/me/我的 笔记.mdb");
    }
    void getConnString()
    {
        QFETCH(QString, path);
        QFETCH(QString, templateId);
        QFETCH(QString, expected);
        ConnectionState state;
        state.templateId = templateId;
        // The namespace must be written out: inside the class, a plain getConnString means the
        // test slot of that name, which hides the function under test.
        QCOMPARE(zettors::getConnString(path, state), expected);
    }

    // Unlike getConnString, this function doesn't filter by extension: .db and .sqlitedb would
    // fall back to the template there but are kept here.
    void connStringForFileTakesAnyExtension()
    {
        ConnectionState state;
        QCOMPARE(connStringForFile("/p/x.db", state), kSqlite + "/p/x.db");
        state.templateId = "104";
        QCOMPARE(connStringForFile("/p/x.sqlitedb", state), kSqlite + "/p/x.sqlitedb");
    }

    // Part 1 is the whole string with a bare file name made a full path, part 2 the file or server
    // name alone, part 3 the full path or again the server name.
    void splitConnString_data()
    {
        QTest::addColumn<QString>("connString");
        QTest::addColumn<QString>("dbFolder");
        QTest::addColumn<QString>("part1");
        QTest::addColumn<QString>("part2");
        QTest::addColumn<QString>("part3");
        QTest::addColumn<QString>("table"); // the current table afterwards ("Memo" before)

        QTest::newRow("the program's own string, bare name") << kSqlite + "a.mdb"
                                                              << "/db" << kSqlite + "/db/a.mdb"
                                                              << "a.mdb"
                                                              << "/db/a.mdb"
                                                              << "Memo";
        QTest::newRow("bare name against the database folder") << kJet + "a.mdb"
                                                               << "/db" << kJet + "/db/a.mdb"
                                                               << "a.mdb"
                                                               << "/db/a.mdb"
                                                               << "Memo";
        // The path already has a folder, so dbFolder is not put in front of it.
        QTest::newRow("full path stays") << kAce + "/x/b.accdb"
                                         << "/db" << kAce + "/x/b.accdb"
                                         << "b.accdb"
                                         << "/x/b.accdb"
                                         << "Memo";
        // The name must not be cut at the shorter ".xls", which would give "/d/book.xls" in part
        // 3.
        QTest::newRow("xlsx keeps its final x")
            << "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/book.xlsx;Extended "
               "Properties=\"Excel 12.0\""
            << "/db"
            << "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/book.xlsx;Extended "
               "Properties=\"Excel 12.0\""
            << "book.xlsx"
            << "/d/book.xlsx"
            << "Memo";
        QTest::newRow("xlsb at the end") << kAce + "/d/b.xlsb"
                                         << "/db" << kAce + "/d/b.xlsb"
                                         << "b.xlsb"
                                         << "/d/b.xlsb"
                                         << "Memo";
        QTest::newRow("csv") << kJet + "/d/t.csv"
                             << "" << kJet + "/d/t.csv"
                             << "t.csv"
                             << "/d/t.csv"
                             << "Memo";
        // A data source without a known file extension counts as a server: parts 2 and 3 are both
        // its name, dbFolder is not joined to it, and the current table changes from Memo to
        // snippets.
        QTest::newRow("server") << "Provider=SQLOLEDB;Data Source=myserver;Initial Catalog=notes"
                                << "/db"
                                << "Provider=SQLOLEDB;Data Source=myserver;Initial Catalog=notes"
                                << "myserver"
                                << "myserver"
                                << "snippets";
        QTest::newRow("extension in a later attribute is no file")
            << "Provider=SQLOLEDB;Data Source=srv;Extended Properties=x.xls"
            << "/db"
            << "Provider=SQLOLEDB;Data Source=srv;Extended Properties=x.xls"
            << "srv"
            << "srv"
            << "snippets";
        // Key and extension are matched without regard to case, but the text comes back in the
        // case it had.
        QTest::newRow("key and extension in other case") << "provider=x;DATA SOURCE=/A/B.MDB"
                                                         << "/db"
                                                         << "provider=x;DATA SOURCE=/A/B.MDB"
                                                         << "B.MDB"
                                                         << "/A/B.MDB"
                                                         << "Memo";
        // The root folder already ends in a slash, so joining must not give "//a.mdb".
        QTest::newRow("bare name in the root folder") << kJet + "a.mdb"
                                                      << "/" << kJet + "/a.mdb"
                                                      << "a.mdb"
                                                      << "/a.mdb"
                                                      << "Memo";
        QTest::newRow("bare name before the folder is known") << kJet + "a.mdb"
                                                              << "" << kJet + "/a.mdb"
                                                              << "a.mdb"
                                                              << "/a.mdb"
                                                              << "Memo";
        // "a.mdb" also occurs inside "xa.mdb". Replacing each occurrence would turn the later
        // attribute into "x/db/a.mdb", so just the data source value may change.
        QTest::newRow("only the data source is replaced")
            << kJet + "a.mdb;Jet OLEDB:System database=xa.mdb"
            << "/db" << kJet + "/db/a.mdb;Jet OLEDB:System database=xa.mdb"
            << "a.mdb"
            << "/db/a.mdb"
            << "Memo";
        // The blank before the semicolon stays in part 1 but is trimmed from parts 2 and 3.
        QTest::newRow("blanks before the next attribute") << kJet + "/x/a.mdb ;Mode=16"
                                                          << "/db" << kJet + "/x/a.mdb ;Mode=16"
                                                          << "a.mdb"
                                                          << "/x/a.mdb"
                                                          << "Memo";
        // Without any key, the whole string is taken as the path.
        QTest::newRow("bare path without attributes") << "/x/y.mdb"
                                                      << "/db"
                                                      << "/x/y.mdb"
                                                      << "y.mdb"
                                                      << "/x/y.mdb"
                                                      << "Memo";
        // Still treated as a server, so the table changes although there is no name to return. The
        // empty string in the next row leaves the table alone.
        QTest::newRow("no data source") << "Provider=SQLOLEDB;Server=host"
                                        << "/db"
                                        << "Provider=SQLOLEDB;Server=host"
                                        << ""
                                        << ""
                                        << "snippets";
        QTest::newRow("empty") << ""
                               << "/db"
                               << ""
                               << ""
                               << ""
                               << "Memo";
    }
    // One state serves all five calls, as the calls of a running program would share it. Part
    // numbers outside 1 to 3 give an empty string, and the table is compared after the last call,
    // so no call may undo or repeat the change wrongly.
    void splitConnString()
    {
        QFETCH(QString, connString);
        QFETCH(QString, dbFolder);
        QFETCH(QString, part1);
        QFETCH(QString, part2);
        QFETCH(QString, part3);
        QFETCH(QString, table);
        ConnectionState state;
        state.dbFolder = dbFolder;
        state.table = "Memo";
        QCOMPARE(zettors::splitConnString(connString, 1, state), part1);
        QCOMPARE(zettors::splitConnString(connString, 2, state), part2);
        QCOMPARE(zettors::splitConnString(connString, 3, state), part3);
        QCOMPARE(zettors::splitConnString(connString, 0, state), QString());
        QCOMPARE(zettors::splitConnString(connString, 4, state), QString());
        QCOMPARE(state.table, table);
    }

    void splitThenBuildAgain()
    {
        // Part 3 of a full-path string gives the same string back through the template.
        ConnectionState state;
        // The path ends in .accdb, so the string is rebuilt around it and the template's default
        // name is not used.
        state.templateId = "104";
        const QString conn = kSqlite + "/x/b.accdb";
        QCOMPARE(zettors::getConnString(zettors::splitConnString(conn, 3, state), state), conn);
    }

    // Folder and name are joined by exactly one slash, whether neither, one or both of them bring
    // their own.
    void joinPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        QTest::newRow("plain") << "/db"
                               << "a.mdb"
                               << "/db/a.mdb";
        QTest::newRow("trailing slash") << "/db/"
                                        << "a.mdb"
                                        << "/db/a.mdb";
        QTest::newRow("root") << "/"
                              << "a.mdb"
                              << "/a.mdb";
        // An empty folder gives a path in the root folder, not a relative one; the split row with
        // an unknown folder expects the same.
        QTest::newRow("empty folder") << ""
                                      << "a.mdb"
                                      << "/a.mdb";
        QTest::newRow("name with slash") << "/db"
                                         << "/Zettors.mdb"
                                         << "/db/Zettors.mdb";
        QTest::newRow("root and name with slash") << "/"
                                                  << "/Zettors.mdb"
                                                  << "/Zettors.mdb";
    }
    void joinPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        QCOMPARE(zettors::joinPath(folder, name), joined);
    }

    void listDbFiles()
    {
        test::TestEnvironment env;
        const QString folder = env.path("dbs");
        QVERIFY(QDir().mkpath(folder));
        // A folder without matching files gives an empty string.
        QCOMPARE(zettors::listDbFiles(folder), QString());
        // Four names must be left out: c.txt, the hidden file, g.mdbx, whose extension merely
        // begins like a known one, and nodot_db, which has no dot.
        for (const char *name : {"d.MDB", "a.mdb", "c.txt", "B.accdb", ".hidden.mdb", "e.db",
                                 "g.mdbx", "nodot_db", "f.sqlitedb"}) {
            QFile file(folder + "/" + QString::fromLatin1(name));
            // The files stay empty, so the listing has to go by name and not by content.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // A folder must not be listed, even when its name ends like a database file.
        QVERIFY(QDir(folder).mkdir("folder.mdb"));
        // Sorting ignores case: by character code B.accdb would come before a.mdb. CR LF stands
        // between the names but not after the last.
        const QString expected = "a.mdb\r\nB.accdb\r\nd.MDB\r\ne.db\r\nf.sqlitedb";
        QCOMPARE(zettors::listDbFiles(folder), expected);
        QCOMPARE(zettors::listDbFiles(env.path("missing")), QString());

        // An empty folder argument means the current database folder.
        const QString saved = app().conn.dbFolder;
        // The folder is set in the global state because listDbFiles takes no state argument.
        app().conn.dbFolder = folder;
        QCOMPARE(zettors::listDbFiles(QString()), expected);
        app().conn.dbFolder = saved;
    }
};

QTEST_GUILESS_MAIN(TestConnString)
#include "tst_connstring.moc"
