// The program's own locks on a database file stay in place whatever else it
// opens meanwhile, and files it only looks at are left exactly as they were.
//
// SQLite's locks are POSIX advisory locks: closing any descriptor of the file
// in this process would release all of them. An outside sqlite3 process is
// the judge: while a transaction is open here it must be refused.

#include "maintenance_fixture.h"

#include "startup/appstate.h"
#include "store/engine.h"
#include "store/tables.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using namespace zettors;
using namespace zettors::test;

namespace
{

// An exit code of -1 means the program never started or did not finish in time. That value also
// differs from zero, so a test expecting a refusal has to look at the output as well as the code.
struct OutsideResult {
    int exitCode = -1;
    QString output;
};

// One statement run by the sqlite3 command-line program, which does not wait
// for a lock: it reports "database is locked" at once.
OutsideResult outsideSqlite(const QString &path, const QString &sql)
{
    QProcess process;
    // Errors go to the error stream, so both streams are merged; otherwise the refusal text would
    // be missing from the output read below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("sqlite3"), {path, sql});
    OutsideResult result;
    // A failed start and a run longer than ten seconds both end here, with the exit code still -1
    // and no output.
    if (!process.waitForFinished(10000))
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// Compares files by content. A rewrite with identical bytes goes unnoticed, while a change to even
// one header byte shows.
QByteArray digestOf(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

} // namespace

class TestFileLocks : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test row. The environment comes first because the path is taken from it,
    // and makeSnippetDatabase fills m_conn before plantRow uses it. A failed check here keeps the
    // test itself from running, so a machine without sqlite3 reports that at once.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_path = m_env->path(QStringLiteral("locked.mdb"));
        QVERIFY(makeSnippetDatabase(m_path, QStringLiteral("Memo"), m_conn));
        m_conn.dbFolder = m_env->root();
        QVERIFY(plantRow(m_conn, {"first", "text", "", "2020-01-01 00:00:00", "", ""}) > 0);
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty());
    }
    void cleanup() { m_env.reset(); }

    void aSecondConnectionKeepsTheFirstOnesLock_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("read-write connection") << "readwrite";
        QTest::newRow("read-only connection") << "readonly";
        QTest::newRow("table listing and snippet-table test") << "listing";
        QTest::newRow("first table") << "first";
        QTest::newRow("two connections, one after the other") << "twice";
    }
    // The writer holds an open transaction while the file is opened and closed again in the way
    // the row names. Only then does the outside process try to write, so a lock lost through one
    // of those closes shows as an accepted INSERT.
    void aSecondConnectionKeepsTheFirstOnesLock()
    {
        QFETCH(QString, second);
        Connection writer(m_conn.connString);
        QVERIFY(writer.begin());
        // The uncommitted INSERT makes this connection hold SQLite's write lock until the commit
        // further down.
        QVERIFY(writer.exec(QStringLiteral("INSERT INTO \"Memo\" (ZTHEAD, ZTDATE) VALUES "
                                           "('inside', '2020-01-02 00:00:00')")));

        // The connections are locals of their branches, so each one is closed again before the
        // lambda returns, and that close is the moment under test. A failed check in here leaves
        // only the lambda, though the test still counts as failed. For "twice" the lambda does
        // nothing.
        const std::function<void()> open = [&] {
            if (second == QLatin1String("readwrite")) {
                Connection other(m_conn.connString);
                QVERIFY2(other.isOpen(), qPrintable(other.error().description));
            } else if (second == QLatin1String("readonly")) {
                Connection other(m_conn.connString, Connection::Mode::ReadOnly);
                QVERIFY2(other.isOpen(), qPrintable(other.error().description));
                QCOMPARE(other.tables(), QStringList{QStringLiteral("Memo")});
            } else if (second == QLatin1String("listing")) {
                QCOMPARE(getTables(m_path, m_conn), QStringLiteral("Memo"));
                QVERIFY(isSnippetTable(m_conn.connString, QStringLiteral("Memo")));
            } else if (second == QLatin1String("first")) {
                QCOMPARE(getFirstTable(m_conn.connString), QStringLiteral("Memo"));
            }
        };
        open();
        if (second == QLatin1String("twice"))
            for (int k = 0; k < 2; ++k) {
                // Destroyed at the end of each pass, so the second connection opens only after the
                // first has closed.
                Connection other(m_conn.connString);
                QVERIFY(other.isOpen());
            }

        const OutsideResult refused = outsideSqlite(
            m_path, QStringLiteral("INSERT INTO \"Memo\" (ZTHEAD, ZTDATE) VALUES ('outside', "
                                   "'2020-01-03 00:00:00');"));
        // A code of -1 from a program that did not run would pass this line; the message check
        // after it proves that SQLite itself refused.
        QVERIFY2(refused.exitCode != 0, qPrintable(refused.output));
        QVERIFY2(refused.output.contains(QStringLiteral("database is locked")),
                 qPrintable(refused.output));

        // After the commit the outside reader gets through. It must find the writer's row and no
        // 'outside' row, hence "first,inside".
        QVERIFY(writer.commit());
        const OutsideResult count =
            outsideSqlite(m_path, QStringLiteral("SELECT group_concat(ZTHEAD, ',') FROM (SELECT "
                                                 "ZTHEAD FROM \"Memo\" ORDER BY ID);"));
        QCOMPARE(count.exitCode, 0);
        QCOMPARE(count.output.trimmed(), QStringLiteral("first,inside"));
    }

    void lookingAtAFileLeavesItAsItWas_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("write-ahead-log database of another program") << "wal";
        QTest::newRow("Jet database") << "jet";
        QTest::newRow("random bytes") << "random";
        QTest::newRow("zero bytes") << "empty";
    }
    // Takes a digest and a directory listing, runs each of the looking functions on the file, then
    // compares both again. The connection named look is still alive at that point, so a side file
    // such as -wal or -shm created for it would appear in the second listing.
    void lookingAtAFileLeavesItAsItWas()
    {
        QFETCH(QString, kind);
        const QString path = m_env->path(QStringLiteral("other.db"));
        if (kind == QLatin1String("wal")) {
            const OutsideResult made = outsideSqlite(
                path, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE \"Memo\" (%1); "
                                     "INSERT INTO \"Memo\" (ZTHEAD, ZTDATE) VALUES ('w', "
                                     "'2020-01-01 00:00:00');")
                          .arg(snippetTableColumns()));
            QCOMPARE(made.exitCode, 0);
        } else if (kind == QLatin1String("jet")) {
            // The length is given because the text starts with a zero byte and would otherwise
            // count as empty. 20 bytes of header and 4076 of filler make 4096.
            writeTestFile(path,
                          QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(4076, '\x5a'));
        } else if (kind == QLatin1String("random")) {
            QByteArray bytes;
            // A fixed sequence, so each run tests the same file: k = 0 gives 7, k = 1 gives 138, k
            // = 2 gives 269 % 251 = 18.
            for (int k = 0; k < 8192; ++k)
                bytes.append(char((k * 131 + 7) % 251));
            writeTestFile(path, bytes);
        } else {
            writeTestFile(path, QByteArray());
        }
        const QByteArray before = digestOf(path);
        const QStringList filesBefore =
            QDir(m_env->root()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);

        const QString tables = getTables(path, m_conn);
        const bool snippet = isSnippetTable(connStringFor(path), QStringLiteral("Memo"));
        const QString first = getFirstTable(connStringFor(path));
        Connection look(connStringFor(path), Connection::Mode::ReadOnly);

        if (kind == QLatin1String("wal")) {
            QCOMPARE(tables, QStringLiteral("Memo"));
            QVERIFY(snippet);
            QCOMPARE(first, QStringLiteral("Memo"));
            QVERIFY(look.isOpen());
        } else if (kind == QLatin1String("empty")) {
            // SQLite takes a file of zero bytes for a database without tables. So the first table
            // is "-" here, whereas a file that cannot be opened gives an empty string.
            QCOMPARE(tables, QString());
            QCOMPARE(first, QStringLiteral("-"));
        } else {
            QCOMPARE(tables, QString());
            QVERIFY(!snippet);
            QCOMPARE(first, QString());
            QVERIFY(!look.isOpen());
            QCOMPARE(look.error().number, kErrCannotOpen);
            QVERIFY2(look.error().description.contains(path), qPrintable(look.error().description));
            if (kind == QLatin1String("jet"))
                QVERIFY2(look.error().description.contains(QStringLiteral("Jet format")),
                         qPrintable(look.error().description));
        }
        // A read-write open of a foreign file is refused before it is written.
        if (kind == QLatin1String("jet") || kind == QLatin1String("random")) {
            Connection write(connStringFor(path));
            QVERIFY(!write.isOpen());
            // Both modes must report the same text, so the refusal does not depend on how the file
            // was to be opened.
            QCOMPARE(write.error().description, look.error().description);
        }
        QCOMPARE(digestOf(path), before);
        QCOMPARE(QDir(m_env->root()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 filesBefore);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    QString m_path;
    ConnectionState m_conn;
};

QTEST_GUILESS_MAIN(TestFileLocks)
#include "tst_filelocks.moc"
