// Kills a process in the middle of batch inserts and duplicate removals and
// checks that the database survives: the file passes the engine's integrity
// check and every record the process reported as committed is still there
// (or, for a repeated body, the record that duplicate removal keeps is).
//
// The same executable is the child: started with --crash-child it loops over
// batches until it is killed, appending one line per committed record to a
// progress file after each commit.

#include "maintenance_fixture.h"

#include "startup/clock.h"
#include "store/clsmd5.h"
#include "store/maintenance.h"
#include "store/records.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

using namespace zettors;
using namespace zettors::test;

namespace
{

constexpr int kBatchSize = 20;
constexpr int kBatchesPerRound = 5;
constexpr int kSharedBodies = 40;
const char *const kTable = "Memo";

QString sharedBody(int index)
{
    return QStringLiteral("shared body %1\r\nrepeated on purpose").arg(index);
}

// The child: batches of inserts in one transaction each, a duplicate removal
// after every few batches, forever.
int runChild(const QString &dbPath, const QString &progressPath, int run)
{
    // Dates advance one second per reading, and each run starts later than the
    // one before, so insertion order is date order across runs as well.
    const QDateTime base = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(qint64(run) * 1000000);
    qint64 tick = 0;
    Clock::setSource([&] { return base.addSecs(tick++); });

    ConnectionState conn;
    conn.connString = connStringFor(dbPath);
    conn.table = QString::fromLatin1(kTable);
    QFile progress(progressPath);
    if (!progress.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return 2;
    QRandomGenerator random(quint32(run) * 7919u + 17u);
    for (int round = 0;; ++round) {
        for (int batch = 0; batch < kBatchesPerRound; ++batch) {
            Connection db(conn.connString);
            if (!db.isOpen() || !db.begin())
                return 3;
            QByteArray lines;
            for (int k = 0; k < kBatchSize; ++k) {
                const bool shared = random.bounded(3) == 0;
                const QString text =
                    shared ? sharedBody(int(random.bounded(kSharedBodies)))
                           : QStringLiteral("run %1 round %2 batch %3 record %4 unique")
                                 .arg(run)
                                 .arg(round)
                                 .arg(batch)
                                 .arg(k);
                QString handOver;
                const InsertResult inserted =
                    insertRecord(db, conn.table, text, QString(), QString(), handOver);
                if (inserted.id == 0)
                    return 4;
                lines += QStringLiteral("I %1 %2 %3\n")
                             .arg(inserted.id)
                             .arg(clsMD5().MD5(text))
                             .arg(shared ? 'S' : 'U')
                             .toLatin1();
            }
            if (!db.commit())
                return 5;
            // Reported only once the commit has returned.
            if (progress.write(lines) != lines.size())
                return 6;
        }
        const DupRemovalResult removal = delDupRec(conn);
        if (removal.error.isError())
            return 7;
        progress.write(QByteArray("R ") + QByteArray::number(removal.removed) + '\n');
    }
}

struct Reported {
    qint64 id;
    QString digest;
    bool shared;
};

QList<Reported> readProgress(const QString &path)
{
    QList<Reported> reported;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reported;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // A line cut short by the kill has fewer parts and was never committed
        // knowingly; it cannot be, since lines are written after the commit.
        if (parts.size() == 4 && parts.at(0) == "I" && parts.at(2).size() == 32)
            reported.append(
                {parts.at(1).toLongLong(), QString::fromLatin1(parts.at(2)), parts.at(3) == "S"});
    }
    return reported;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void survivesKilledBatches()
    {
        TestEnvironment env;
        const QString dbPath = env.path(QStringLiteral("crash.mdb"));
        const QString progressPath = env.path(QStringLiteral("progress.txt"));
        ConnectionState conn;
        QVERIFY(makeSnippetDatabase(dbPath, QString::fromLatin1(kTable), conn));

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill timing seed %u", seed);
        QRandomGenerator random(seed);
        constexpr int kRuns = 6;
        for (int run = 0; run < kRuns; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--crash-child"), dbPath, progressPath, QString::number(run)});
            QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
            const int delay = 150 + int(random.bounded(600));
            QTest::qWait(delay);
            QVERIFY2(
                child.state() == QProcess::Running,
                qPrintable(
                    QStringLiteral("child ended early with exit code %1").arg(child.exitCode())));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            checkDatabase(conn, progressPath, run);
            if (QTest::currentTestFailed())
                return;
        }
        // The kills must have come after real work, or nothing was tested.
        const QList<Reported> reported = readProgress(progressPath);
        QVERIFY2(!reported.isEmpty(), "no batch was committed before the kills");
        qInfo("%d records reported committed across %d kills", int(reported.size()), kRuns);
    }

private:
    void checkDatabase(const ConnectionState &conn, const QString &progressPath, int run)
    {
        Connection db(conn.connString);
        QVERIFY2(db.isOpen(), qPrintable(db.error().description));
        {
            Statement check(db, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.next());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
        }
        QHash<qint64, QString> present;
        {
            Statement rows(db, QStringLiteral("SELECT ID, ZTMD5 FROM \"Memo\""));
            while (rows.next())
                present.insert(rows.integer(0), rows.text(1));
            QVERIFY(!rows.hasError());
        }
        // A repeated body keeps its oldest record (dates follow insertion
        // order, and so do IDs). A kill between a commit and its progress line
        // leaves committed records nobody reported, so the one kept may be
        // older than every reported one: a reported record of a repeated body
        // may be gone only when an older record of its body is there.
        QHash<QString, qint64> oldestPresent;
        for (auto it = present.cbegin(); it != present.cend(); ++it) {
            const auto known = oldestPresent.constFind(it.value());
            if (known == oldestPresent.cend() || it.key() < known.value())
                oldestPresent.insert(it.value(), it.key());
        }
        const QList<Reported> reported = readProgress(progressPath);
        for (const Reported &record : reported) {
            if (present.contains(record.id)) {
                QCOMPARE(present.value(record.id), record.digest);
                continue;
            }
            const bool keptOlder =
                record.shared && oldestPresent.value(record.digest, record.id) < record.id;
            QVERIFY2(keptOlder, qPrintable(QStringLiteral("run %1: committed record %2 is missing")
                                               .arg(run)
                                               .arg(record.id)));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--crash-child"))
        return runChild(args.at(2), args.at(3), args.at(4).toInt());
    TestCrashSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
