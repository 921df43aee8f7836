/*
 * Checks the database layer against real files on disk: opening, reading and writing,
 * transactions, locks, error numbers, name quoting and date conversion. Most tests take a path
 * from the test environment, wrap it in a connection string with connFor, open a Connection on it
 * and read results back through a Statement. Failures are read from the connection's error(), also
 * when a Statement caused them. Many tests close one connection by leaving a block and then open
 * another, so that what is checked comes from the file and not from the first connection's state.
 * Qt runs init() and cleanup() around each test and each data row, so the rows share no
 * environment.
 */
#include "store/engine.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

using namespace zettors;

namespace
{

// The path goes in unquoted, so it must not hold a semicolon: the "Mode=Share" row of
// dataSource_data shows that a semicolon ends the value.
QString connFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison proves
// something only when the expected bytes are not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first page of an Access file as its header looks.
QByteArray accessHeader(const char *kind)
{
    QByteArray bytes(4096, '\0');
    bytes[0] = 0;
    bytes[1] = 1;
    // Both names passed in are exactly 15 characters, so the replacement keeps the array at 4096
    // bytes. A name of another length would shift what follows it.
    bytes.replace(4, 15, kind);
    // Fills the rest with a pattern that repeats every 256 bytes, so a changed or moved part shows
    // up in a byte comparison. Only the low byte is kept: i = 64 gives 448, stored as 192.
    for (int i = 64; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    return bytes;
}

} // namespace

// Each private slot is a test. Where a slot has a partner ending in _data, Qt calls the partner
// first and then runs the test once for each row it added.
class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        // The timeout is static and outlives a test. Without this reset, the 300 ms set by
        // lockedDatabaseReportsBusyAfterTimeout would stay in force for the tests after it.
        Connection::setBusyTimeout(5000);
    }
    // Runs after the test function has returned, also after a failed check, so connections that
    // are local to the test are closed before the environment goes.
    void cleanup() { m_env.reset(); }

    void dataSource_data()
    {
        QTest::addColumn<QString>("connString");
        QTest::addColumn<QString>("source");
        QTest::newRow("template 103")
            << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/db/Zettors.mdb"
            << "/db/Zettors.mdb";
        QTest::newRow("blank after semicolon")
            << "Provider=Microsoft.ACE.OLEDB.12.0; Data Source=/x/b.accdb"
            << "/x/b.accdb";
        // Covers three rules at once: the key is matched without regard to case, a blank inside
        // the path is kept, and the value ends at the next semicolon.
        QTest::newRow("key in other case") << "data source=/a b/c.mdb;Mode=Share"
                                           << "/a b/c.mdb";
        QTest::newRow("quoted") << "Data Source=\"/q/n.mdb\""
                                << "/q/n.mdb";
        // A string without a data source gives an empty text.
        QTest::newRow("none") << "Provider=SQLOLEDB;Server=host"
                              << "";
    }
    void dataSource()
    {
        QFETCH(QString, connString);
        QFETCH(QString, source);
        QCOMPARE(dataSourceOf(connString), source);
    }

    void createOnlyWithCreateMode()
    {
        const QString path = m_env->path("new.mdb");
        {
            Connection db(connFor(path));
            QVERIFY(!db.isOpen());
            QCOMPARE(db.error().number, kErrCannotOpen);
            QVERIFY(db.error().description.contains(path));
        }
        // The refused open must not leave an empty file behind, or the next plain open would find
        // one and succeed.
        QVERIFY(!QFileInfo::exists(path));
        {
            Connection db(connFor(path), Connection::Mode::Create);
            QVERIFY2(db.isOpen(), qPrintable(db.error().description));
            QVERIFY(db.exec("CREATE TABLE t (a)"));
        }
        QVERIFY(QFileInfo::exists(path));
        // The default mode is enough now that the file exists, and the table proves that the first
        // connection's work reached the disk.
        Connection db(connFor(path));
        QVERIFY(db.isOpen());
        QCOMPARE(db.tables(), QStringList{"t"});
    }

    void pragmasOfEveryConnection()
    {
        const QString path = m_env->path("p.mdb");
        {
            Connection db(connFor(path), Connection::Mode::Create);
            // A file left in WAL mode by another program is put back.
            QVERIFY(db.exec("PRAGMA journal_mode=WAL"));
            QVERIFY(db.exec("CREATE TABLE t (a)"));
        }
        // WAL mode is recorded in the file itself, so it outlasts the connection that set it. That
        // connection must be closed first, because SQLite cannot leave WAL mode while another
        // connection has the file open.
        Connection db(connFor(path));
        Statement mode(db, "PRAGMA journal_mode");
        QVERIFY(mode.next());
        QCOMPARE(mode.text(0), QString("delete"));
        // Unlike WAL mode, the synchronous level is not stored in the file, so it has to hold anew
        // for each connection.
        Statement sync(db, "PRAGMA synchronous");
        QVERIFY(sync.next());
        QCOMPARE(sync.integer(0), 2); // FULL
        QVERIFY(!QFileInfo::exists(path + "-wal"));
    }

    void foreignFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        QTest::newRow("Jet") << accessHeader("Standard Jet DB") << "Jet";
        QTest::newRow("ACE") << accessHeader("Standard ACE DB") << "ACE";
        QTest::newRow("text") << QByteArray("just some text in a file named like a database\n")
                              << "not a SQLite database";
        // The length is given because the text holds zero bytes and would otherwise end at the
        // first one. The 19 bytes are 15 letters, a zero, 0x10, a zero and the literal's own
        // closing zero: a correct SQLite signature, but far less than the 100 bytes of a full
        // header.
        QTest::newRow("truncated header")
            << QByteArray("SQLite format 3\0\x10\0", 19) << "truncated";
    }
    void foreignFilesAreRefusedUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        const QString path = m_env->path("foreign.mdb");
        test::writeTestFile(path, bytes);
        // Create mode is tried too, since it may make a missing file but must not replace an
        // existing one.
        for (auto mode : {Connection::Mode::ReadWrite, Connection::Mode::Create}) {
            Connection db(connFor(path), mode);
            QVERIFY(!db.isOpen());
            QCOMPARE(db.error().number, kErrCannotOpen);
            QVERIFY2(db.error().description.contains(named), qPrintable(db.error().description));
            // A connection that failed to open stays usable as an object: exec() returns false and
            // the error number is still the one for opening.
            QVERIFY(!db.exec("CREATE TABLE t (a)"));
            QCOMPARE(db.error().number, kErrCannotOpen);
        }
        QCOMPARE(readAll(path), bytes);
        // The pattern also matches names such as foreign.mdb-journal, so this shows that no
        // companion file was left beside the original.
        QCOMPARE(QDir(m_env->root()).entryList({"foreign.mdb*"}), QStringList{"foreign.mdb"});
    }

    void onlyPlainFilesAreDatabases()
    {
        QVERIFY(QDir(m_env->root()).mkdir("dir.mdb"));
        // Create mode rules out a missing file as the reason for the refusal.
        Connection folder(connFor(m_env->path("dir.mdb")), Connection::Mode::Create);
        QVERIFY(!folder.isOpen());
        QCOMPARE(folder.error().number, kErrCannotOpen);
        const QString fifo = m_env->path("pipe.mdb");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Connection pipe(connFor(fifo)); // must not wait for a writer
        QVERIFY(!pipe.isOpen());
        QCOMPARE(pipe.error().number, kErrCannotOpen);
    }

    void relativePathAndUriLookalike()
    {
        // A relative data source is the working directory's file, and a name
        // that looks like a URI is just a name.
        const QString saved = QDir::currentPath();
        // The working directory belongs to the whole process, so it is put back before the last
        // check, which uses the environment's path instead of a relative one.
        QVERIFY(QDir::setCurrent(m_env->root()));
        {
            Connection db(connFor("file:notes.mdb?mode=memory"), Connection::Mode::Create);
            QVERIFY2(db.isOpen(), qPrintable(db.error().description));
            QVERIFY(db.exec("CREATE TABLE t (a)"));
        }
        QVERIFY(QDir::setCurrent(saved));
        // If SQLite read the name as a URI, mode=memory would keep the table in memory and no such
        // file would appear. Finding it under the full name, question mark included, shows the
        // name was taken literally.
        QVERIFY(QFileInfo::exists(m_env->path("file:notes.mdb?mode=memory")));
    }

    void truncatedDatabaseFails()
    {
        const QString path = m_env->path("cut.mdb");
        {
            Connection db(connFor(path), Connection::Mode::Create);
            QVERIFY(db.exec("CREATE TABLE t (a TEXT)"));
            // One transaction around the loop spares a disk sync for each of the 2000 inserts.
            QVERIFY(db.begin());
            // 2000 rows of 200 characters make about 400 KB of text, so halving the file cuts off
            // many table pages but leaves the header and the first page whole.
            for (int i = 0; i < 2000; ++i)
                QVERIFY(db.exec("INSERT INTO t VALUES (?)", {QString(200, QChar('a' + i % 26))}));
            QVERIFY(db.commit());
        }
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
        Connection db(connFor(path));
        // The damage may be noticed on opening or only on reading. Either is accepted, as long as
        // the error number at the end is the same.
        bool failed = !db.isOpen();
        if (!failed) {
            // max(length(a)) needs the column of every row, so the scan cannot finish without the
            // pages that were cut off.
            Statement count(db, "SELECT count(*), max(length(a)) FROM t");
            // next() also returns false at the normal end of the rows; hasError() tells the two
            // apart.
            failed = !count.next() && count.hasError();
        }
        QVERIFY(failed);
        QCOMPARE(db.error().number, kErrCannotOpen);
    }

    void bindsParametersAndReadsValues()
    {
        Connection db(connFor(m_env->path("v.mdb")), Connection::Mode::Create);
        // Apart from ID the columns have no declared type, so SQLite applies no conversion and
        // each value comes back in the kind it was stored as.
        QVERIFY(db.exec("CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, s, n, r, b, d)"));
        const QString hostile = "it's \"quoted\"; DROP TABLE t; --";
        // The values are chosen to break a careless binding: text that would end the statement if
        // pasted into it, an integer too large for 32 bits (1099511627776), and a blob that starts
        // with a zero byte.
        QVERIFY(db.exec("INSERT INTO t (s, n, r, b, d) VALUES (?, ?, ?, ?, ?)",
                        {hostile, qint64(1) << 40, 2.5, QByteArray("\0\1", 2),
                         QDateTime(QDate(2012, 4, 7), QTime(8, 3, 5))}));
        QCOMPARE(db.lastInsertId(), 1);
        // A null QString is stored as empty text, while an invalid QVariant is stored as null. The
        // columns not named here become null as well.
        QVERIFY(db.exec("INSERT INTO t (s, n) VALUES (?, ?)", {QString(), QVariant()}));
        QCOMPARE(db.lastInsertId(), 2);
        QCOMPARE(db.changes(), 1);

        Statement rows(db, "SELECT s, n, r, b, d FROM t WHERE ID >= ? ORDER BY ID", {1});
        QVERIFY(rows.isValid());
        QCOMPARE(rows.columnCount(), 5);
        QCOMPARE(rows.columnName(3), QString("b"));
        QVERIFY(rows.next());
        QCOMPARE(rows.text(0), hostile);
        QCOMPARE(rows.value(1), QVariant(qint64(1) << 40));
        QCOMPARE(rows.value(2), QVariant(2.5));
        QCOMPARE(rows.value(3), QVariant(QByteArray("\0\1", 2)));
        // A bound QDateTime is kept as text in the stored form, padded to two digits: 8:3:5
        // becomes 08:03:05.
        QCOMPARE(rows.text(4), QString("2012-04-07 08:03:05"));
        QVERIFY(rows.next());
        QVERIFY(!rows.isNull(0)); // an empty text is a value, not null
        QCOMPARE(rows.value(0), QVariant(QString("")));
        QVERIFY(rows.isNull(1));
        QVERIFY(!rows.value(1).isValid());
        QCOMPARE(rows.text(1), QString());
        QVERIFY(!rows.next());
        QVERIFY(!rows.hasError());
        // AUTOINCREMENT makes SQLite add its own table sqlite_sequence, which tables() must leave
        // out.
        QCOMPARE(db.tables(), QStringList{"t"});
    }

    void repeatedStatementsStayCorrect()
    {
        // exec() keeps repeated statements prepared; every call still gets its
        // own values, and a schema change or a failure in between does no harm.
        Connection db(connFor(m_env->path("r.mdb")), Connection::Mode::Create);
        QVERIFY(db.exec("CREATE TABLE t (ID INTEGER PRIMARY KEY, a TEXT, b TEXT UNIQUE)"));
        const QString insert = "INSERT INTO t (a, b) VALUES (?, ?)";
        // IDs start at 1 and the texts at 0, so row i gets ID i + 1: ID 150 holds "149" and
        // "b149".
        for (int i = 0; i < 200; ++i)
            QVERIFY(db.exec(insert, {QString::number(i), QString("b%1").arg(i)}));
        // "b7" is already in the UNIQUE column. The failed insert must not spoil the kept
        // statement for the calls that follow, and it uses up no ID.
        QVERIFY(!db.exec(insert, {"dup", "b7"}));
        QCOMPARE(db.error().number, 19);
        // Changes the table under the kept insert, which SQLite then has to compile again before
        // it can run.
        QVERIFY(db.exec("ALTER TABLE t ADD COLUMN c TEXT"));
        QVERIFY(db.exec(insert, {"after", QVariant()})); // fewer values: the rest are null
        // One value for two placeholders: b becomes null. The row before also has a null b, which
        // is allowed because SQLite does not treat nulls in a UNIQUE column as duplicates.
        QVERIFY(db.exec(insert, {"last"}));
        // 200 rows from the loop plus the two just added.
        QCOMPARE(db.lastInsertId(), 202);
        {
            // The block ends this statement before the DROP below, since SQLite refuses to drop a
            // table while a SELECT is still active on the connection.
            Statement check(db, "SELECT group_concat(a || '=' || ifnull(b, 'null'), ',') FROM t "
                                "WHERE ID IN (1, 150, 201, 202)");
            QVERIFY(check.next());
            QCOMPARE(check.text(0), QString("0=b0,149=b149,after=null,last=null"));
        }
        QVERIFY(db.exec("DROP TABLE t")); // kept statements do not hold the table
        Statement rows(db, "SELECT count(*) FROM sqlite_schema WHERE name = 't'");
        QVERIFY(rows.next());
        QCOMPARE(rows.integer(0), 0);
    }

    void errorNumbers_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such table")
            << "SELECT * FROM \"gone\"" << kErrNoSuchTable << "no such table: gone";
        QTest::newRow("table exists")
            << "CREATE TABLE \"t\" (a)" << kErrTableExists << "table \"t\" already exists";
        QTest::newRow("rename onto existing")
            << "ALTER TABLE \"u\" RENAME TO \"t\"" << kErrTableExists << "there is already another";
        // A duplicate column shares the number of an existing table, so callers can tell the two
        // apart only by the description.
        QTest::newRow("duplicate column") << "ALTER TABLE \"t\" ADD COLUMN \"a\" TEXT"
                                          << kErrTableExists << "duplicate column name: a";
        QTest::newRow("syntax") << "SELEC 1" << kErrEngine << "syntax error";
        // Constraint failures carry SQLite's own result code 19, whereas a syntax error is
        // reported as kErrEngine.
        QTest::newRow("constraint")
            << "INSERT INTO \"t\" (a) VALUES (NULL)" << qint64(19) << "NOT NULL constraint failed";
    }
    void errorNumbers()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, number);
        QFETCH(QString, message);
        Connection db(connFor(m_env->path("e.mdb")), Connection::Mode::Create);
        // A single exec() call runs both statements. Each data row needs a file without these
        // tables, which it gets from the environment made in init().
        QVERIFY(db.exec("CREATE TABLE t (a NOT NULL); CREATE TABLE u (b)"));
        QVERIFY(!db.exec(sql));
        QCOMPARE(db.error().number, number);
        QVERIFY2(db.error().description.contains(message), qPrintable(db.error().description));
        // The same through a statement, and a later success clears the error.
        Statement failing(db, sql);
        QVERIFY(!failing.next());
        QVERIFY(failing.hasError());
        QCOMPARE(db.error().number, number);
        QVERIFY(db.exec("SELECT 1"));
        QVERIFY(!db.error().isError());
    }

    void transactions()
    {
        const QString path = m_env->path("tx.mdb");
        Connection db(connFor(path), Connection::Mode::Create);
        QVERIFY(db.exec("CREATE TABLE t (a)"));
        QVERIFY(db.begin());
        QVERIFY(db.inTransaction());
        QVERIFY(db.exec("INSERT INTO t VALUES (1)"));
        db.rollback();
        QVERIFY(!db.inTransaction());
        QVERIFY(db.begin());
        QVERIFY(db.exec("INSERT INTO t VALUES (2)"));
        // The failed statement does not end the transaction, so the insert of 2 is still pending
        // and needs the rollback.
        QVERIFY(!db.exec("INSERT INTO nowhere VALUES (3)"));
        db.rollback(); // keeps the error that caused it
        QCOMPARE(db.error().number, kErrNoSuchTable);
        QVERIFY(db.begin());
        QVERIFY(db.exec("INSERT INTO t VALUES (4)"));
        QVERIFY(db.commit());
        {
            // An open transaction is rolled back when its connection goes.
            Connection other(connFor(path));
            // Relies on the commit above: while db held a pending write, the insert below would be
            // locked out.
            QVERIFY(other.begin());
            QVERIFY(other.exec("INSERT INTO t VALUES (5)"));
        }
        Statement rows(db, "SELECT group_concat(a) FROM t");
        QVERIFY(rows.next());
        // 1 and 2 were rolled back, 4 was committed and 5 went with its connection, which leaves
        // only 4.
        QCOMPARE(rows.text(0), QString("4"));
    }

    void lockedDatabaseReportsBusyAfterTimeout()
    {
        const QString path = m_env->path("lock.mdb");
        Connection holder(connFor(path), Connection::Mode::Create);
        QVERIFY(holder.exec("CREATE TABLE t (a)"));
        QVERIFY(holder.begin());
        // The insert takes SQLite's write lock and the missing commit keeps it. Until the commit,
        // others can still read but not write.
        QVERIFY(holder.exec("INSERT INTO t VALUES (1)"));

        // Set before writer is opened, and short so that the test does not wait the usual 5
        // seconds.
        Connection::setBusyTimeout(300);
        Connection writer(connFor(path));
        QVERIFY(writer.isOpen()); // readers are not held up by a pending write
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!writer.exec("INSERT INTO t VALUES (2)"));
        QCOMPARE(writer.error().number, kErrBusy);
        QVERIFY(writer.error().description.contains("locked"));
        QVERIFY(timer.elapsed() >= 250); // it waited for the lock before giving up

        // An exclusive lock keeps even readers out.
        QVERIFY(holder.commit());
        // The commit has to come first because SQLite does not allow a transaction inside another.
        QVERIFY(holder.exec("BEGIN EXCLUSIVE"));
        Connection reader(connFor(path));
        // As with a damaged file, the lock may be met on opening or on the first read, and both
        // count.
        bool busy = !reader.isOpen();
        if (!busy) {
            Statement rows(reader, "SELECT count(*) FROM t");
            busy = !rows.next();
        }
        QVERIFY(busy);
        QCOMPARE(reader.error().number, kErrBusy);
        holder.rollback();
    }

    void readOnlyFile()
    {
        if (::geteuid() == 0) {
            // Permissions do not stop root: the same check runs as nobody.
            QString output;
            QVERIFY2(test::passesAsUnprivilegedUser("readOnlyFile", output), qPrintable(output));
            return;
        }
        const QString path = m_env->path("ro.mdb");
        {
            Connection db(connFor(path), Connection::Mode::Create);
            QVERIFY(db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1)"));
        }
        // Done only after the block has closed the connection, so the file is complete and no
        // journal is left that would need write access.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // Some rights override file permissions, and then the insert below would succeed for a
        // reason that has nothing to do with the code under test.
        QVERIFY2(!QFileInfo(path).isWritable(), "running with rights that ignore file permissions");
        const QByteArray before = readAll(path);
        // The default mode asks for writing, yet a file that can only be read still opens. The
        // refusal comes at the first write, as kErrReadOnly.
        Connection db(connFor(path));
        QVERIFY2(db.isOpen(), qPrintable(db.error().description));
        Statement rows(db, "SELECT a FROM t");
        QVERIFY(rows.next());
        QCOMPARE(rows.integer(0), 1);
        QVERIFY(!db.exec("INSERT INTO t VALUES (2)"));
        QCOMPARE(db.error().number, kErrReadOnly);
        QCOMPARE(readAll(path), before);
    }

    void quotedIdentifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Memo";
        QTest::newRow("quote") << "say \"hi\"";
        QTest::newRow("brackets") << "a]b[c";
        QTest::newRow("apostrophe; drop") << "x'); DROP TABLE keep; --";
        // Blanks at both ends are part of the name and must not be trimmed.
        QTest::newRow("spaces") << "  my notes ";
        QTest::newRow("chinese") << QString::fromUtf8("笔记 二");
    }
    void quotedIdentifiers()
    {
        QFETCH(QString, name);
        Connection db(connFor(m_env->path("q.mdb")), Connection::Mode::Create);
        QVERIFY(db.exec("CREATE TABLE keep (a)"));
        // The quoted form goes into the SQL text, since names cannot be bound as parameters; the
        // raw name is bound as a value in the insert and compared at the end.
        const QString q = quoteIdentifier(name);
        QVERIFY2(db.exec("CREATE TABLE " + q + " (" + quoteIdentifier("col \"1\"") + ")"),
                 qPrintable(db.error().description));
        QVERIFY(db.exec("INSERT INTO " + q + " VALUES (?)", {name}));
        Statement rows(db, "SELECT * FROM " + q);
        QVERIFY(rows.next());
        QCOMPARE(rows.columnName(0), QString("col \"1\""));
        QCOMPARE(rows.text(0), name);
        // "keep" still being there shows that the DROP inside one of the names was never run. The
        // order is that of creation, not of the alphabet: the name with leading blanks would
        // otherwise sort first.
        QCOMPARE(db.tables(), (QStringList{"keep", name}));
    }

    void storedDates_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("program form") << "2012-4-7 8:3:5"
                                      << "2012-04-07 08:03:05";
        QTest::newRow("stored form") << "2012-04-17 08:30:15"
                                     << "2012-04-17 08:30:15";
        QTest::newRow("ISO T") << "2012-04-17T08:30:15"
                               << "2012-04-17 08:30:15";
        // The fraction is dropped, and so is the T between date and time.
        QTest::newRow("fraction") << "2012-04-17T08:30:15.250"
                                  << "2012-04-17 08:30:15";
        QTest::newRow("slashes") << "2012/4/17 23:59:59"
                                 << "2012/04/17 23:59:59";
        // Missing seconds count as 00, and a missing time as midnight, but a time that breaks off
        // after a colon is refused, as the "cut" row shows.
        QTest::newRow("no seconds") << "2012-4-17 8:30"
                                    << "2012-04-17 08:30:00";
        QTest::newRow("date only") << "2012-04-17"
                                   << "2012-04-17 00:00:00";
        QTest::newRow("blanks") << "  2012-4-17 8:30:15 "
                                << "2012-04-17 08:30:15";
        QTest::newRow("leap day") << "2024-2-29 0:0:0"
                                  << "2024-02-29 00:00:00";
        // An impossible date gives an empty text. It is not moved on to the next real day, here 1
        // March.
        QTest::newRow("no leap day") << "2023-2-29 0:0:0"
                                     << "";
        QTest::newRow("month 13") << "2012-13-01 00:00:00"
                                  << "";
        QTest::newRow("day 32") << "2012-01-32 00:00:00"
                                << "";
        QTest::newRow("hour 24") << "2012-01-01 24:00:00"
                                 << "";
        QTest::newRow("minute 60") << "2012-01-01 10:60:00"
                                   << "";
        QTest::newRow("second 60") << "2012-01-01 10:00:60"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("words") << "yesterday"
                               << "";
        QTest::newRow("cut") << "2012-04-17 08:30:"
                             << "";
        QTest::newRow("letters") << "20ab-cd-ef gh:ij:kl"
                                 << "";
    }
    void storedDates()
    {
        QFETCH(QString, input);
        QFETCH(QString, stored);
        // The "slashes" row writes its expected value with slashes; turning them into dashes here
        // makes the test demand that toStoredDate does the same, so 2012/4/17 must come out as
        // 2012-04-17.
        stored.replace('/', '-');
        QCOMPARE(toStoredDate(input), stored);
    }

    void dateTimeToStored()
    {
        // 999 milliseconds are cut off, not rounded up to second 10.
        QCOMPARE(toStoredDate(QDateTime(QDate(2009, 12, 31), QTime(23, 5, 9, 999))),
                 QString("2009-12-31 23:05:09"));
        QCOMPARE(toStoredDate(QDateTime()), QString());
        const QDateTime utc(QDate(2020, 6, 1), QTime(12, 0), QTimeZone::utc());
        // Stored dates are local time without a zone, so a UTC moment is converted first: at
        // UTC+8, 12:00 is stored as 20:00.
        QCOMPARE(toStoredDate(utc), toStoredDate(utc.toLocalTime()));
    }

    void generalDateRoundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *name : {"C", "en_US", "de_DE", "zh_CN", "en_GB", "ko_KR", "ja_JP"})
            QTest::newRow(name) << name;
    }
    void generalDateRoundTrip()
    {
        QFETCH(QString, locale);
        const QLocale l(locale);
        const QString format = generalDateFormat(l);
        // A four-digit year and seconds are needed for the round trip; without them the shown text
        // could not lead back to the same stored value.
        QVERIFY2(format.contains("yyyy"), qPrintable(format));
        QVERIFY2(format.contains("ss"), qPrintable(format));
        for (const char *stored :
             {"2012-04-17 08:30:15", "1999-12-31 23:59:59", "2030-01-02 00:00:00"}) {
            const QString shown = toGeneralDate(stored, l);
            // Makes sure the locale's format was really applied. Only in the C locale may the
            // shown and the stored form be the same.
            QVERIFY(shown != stored || locale == "C");
            QCOMPARE(toStoredDate(shown, l), QString(stored));
        }
        // Text that is not a stored date is passed through unchanged, so it is still shown.
        QCOMPARE(toGeneralDate("not a date", l), QString("not a date"));
        // The locale's own short form with a two-digit year is not taken as 19xx.
        const QDateTime moment(QDate(2012, 4, 17), QTime(8, 30, 15));
        const QString twoDigit = l.toString(moment, l.dateTimeFormat(QLocale::ShortFormat));
        const QString stored = toStoredDate(twoDigit, l);
        // Refusing the short form is fine, and so is reading it as 2012. Only the date is compared
        // because a short format may leave out the seconds.
        QVERIFY2(stored.isEmpty() || stored.startsWith("2012-04-17"), qPrintable(stored));
    }

    void systemGeneralDate()
    {
        // The machine's locale is not known here, so the shown text itself cannot be checked, only
        // that it converts back.
        const QString shown = toGeneralDate("2012-04-17 08:30:15");
        QCOMPARE(toStoredDate(shown), QString("2012-04-17 08:30:15"));
        QCOMPARE(generalDateFormat(), generalDateFormat(QLocale::system()));
    }

    void isDate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("result");
        QTest::newRow("valid") << "ISDATE('2012-04-17 08:30:15')" << 1;
        // substr counts from 1, so the title 120417083015 gives 12, 04, 17, 08, 30 and 15, joined
        // to 2012-04-17 08:30:15.
        QTest::newRow("built from a title")
            << "ISDATE('20' || substr(t, 1, 2) || '-' || substr(t, 3, 2) || '-' || substr(t, 5, 2) "
               "|| ' ' || substr(t, 7, 2) || ':' || substr(t, 9, 2) || ':' || substr(t, 11, 2))"
            << 1;
        QTest::newRow("all nines") << "ISDATE('2099-99-99 99:99:99')" << 0;
        QTest::newRow("month 13") << "ISDATE('2012-13-17 08:30:15')" << 0;
        QTest::newRow("day 31 in april") << "ISDATE('2012-04-31 08:30:15')" << 0;
        QTest::newRow("hour 25") << "ISDATE('2012-04-17 25:30:15')" << 0;
        QTest::newRow("letters") << "ISDATE('20ab-cd-ef gh:ij:kl')" << 0;
        QTest::newRow("empty") << "ISDATE('')" << 0;
        QTest::newRow("null") << "ISDATE(NULL)" << 0;
        QTest::newRow("number") << "ISDATE(12)" << 0;
        // SQLite matches function names without regard to case, and ISDATE accepts single digits
        // just as toStoredDate does.
        QTest::newRow("lower case name") << "isdate('2012-4-7 8:3:5')" << 1;
    }
    void isDate()
    {
        QFETCH(QString, sql);
        QFETCH(int, result);
        // ISDATE is not built into SQLite, so a newly opened connection must already provide it.
        Connection db(connFor(m_env->path("d.mdb")), Connection::Mode::Create);
        // The inner SELECT supplies exactly one row with the title as t, so no table is needed and
        // rows that ignore t still get one result.
        Statement row(db, "SELECT " + sql + " FROM (SELECT '120417083015 Report' AS t)");
        QVERIFY2(row.next(), qPrintable(db.error().description));
        QCOMPARE(row.integer(0), result);
    }

private:
    // Set only between init() and cleanup(). Replacing it for each data row is what lets tests use
    // fixed file names such as e.mdb again and again.
    std::unique_ptr<test::TestEnvironment> m_env;
};

// Runs the tests without a GUI, so no display is needed. The .moc include after it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
