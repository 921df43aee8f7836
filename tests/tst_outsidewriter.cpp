// Another program writes into the notebook in a loop (the sqlite3 command-
// line program, started again and again) while this one imports folders,
// compacts the file and fills the search index. Afterwards the file passes
// the integrity check, every outside insert that reported success is there,
// and so is every record an import reported as stored.

#include "maintenance_fixture.h"

#include "startup/appstate.h"
#include "store/maintenance.h"
#include "store/searchindex.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/importer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace zettors;
using namespace zettors::test;

namespace
{

constexpr int kMinimumRounds = 4;
constexpr int kSeconds = 3;
constexpr int kFilesPerRound = 40;

QString importedTitle(int round, int k)
{
    return QStringLiteral("round %1 note %2").arg(round).arg(k);
}

} // namespace

class TestOutsideWriter : public QObject
{
    Q_OBJECT

private slots:
    void outsideWritesSurviveImportCompactionAndIndexFill()
    {
        TestEnvironment env;
        app() = AppState{};
        app().programFolder = env.path("prog");
        app().logFile = env.path("prog/zettors.log");
        QVERIFY(QDir().mkpath(app().programFolder));
        const QString path = env.path("shared.mdb");
        ConnectionState conn;
        QVERIFY(makeSnippetDatabase(path, QStringLiteral("Memo"), conn));
        conn.dbFolder = env.root();
        {
            Connection db(conn.connString);
            QVERIFY(db.begin() && ensureSearchIndex(db, conn.table) && db.commit());
        }

        // Each insert is one sqlite3 run that waits up to 300 ms for a lock;
        // its number is noted only when sqlite3 reported success. Each has a
        // digest of its own, so the imports' duplicate removal leaves it.
        const QString okFile = env.path("ok.txt");
        const QString stopFile = env.path("stop");
        const QString script = QStringLiteral(
            "i=0; while [ ! -e \"$3\" ]; do i=$((i+1)); d=$(printf '%032d' $i); "
            "if sqlite3 -cmd '.timeout 300' \"$1\" \"INSERT INTO \\\"Memo\\\" (ZTHEAD, "
            "ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) VALUES ('outside $i', 'outside text $i', "
            "'', '2020-01-01 00:00:00', '', '$d');\" >/dev/null 2>&1; then echo $i >> \"$2\"; "
            "fi; done");
        QProcess writer;
        writer.start(QStringLiteral("bash"), {QStringLiteral("-c"), script,
                                              QStringLiteral("writer"), path, okFile, stopFile});
        QVERIFY(writer.waitForStarted());

        QSet<QString> imported;
        int compacted = 0;
        int filled = 0;
        QElapsedTimer timer;
        timer.start();
        for (int round = 0; round < kMinimumRounds || timer.elapsed() < kSeconds * 1000; ++round) {
            const QString folder = env.path(QStringLiteral("in%1").arg(round));
            for (int k = 0; k < kFilesPerRound; ++k)
                writeTestFile(QStringLiteral("%1/%2.txt").arg(folder, importedTitle(round, k)),
                              QStringLiteral("imported text %1 %2 ").arg(round).arg(k).toUtf8() +
                                  QByteArray(2000, 'i'));
            Importer importer(conn, env.path("prog/zettors.ini"), ImportCallbacks());
            const FolderImportResult result = importer.importFolder(folder);
            QVERIFY(result.started);
            // What the import reports as stored must be there at the end.
            if (!result.aborted && result.records == kFilesPerRound)
                for (int k = 0; k < kFilesPerRound; ++k)
                    imported.insert(importedTitle(round, k));

            const CompactResult compaction = compactDb(path);
            QVERIFY(compaction.attempted);
            compacted += compaction.ok ? 1 : 0;
            const IndexFillResult fill = fillSearchIndex(conn.connString, conn.table, 20);
            filled += fill.error.isError() ? 0 : 1;
        }
        // Let the writer get a few more in after the last compaction.
        QTest::qWait(200);
        writeTestFile(stopFile, "");
        QVERIFY(writer.waitForFinished(30000));

        QSet<QString> stored;
        {
            Connection db(conn.connString);
            Statement check(db, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.next());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
            Statement titles(db, QStringLiteral("SELECT ZTHEAD FROM \"Memo\""));
            while (titles.next())
                stored.insert(titles.text(0));
        }
        const QList<QByteArray> reported = fileBytes(okFile).split('\n');
        int outside = 0;
        for (const QByteArray &number : reported) {
            if (number.isEmpty())
                continue;
            ++outside;
            const QString title = QStringLiteral("outside ") + QString::fromLatin1(number);
            QVERIFY2(stored.contains(title), qPrintable(title + QStringLiteral(" was lost")));
        }
        for (const QString &title : std::as_const(imported))
            QVERIFY2(stored.contains(title), qPrintable(title + QStringLiteral(" was lost")));
        qInfo("%d outside inserts, %lld imported records, %d compactions, %d index fills", outside,
              qint64(imported.size()), compacted, filled);
        // A run in which nothing happened side by side would prove nothing.
        QVERIFY(outside > 20);
        QVERIFY(!imported.isEmpty());
        QVERIFY(compacted > 0);
        QVERIFY(filled > 0);
    }
};

QTEST_GUILESS_MAIN(TestOutsideWriter)
#include "tst_outsidewriter.moc"
