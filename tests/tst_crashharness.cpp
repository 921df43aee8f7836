// Kills a child process with SIGKILL at random moments while it imports
// folders, saves edited records, removes duplicates or compacts the file, 50
// times for each of those, and opens the database after every kill: the file
// must exist, pass the integrity check and hold every change the child had
// reported as committed. A folder import is also killed 20 times in the real
// program, started with /import.
//
// The same executable is the child: started with --harness-child it repeats
// one kind of work until it is killed. It appends a line to a progress file
// before a unit of work starts ("pending") and another once the work has
// returned successfully ("done"); only the second kind is a promise. With
// ZETTORS_RUN_PROGRAM set, a copy of it runs the program itself.
//
// While a folder import runs, the parent reads the table now and then with a
// connection of its own: every imported record it has seen was committed and
// must outlive the kill, and what an unfinished import left is the files up
// to some point of its walk, each of them whole.
//
// Kill moments come from a fixed seed, printed at the start; set
// ZETTORS_CRASH_SEED to replay another one.

#include "maintenance_fixture.h"

#include "startup/appstate.h"
#include "startup/clock.h"
#include "store/clsmd5.h"
#include "store/maintenance.h"
#include "store/records.h"
#include "support/testenvironment.h"
#include "transfer/clsfolderscan.h"
#include "transfer/importer.h"
#include "ui/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <csignal>

using namespace zettors;
using namespace zettors::test;

namespace
{

constexpr int kKills = 50;
constexpr int kProgramKills = 20;
constexpr quint32 kDefaultSeed = 20260518u;
const char *const kTable = "Memo";
constexpr int kFilesPerFolder = 60;
constexpr int kFilesPerProgramFolder = 3000;
constexpr int kSavedRecords = 12;
constexpr char kRunProgram[] = "ZETTORS_RUN_PROGRAM";

// ---- the child ---------------------------------------------------------

class Progress
{
public:
    explicit Progress(const QString &path) : m_file(path)
    {
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
    bool isOpen() const { return m_ok; }
    // One write per line, so a kill leaves at most the line being written
    // incomplete; readers ignore a line without its end.
    void line(const QString &text)
    {
        const QByteArray bytes = text.toUtf8() + '\n';
        m_file.write(bytes);
    }

private:
    QFile m_file;
    bool m_ok = false;
};

ConnectionState childConnection(const QString &dbPath)
{
    ConnectionState conn;
    conn.connString = connStringFor(dbPath);
    conn.table = QString::fromLatin1(kTable);
    conn.dbFolder = QFileInfo(dbPath).absolutePath();
    return conn;
}

QString importedText(int run, int round, int file)
{
    return QStringLiteral("import run %1 round %2 file %3").arg(run).arg(round).arg(file);
}

QString programText(int run, int file)
{
    return QStringLiteral("program run %1 file %2").arg(run).arg(file);
}

// Each round is a fresh folder of text files, imported a few files a slice.
int childImport(const ConnectionState &conn, const QString &work, Progress &progress, int run)
{
    Importer::setSliceMilliseconds(2);
    for (int round = 0;; ++round) {
        const QString folder = QStringLiteral("%1/import-%2-%3").arg(work).arg(run).arg(round);
        QDir().mkpath(folder);
        for (int k = 0; k < kFilesPerFolder; ++k) {
            QFile file(QStringLiteral("%1/note %2.txt").arg(folder).arg(k));
            if (!file.open(QIODevice::WriteOnly))
                return 3;
            file.write(importedText(run, round, k).toUtf8());
        }
        progress.line(QStringLiteral("P %1 %2").arg(run).arg(round));
        Importer importer(conn, work + QStringLiteral("/z.ini"), ImportCallbacks());
        const FolderImportResult result = importer.importFolder(folder);
        if (!result.started || result.aborted || result.records != kFilesPerFolder)
            return 4;
        progress.line(QStringLiteral("F %1 %2").arg(run).arg(round));
    }
}

QString savedText(int run, int step)
{
    return QStringLiteral("saved by run %1 at step %2").arg(run).arg(step);
}

// Saves edited texts into the planted records, one after another.
int childSave(const ConnectionState &conn, Progress &progress, int run)
{
    for (int step = 0;; ++step) {
        const qint32 id = 1 + step % kSavedRecords;
        progress.line(QStringLiteral("P %1 %2 %3").arg(id).arg(run).arg(step));
        const ModifyResult saved = modRecord(conn, id, savedText(run, step), QString());
        if (saved.error.isError())
            return 4;
        progress.line(QStringLiteral("S %1 %2 %3").arg(id).arg(run).arg(step));
    }
}

QString repeatedBody(int index)
{
    return QStringLiteral("repeated body %1").arg(index);
}

// Batches full of repeated bodies, each followed by a duplicate removal, so
// that a good share of the time goes into removals.
int childDuplicates(const ConnectionState &conn, Progress &progress, int run)
{
    QRandomGenerator random(quint32(run) * 104729u + 3u);
    for (int round = 0;; ++round) {
        {
            Connection db(conn.connString);
            if (!db.isOpen() || !db.begin())
                return 3;
            QStringList lines;
            for (int k = 0; k < 150; ++k) {
                const bool repeated = k % 5 != 0;
                const QString text = repeated ? repeatedBody(int(random.bounded(30)))
                                              : QStringLiteral("single run %1 round %2 record %3")
                                                    .arg(run)
                                                    .arg(round)
                                                    .arg(k);
                QString handOver;
                const InsertResult inserted =
                    insertRecord(db, conn.table, text, QString(), QString(), handOver);
                if (inserted.id == 0)
                    return 4;
                lines.append(QStringLiteral("I %1 %2 %3")
                                 .arg(inserted.id)
                                 .arg(clsMD5().MD5(text))
                                 .arg(repeated ? 'S' : 'U'));
            }
            if (!db.commit())
                return 5;
            for (const QString &line : std::as_const(lines))
                progress.line(line);
        }
        progress.line(QStringLiteral("P"));
        const DupRemovalResult removal = delDupRec(conn);
        if (removal.error.isError())
            return 6;
        progress.line(QStringLiteral("R %1").arg(removal.removed));
    }
}

// Inserts, deletes the older half of what it inserted, compacts; again.
int childCompact(const ConnectionState &conn, const QString &dbPath, Progress &progress, int run)
{
    QList<qint32> alive;
    for (int round = 0;; ++round) {
        {
            Connection db(conn.connString);
            if (!db.isOpen() || !db.begin())
                return 3;
            QList<qint32> ids;
            for (int k = 0; k < 40; ++k) {
                QString handOver;
                const InsertResult inserted =
                    insertRecord(db, conn.table,
                                 QStringLiteral("compact run %1 round %2 record %3 %4")
                                     .arg(run)
                                     .arg(round)
                                     .arg(k)
                                     .arg(QString(200, QLatin1Char('x'))),
                                 QString(), QString(), handOver);
                if (inserted.id == 0)
                    return 4;
                ids.append(inserted.id);
            }
            if (!db.commit())
                return 5;
            for (qint32 id : std::as_const(ids))
                progress.line(QStringLiteral("I %1").arg(id));
            alive += ids;
        }
        const QList<qint32> doomed = alive.mid(0, alive.size() / 2);
        alive = alive.mid(doomed.size());
        for (qint32 id : doomed)
            progress.line(QStringLiteral("d %1").arg(id));
        const DeleteResult deleted = delRecord(conn, doomed);
        if (deleted.error.isError())
            return 6;
        for (qint32 id : doomed)
            progress.line(QStringLiteral("D %1").arg(id));
        progress.line(QStringLiteral("P"));
        const CompactResult compacted = compactDb(dbPath);
        if (!compacted.ok)
            return 7;
        progress.line(QStringLiteral("C"));
    }
}

int runChild(const QStringList &args)
{
    const QString scenario = args.at(2);
    const QString dbPath = args.at(3);
    const QString progressPath = args.at(4);
    const QString work = args.at(5);
    const int run = args.at(6).toInt();
    // Each run's dates start later than the one before, so date order is
    // insertion order across runs; the duplicate check relies on it.
    const QDateTime base = QDateTime(QDate(2021, 1, 1), QTime(0, 0)).addSecs(qint64(run) * 1000000);
    qint64 tick = 0;
    Clock::setSource([&] { return base.addSecs(tick++); });
    app().programFolder = work;
    app().logFile = work + QStringLiteral("/child.log");

    Progress progress(progressPath);
    if (!progress.isOpen())
        return 2;
    const ConnectionState conn = childConnection(dbPath);
    if (scenario == QLatin1String("import"))
        return childImport(conn, work, progress, run);
    if (scenario == QLatin1String("save"))
        return childSave(conn, progress, run);
    if (scenario == QLatin1String("duplicates"))
        return childDuplicates(conn, progress, run);
    if (scenario == QLatin1String("compact"))
        return childCompact(conn, dbPath, progress, run);
    return 9;
}

// ---- the parent ----------------------------------------------------------

// The complete lines of the progress file, split at blanks.
QList<QStringList> readProgress(const QString &path)
{
    QList<QStringList> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QList<QByteArray> raw = file.readAll().split('\n');
    raw.removeLast(); // empty, or a line the kill cut short
    for (const QByteArray &line : std::as_const(raw))
        lines.append(QString::fromUtf8(line).split(QLatin1Char(' ')));
    return lines;
}

quint32 harnessSeed()
{
    bool ok = false;
    const quint32 fromEnv = qEnvironmentVariable("ZETTORS_CRASH_SEED").toUInt(&ok);
    return ok ? fromEnv : kDefaultSeed;
}

struct StoredRow {
    QString text;
    QString digest;
};

} // namespace

class TestCrashHarness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInfo("kill timing seed %u (replay with ZETTORS_CRASH_SEED=%u)", m_seed, m_seed);
    }

    void killedFolderImport()
    {
        runScenario(QStringLiteral("import"), [this](int run) { checkImport(run); });
    }

    void killedFolderImportInTheProgram()
    {
        runScenario(QStringLiteral("program"), [this](int run) { checkProgramImport(run); });
    }

    void killedSave()
    {
        runScenario(QStringLiteral("save"), [this](int run) { checkSave(run); });
    }

    void killedDuplicateRemoval()
    {
        runScenario(QStringLiteral("duplicates"), [this](int run) { checkDuplicates(run); });
    }

    void killedCompaction()
    {
        runScenario(QStringLiteral("compact"), [this](int run) { checkCompaction(run); });
    }

private:
    template <typename Check> void runScenario(const QString &scenario, Check check)
    {
        TestEnvironment env;
        const bool program = scenario == QLatin1String("program");
        m_dbPath =
            env.path(program ? QStringLiteral("prog/Zettors.mdb") : QStringLiteral("crash.mdb"));
        m_progressPath = env.path(QStringLiteral("progress.txt"));
        m_work = env.path(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(m_work));
        m_seen.clear();
        m_seenUpTo = 0;
        m_partial = 0;
        QString programFile;
        if (program) {
            // A portable copy of the program: its database and files lie
            // beside it. The first start makes the database.
            programFile = env.portableFolder(QStringLiteral("prog")) + QStringLiteral("/zettors");
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), programFile));
            m_conn = {};
            m_conn.connString = connStringFor(m_dbPath);
        } else {
            QVERIFY(makeSnippetDatabase(m_dbPath, QString::fromLatin1(kTable), m_conn));
        }
        if (scenario == QLatin1String("save")) {
            for (int k = 1; k <= kSavedRecords; ++k)
                QCOMPARE(plantRow(m_conn, {QStringLiteral("t%1").arg(k),
                                           initialText(k),
                                           {},
                                           QStringLiteral("2020-01-01 00:00:00"),
                                           {},
                                           {}}),
                         qint64(k));
        }
        const bool importing = program || scenario == QLatin1String("import");
        QRandomGenerator random(m_seed ^ quint32(qHash(scenario)));
        QElapsedTimer timer;
        timer.start();
        m_inFlight = 0;
        const int kills = program ? kProgramKills : kKills;
        for (int run = 0; run < kills; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            if (program) {
                const QString folder = programFolder(run);
                for (int k = 0; k < kFilesPerProgramFolder; ++k)
                    writeFile(QStringLiteral("%1/note %2.txt").arg(folder).arg(k),
                              programText(run, k));
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QString::fromLatin1(kRunProgram), QStringLiteral("1"));
                child.setProcessEnvironment(environment);
                child.start(programFile, {QStringLiteral("/import"), folder});
            } else {
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--harness-child"), scenario, m_dbPath, m_progressPath,
                             m_work, QString::number(run)});
            }
            QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
            // Waiting for the end rather than sleeping notices a child that
            // gave up early.
            bool ended = false;
            if (program) {
                // The program starts up first; the kill comes once the first
                // slice of its import is stored, during the second or so
                // the import takes.
                const QString mark = programText(run, 0).section(u' ', 0, 3);
                const QDeadlineTimer startUp(20000);
                while (!ended && !startUp.hasExpired() && !m_seenMark.startsWith(mark)) {
                    ended = child.waitForFinished(10);
                    if (!ended)
                        lookAtImportedRecords();
                }
            }
            const int delay = program ? int(random.bounded(500)) : 50 + int(random.bounded(250));
            const QDeadlineTimer deadline(delay);
            while (!ended && !deadline.hasExpired()) {
                ended = child.waitForFinished(importing ? 20 : delay);
                if (importing && !ended)
                    lookAtImportedRecords();
            }
            QVERIFY2(!ended, qPrintable(QStringLiteral("%1 child %2 ended early with exit code %3")
                                            .arg(scenario)
                                            .arg(run)
                                            .arg(child.exitCode())));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            if (program && !QFileInfo::exists(m_dbPath))
                continue; // killed before the program had made its database
            checkFile();
            if (QTest::currentTestFailed())
                return;
            check(run);
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%s: %d kills in %lld ms, %d of them during the operation itself",
              qPrintable(scenario), kills, timer.elapsed(), m_inFlight);
        // Kills that only ever hit the set-up would test nothing.
        QVERIFY2(m_inFlight > 0, "no kill landed inside the operation");
        if (importing) {
            qInfo("%s: %d kills left an import part way, %lld imported records seen before "
                  "their kill",
                  qPrintable(scenario), m_partial, qint64(m_seen.size()));
            // An import that commits only at its end is never found part way.
            QVERIFY2(m_partial > 0, "no kill found an import stored part way");
        }
    }

    QString programFolder(int run) const
    {
        return QStringLiteral("%1/program-%2").arg(m_work).arg(run);
    }

    static void writeFile(const QString &path, const QString &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            qWarning("cannot write %s", qPrintable(path));
    }

    // The program's database names its table itself.
    QString tableOf(Connection &db) const
    {
        if (!m_conn.table.isEmpty())
            return m_conn.table;
        const QStringList tables = db.tables();
        return tables.isEmpty() ? QString() : tables.first();
    }

    // Reads, on a connection of its own, the records added since the last
    // look: whatever another connection can read is committed.
    void lookAtImportedRecords()
    {
        if (!QFileInfo::exists(m_dbPath))
            return;
        // Never in the child's way: a look that finds the file locked is
        // skipped.
        const int busyBefore = Connection::busyTimeout();
        Connection::setBusyTimeout(0);
        Connection db(connStringFor(m_dbPath));
        Connection::setBusyTimeout(busyBefore);
        if (!db.isOpen())
            return;
        const QString table = tableOf(db);
        if (table.isEmpty())
            return;
        Statement rows(db,
                       QStringLiteral("SELECT ID, ZTTEXT FROM %1 WHERE ID > ? ORDER BY ID")
                           .arg(quoteIdentifier(table)),
                       {m_seenUpTo});
        while (rows.next()) {
            m_seenUpTo = std::max(m_seenUpTo, rows.integer(0));
            m_seenMark = rows.text(1);
            m_seen.insert(m_seenMark);
        }
    }

    // A folder import after a kill: every record seen before the kill is
    // there, and the files stored are the first ones of the folder's walk,
    // each whole. `present` gets how many of them are stored.
    void checkImportedFolder(int run, const QString &folder, const QSet<QString> &stored,
                             bool finished, int &present)
    {
        clsFolderScan scan;
        scan.setFullPath(true);
        scan.ScanFolder(folder);
        QStringList walk;
        for (const QString &path : scan.Files()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                walk.append(QString::fromUtf8(file.readAll()));
        }
        present = 0;
        while (present < walk.size() && stored.contains(walk.at(present)))
            ++present;
        for (int k = present; k < walk.size(); ++k) {
            QVERIFY2(!stored.contains(walk.at(k)),
                     qPrintable(QStringLiteral("kill %1: %2 holds file %3 of its walk without "
                                               "file %4")
                                    .arg(run)
                                    .arg(folder)
                                    .arg(k)
                                    .arg(present)));
        }
        if (finished)
            QVERIFY2(present == walk.size(),
                     qPrintable(QStringLiteral("kill %1: import of %2 reported done, %3 of its "
                                               "%4 records present")
                                    .arg(run)
                                    .arg(folder)
                                    .arg(present)
                                    .arg(walk.size())));
    }

    // Every record seen committed outlived the kill.
    void checkSeenRecords(int run, const QSet<QString> &stored)
    {
        for (const QString &text : std::as_const(m_seen))
            QVERIFY2(stored.contains(text),
                     qPrintable(QStringLiteral("kill %1: \"%2\" was committed and is gone")
                                    .arg(run)
                                    .arg(text)));
    }

    QSet<QString> storedTexts()
    {
        QSet<QString> texts;
        Connection db(connStringFor(m_dbPath));
        Statement query(db,
                        QStringLiteral("SELECT ZTTEXT FROM %1").arg(quoteIdentifier(tableOf(db))));
        while (query.next())
            texts.insert(query.text(0));
        return texts;
    }

    static QString initialText(int k) { return QStringLiteral("planted record %1").arg(k); }

    // The file is there and sound, whatever moment the kill hit.
    void checkFile()
    {
        QVERIFY2(QFileInfo(m_dbPath).isFile(), "the database file is gone");
        Connection db(m_conn.connString);
        QVERIFY2(db.isOpen(), qPrintable(db.error().description));
        Statement check(db, QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.next());
        QCOMPARE(check.text(0), QStringLiteral("ok"));
    }

    QHash<qint64, StoredRow> storedRows()
    {
        QHash<qint64, StoredRow> rows;
        Connection db(m_conn.connString);
        Statement query(db, QStringLiteral("SELECT ID, ZTTEXT, ZTMD5 FROM \"Memo\""));
        while (query.next())
            rows.insert(query.integer(0), {query.text(1), query.text(2)});
        if (query.hasError())
            qWarning("reading the rows failed");
        return rows;
    }

    // A pending line as the last line means the kill hit the operation.
    bool endsPending(const QList<QStringList> &lines) const
    {
        return !lines.isEmpty() && lines.last().value(0) == QLatin1String("P");
    }

    void checkImport(int run)
    {
        const QList<QStringList> lines = readProgress(m_progressPath);
        const QSet<QString> stored = storedTexts();
        checkSeenRecords(run, stored);
        QSet<QString> finished;
        for (const QStringList &line : lines) {
            if (line.size() == 3 && line.at(0) == QLatin1String("F"))
                finished.insert(line.at(1) + u' ' + line.at(2));
        }
        // The rounds of earlier runs were checked after their own kill, and
        // nothing has touched them since.
        bool partWay = false;
        for (const QStringList &line : lines) {
            if (line.size() != 3 || line.at(0) != QLatin1String("P") || line.at(1).toInt() != run)
                continue;
            const QString folder =
                QStringLiteral("%1/import-%2-%3").arg(m_work, line.at(1), line.at(2));
            int present = 0;
            checkImportedFolder(run, folder, stored,
                                finished.contains(line.at(1) + u' ' + line.at(2)), present);
            partWay = partWay || (present > 0 && present < kFilesPerFolder);
        }
        if (partWay)
            ++m_partial;
        if (endsPending(lines))
            ++m_inFlight;
    }

    void checkProgramImport(int run)
    {
        const QSet<QString> stored = storedTexts();
        checkSeenRecords(run, stored);
        int present = 0;
        checkImportedFolder(run, programFolder(run), stored, false, present);
        if (present > 0 && present < kFilesPerProgramFolder) {
            ++m_inFlight;
            ++m_partial;
        }
    }

    void checkSave(int run)
    {
        const QList<QStringList> lines = readProgress(m_progressPath);
        // Every save started since a record's last reported one may have
        // committed before its kill: each killed run leaves one such text.
        QHash<qint64, QString> saved;
        QHash<qint64, QStringList> pending;
        for (const QStringList &line : lines) {
            if (line.size() != 4)
                continue;
            const qint64 id = line.at(1).toLongLong();
            const QString text = savedText(line.at(2).toInt(), line.at(3).toInt());
            if (line.at(0) == QLatin1String("S")) {
                saved.insert(id, text);
                pending.remove(id);
            } else {
                pending[id].append(text);
            }
        }
        const QHash<qint64, StoredRow> rows = storedRows();
        for (int id = 1; id <= kSavedRecords; ++id) {
            QVERIFY2(rows.contains(id), qPrintable(QStringLiteral("record %1 is gone").arg(id)));
            const QString stored = rows.value(id).text;
            const QString last = saved.value(id, initialText(id));
            const bool ok = stored == last || pending.value(id).contains(stored);
            QVERIFY2(ok, qPrintable(QStringLiteral("kill %1: record %2 holds \"%3\", the last "
                                                   "save reported \"%4\"")
                                        .arg(run)
                                        .arg(id)
                                        .arg(stored, last)));
        }
        if (!lines.isEmpty() && lines.last().value(0) == QLatin1String("P"))
            ++m_inFlight;
    }

    void checkDuplicates(int run)
    {
        const QList<QStringList> lines = readProgress(m_progressPath);
        const QHash<qint64, StoredRow> rows = storedRows();
        QSet<QString> presentDigests;
        for (const StoredRow &row : rows)
            presentDigests.insert(row.digest);
        QHash<QString, qint64> oldestOfDigest;
        for (const QStringList &line : lines) {
            if (line.size() != 4 || line.at(0) != QLatin1String("I"))
                continue;
            const qint64 id = line.at(1).toLongLong();
            const QString &digest = line.at(2);
            if (!oldestOfDigest.contains(digest))
                oldestOfDigest.insert(digest, id);
            // A removal keeps the oldest of each body, even when it is cut short.
            const bool mustExist =
                line.at(3) == QLatin1String("U") || oldestOfDigest.value(digest) == id;
            if (mustExist) {
                QVERIFY2(rows.contains(id),
                         qPrintable(QStringLiteral("kill %1: committed record %2 is missing")
                                        .arg(run)
                                        .arg(id)));
                QCOMPARE(rows.value(id).digest, digest);
            }
            QVERIFY2(
                presentDigests.contains(digest),
                qPrintable(
                    QStringLiteral("kill %1: every copy of %2 was removed").arg(run).arg(digest)));
        }
        if (endsPending(lines))
            ++m_inFlight;
    }

    void checkCompaction(int run)
    {
        const QList<QStringList> lines = readProgress(m_progressPath);
        QSet<qint64> inserted, deleted, deleting;
        for (const QStringList &line : lines) {
            if (line.size() != 2)
                continue;
            const qint64 id = line.at(1).toLongLong();
            if (line.at(0) == QLatin1String("I"))
                inserted.insert(id);
            else if (line.at(0) == QLatin1String("d"))
                deleting.insert(id);
            else if (line.at(0) == QLatin1String("D"))
                deleted.insert(id);
        }
        const QHash<qint64, StoredRow> rows = storedRows();
        for (qint64 id : std::as_const(inserted)) {
            if (deleted.contains(id)) {
                QVERIFY2(
                    !rows.contains(id),
                    qPrintable(
                        QStringLiteral("kill %1: deleted record %2 is back").arg(run).arg(id)));
            } else if (!deleting.contains(id)) {
                QVERIFY2(rows.contains(id),
                         qPrintable(QStringLiteral("kill %1: committed record %2 is missing")
                                        .arg(run)
                                        .arg(id)));
            }
        }
        if (endsPending(lines))
            ++m_inFlight;
    }

    const quint32 m_seed = harnessSeed();
    ConnectionState m_conn;
    QString m_dbPath, m_progressPath, m_work;
    int m_inFlight = 0;
    QSet<QString> m_seen; // imported records read by the parent while the child ran
    qint64 m_seenUpTo = 0;
    QString m_seenMark; // the last of them
    int m_partial = 0;  // kills after which an import was found part way
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kRunProgram)) {
        QApplication application(argc, argv);
        return runProgram(application);
    }
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 7 && args.at(1) == QLatin1String("--harness-child"))
        return runChild(args);
    TestCrashHarness test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashharness.moc"
