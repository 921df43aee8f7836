// Moving a notebook to the server and back with --copy-table.

#include "enginestore.h"
#include "startup/appstate.h"
#include "store/copytable.h"
#include "store/engine.h"

#include <QProcess>
#include <QTest>

using namespace zettors;
using zettors::test::EngineStore;
using zettors::test::TestServer;

namespace
{

// Every field but the ID, in ID order.
QList<QStringList> rowsOf(const QString &connString, const QString &table)
{
    // The ID is used for the order but not returned, so two tables compare equal even when their
    // rows were numbered differently.
    QList<QStringList> rows;
    Connection db(connString);
    Statement query(db, QStringLiteral("SELECT ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5 FROM "
                                       "%1 ORDER BY ID")
                            .arg(quoteIdentifier(table)));
    while (query.next()) {
        QStringList row;
        // The bound matches the six selected columns. Null gets its own mark, so a copy that
        // turned null into an empty string, or the reverse, shows up as a difference.
        for (int i = 0; i < 6; ++i)
            row << (query.isNull(i) ? QStringLiteral("<null>") : query.text(i));
        rows << row;
    }
    return rows;
}

} // namespace

class TestCopyTable : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so the language flag is the
    // same whatever ran before.
    void init() { app().chinese = false; }

    // isCommand and valid are separate answers: a call can be meant for this command and still
    // have wrong arguments.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("isCommand");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("append");
        QTest::newRow("other command") << QStringList{"/add"} << false << false << false;
        QTest::newRow("four arguments")
            << QStringList{"--copy-table", "a", "t", "b", "u"} << true << true << false;
        QTest::newRow("append anywhere")
            << QStringList{"--copy-table", "--append", "a", "t", "b", "u"} << true << true << true;
        QTest::newRow("too few") << QStringList{"--copy-table", "a", "t", "b"} << true << false
                                 << false;
        // The number of arguments is right here; the empty table name alone makes the call
        // invalid.
        QTest::newRow("empty table")
            << QStringList{"--copy-table", "a", "", "b", "u"} << true << false << false;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, isCommand);
        QFETCH(bool, valid);
        QFETCH(bool, append);
        QString usage;
        const std::optional<CopyTableRequest> request = copyTableCommand(arguments, usage);
        QCOMPARE(request.has_value(), isCommand);
        // Without a request there is nothing more to compare. A wrong call to this command still
        // returns a request and is told apart by the text in usage.
        if (!request)
            return;
        QCOMPARE(usage.isEmpty(), valid);
        if (valid) {
            // The operands are source connection, source table, target connection, target table.
            // With "a", "t", "b", "u" that makes "t" the source table and "b" the target, also
            // when --append stands before them.
            QCOMPARE(request->append, append);
            QCOMPARE(request->sourceTable, QString("t"));
            QCOMPARE(request->targetConn, QString("b"));
        }
    }

    // File to server and back keeps every field and digest, in order.
    void bothWays()
    {
        EngineStore file("file");
        QVERIFY(file.ready());
        file.addRow("first", "body\r\nwith 中文", "2021-02-03 04:05:06", "20240101000000",
                    "/x/a.txt", "0123456789abcdef0123456789abcdef");
        // An apostrophe, empty strings and an invalid QVariant, to go through both directions
        // beside the ordinary row.
        file.addRow("it's", "", "2022-01-01 00:00:00", "", "", QVariant());
        // What the server's COPY format escapes must arrive as it was.
        file.addRow("third\tcolumn", "Ωmega \\N back\\slash\ttab\nline\rreturn", "2023-12-31 23:59:59",
                    QVariant(), QVariant(), "ffffffffffffffffffffffffffffffff");
        TestServer &server = TestServer::shared();
        QVERIFY(server.isRunning());
        const QString serverConn = server.connString("copies");
        {
            Connection db(serverConn);
            // The server is shared, and a table left there with records would make the first copy,
            // which doesn't append, be refused.
            QVERIFY(db.exec("DROP TABLE IF EXISTS moved"));
        }
        QList<qint64> seen;
        // The last value is the batch size. Three rows in batches of two call the progress
        // function after 2 and after 3 rows, which is what seen must hold.
        CopyTableRequest there{file.conn().connString, "Memo", serverConn, "moved", false, 2};
        const CopyTableResult up =
            copyTable(there, [&seen](qint64 copied, qint64) { seen << copied; });
        QVERIFY2(!up.error.isError(), qPrintable(up.error.description));
        QCOMPARE(up.copied, qint64(3));
        QCOMPARE(up.total, qint64(3));
        QCOMPARE(seen, QList<qint64>({2, 3}));
        QCOMPARE(rowsOf(serverConn, "moved"), rowsOf(file.conn().connString, "Memo"));
        {
            // The new table got its indexes after the rows, and statistics.
            Connection db(serverConn);
            // Both counts come from one row. An aggregate without GROUP BY returns a row even when
            // nothing matches, so the numbers, not next(), show whether the indexes exist.
            Statement indexes(db, "SELECT count(*) FILTER (WHERE indexdef LIKE '%gin_trgm_ops%'), "
                                  "count(*) FILTER (WHERE indexdef LIKE '%INCLUDE (zthead, ztlink)%') "
                                  "FROM pg_indexes WHERE tablename = 'moved'");
            QVERIFY(indexes.next());
            QCOMPARE(indexes.integer(0), qint64(5)); // three columns, two folded copies
            QCOMPARE(indexes.integer(1), qint64(1));
            // PostgreSQL sets these two times for VACUUM and ANALYZE run by command, not for those
            // of its autovacuum, so they show that the copy ran them itself.
            Statement analysed(db, "SELECT last_analyze IS NOT NULL AND last_vacuum IS NOT NULL "
                                   "FROM pg_stat_user_tables WHERE relname = 'moved'");
            QVERIFY(analysed.next());
            // PostgreSQL writes a true boolean as "t" in text form.
            QCOMPARE(analysed.text(0), QString("t"));
        }

        // A table that holds records is refused unless appending.
        const CopyTableResult refused = copyTable(there);
        QVERIFY(refused.error.isError());
        QVERIFY(refused.error.description.contains("--append"));
        // The refusal comes before any row is copied.
        QCOMPARE(refused.copied, qint64(0));
        there.append = true;
        // copied counts the rows of this run alone, so it is 3 again while the table now holds 3 +
        // 3 = 6.
        QCOMPARE(copyTable(there).copied, qint64(3));
        QCOMPARE(rowsOf(serverConn, "moved").size(), 6);

        // And back into a new file.
        const QString back = "Provider=SQLite;Data Source=" + file.path("back.mdb");
        // The batch size is larger than the six rows, so this direction also covers a batch that
        // isn't filled.
        const CopyTableRequest home{serverConn, "moved", back, "Home", false, 1000};
        const CopyTableResult down = copyTable(home);
        QVERIFY2(!down.error.isError(), qPrintable(down.error.description));
        QCOMPARE(down.copied, qint64(6));
        QCOMPARE(rowsOf(back, "Home"), rowsOf(serverConn, "moved"));
        // The server table held the original rows twice, one set after the other, so the first
        // three in ID order must equal the notebook the test began with.
        QCOMPARE(rowsOf(back, "Home").mid(0, 3), rowsOf(file.conn().connString, "Memo"));
    }

    void missingSource()
    {
        EngineStore file("file");
        QVERIFY(file.ready());
        // The request leaves out the append flag and the batch size and so uses their defaults.
        // The file itself exists, so the error must name the missing table and not a failed
        // connection.
        const CopyTableResult result =
            copyTable({file.conn().connString, "Nope", file.conn().connString, "Other"});
        QCOMPARE(result.error.number, kErrNoSuchTable);
    }
};

QTEST_GUILESS_MAIN(TestCopyTable)
#include "tst_copytable.moc"
