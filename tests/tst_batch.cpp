/*
 * Checks how runBatch reports completed steps and errors, and which rows it leaves in a real
 * database file. Qt Test runs init before each test slot and cleanup after it, so every test
 * starts with a new environment and an empty table t. Tests that check rows read them through a
 * second connection opened from m_conn, which sees committed data instead of the writer's own
 * view.
 */
#include "store/batch.h"
#include "support/testenvironment.h"

#include <QTest>

using namespace zettors;

namespace
{

QList<qint64> rows(Connection &db)
{
    QList<qint64> values;
    Statement all(db, "SELECT v FROM t ORDER BY v");
    while (all.next())
        values.append(all.integer(0));
    return values;
}

} // namespace

// A batch must end exactly as if every statement had been committed on its own.
class TestBatch : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_conn = "Data Source=" + m_env->path("b.db");
        Connection db(m_conn, Connection::Mode::Create);
        QVERIFY(db.exec("CREATE TABLE t (v INTEGER)"));
    }
    // The timeout is a static setting, so the 50 set by one test would otherwise carry over into
    // the next.
    void cleanup() { Connection::setBusyTimeout(5000); }

    void everyStepCommitted()
    {
        Connection db(m_conn);
        const BatchResult r =
            runBatch(db, 4, [&](int i) { return db.exec("INSERT INTO t VALUES (?)", {i}); });
        QVERIFY(!r.error.isError());
        QCOMPARE(r.done, 4);
        QVERIFY(!db.inTransaction());
        Connection other(m_conn);
        QCOMPARE(rows(other), (QList<qint64>{0, 1, 2, 3}));
    }

    void failingStepKeepsTheStepsBefore()
    {
        Connection db(m_conn);
        const BatchResult r = runBatch(db, 5, [&](int i) {
            // Step 3 fails on a missing table, so done is 3 and rows 0 to 2 must be committed.
            return db.exec(i == 3 ? "INSERT INTO missing VALUES (?)" : "INSERT INTO t VALUES (?)",
                           {i});
        });
        QCOMPARE(r.error.number, kErrNoSuchTable);
        QCOMPARE(r.done, 3);
        QVERIFY(!db.inTransaction());
        Connection other(m_conn);
        QCOMPARE(rows(other), (QList<qint64>{0, 1, 2}));
    }

    // Some engine failures cancel the whole transaction; the completed steps
    // are then run again on their own.
    void lostTransactionIsRedone()
    {
        Connection db(m_conn);
        int calls = 0;
        const BatchResult r = runBatch(db, 4, [&](int i) {
            ++calls;
            if (i == 2) {
                // Rolling back inside the step discards rows 0 and 1 while the batch is still
                // running; the error is then set by hand.
                db.exec("ROLLBACK");
                db.setError(13, "database or disk is full");
                return false;
            }
            return db.exec("INSERT INTO t VALUES (?)", {i});
        });
        QCOMPARE(r.error.number, 13);
        QCOMPARE(r.error.description, QString("database or disk is full"));
        QCOMPARE(r.done, 2);
        // Steps 0, 1 and 2 run first, then 0 and 1 are repeated: 3 + 2 = 5 calls. A step must
        // therefore bear being called twice.
        QCOMPARE(calls, 5);
        Connection other(m_conn);
        QCOMPARE(rows(other), (QList<qint64>{0, 1}));
    }

    void lockedDatabaseDoesNothing()
    {
        // A short wait lets the batch give up quickly while holder keeps its uncommitted row.
        Connection::setBusyTimeout(50);
        Connection holder(m_conn);
        QVERIFY(holder.begin());
        QVERIFY(holder.exec("INSERT INTO t VALUES (99)"));
        Connection db(m_conn);
        int calls = 0;
        const BatchResult r = runBatch(db, 3, [&](int) {
            ++calls;
            return true;
        });
        QCOMPARE(r.error.number, kErrBusy);
        QCOMPARE(r.done, 0);
        QCOMPARE(calls, 0);
        holder.rollback();
    }

    void emptyBatch()
    {
        Connection db(m_conn);
        // This step would fail if called, so a result without error shows that zero steps call
        // nothing.
        const BatchResult r = runBatch(db, 0, [](int) { return false; });
        QVERIFY(!r.error.isError());
        QCOMPARE(r.done, 0);
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_conn;
};

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
