// Input too large for one record: each import runs in a child process whose
// address space is capped with RLIMIT_AS, so an import that tried to hold
// several GB would die of bad_alloc there. The child must end its import with
// the message instead, store nothing, and exit normally.

#include "officefixtures.h"
#include "snippetfixture.h"
#include "startup/appstate.h"
#include "startup/textcodec.h"
#include "support/testfiles.h"
#include "transfer/importer.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zettors;
using namespace zettors::test;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer an allocation past the cap must fail as it does
// without it (a null from malloc, std::bad_alloc from new) instead of ending
// the process with a report.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace
{

constexpr qint64 kMiB = 1024 * 1024;

// The address space the process holds now, in bytes.
qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

struct ChildOutcome {
    bool exited = false;  // normally, with status 0
    QStringList messages; // what the import told the user, one per line
    QString failure;      // how the child ended otherwise
};

// Runs `work` in a child limited to its current address space plus `extra`
// bytes; the messages it tells the user come back through a pipe.
ChildOutcome runLimited(qint64 extra, const std::function<void(ImportCallbacks &)> &work)
{
    ChildOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.failure = QStringLiteral("no pipe");
        return outcome;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const rlim_t limit = rlim_t(addressSpaceInUse() + extra);
        struct rlimit capped = {limit, limit};
        if (::setrlimit(RLIMIT_AS, &capped) != 0)
            ::_exit(3);
        ImportCallbacks callbacks;
        auto send = [fd = fds[1]](const QString &text) {
            // One message per line, its own line breaks escaped.
            const QByteArray line = text.toUtf8().replace("\r\n", "\\r\\n") + '\n';
            if (::write(fd, line.constData(), size_t(line.size())) != line.size())
                ::_exit(4);
        };
        callbacks.ask = [](const QString &) { return true; }; // "load this large file?" Yes
        callbacks.tell = send;
        callbacks.insertFailed = send;
        try {
            work(callbacks);
        } catch (const std::bad_alloc &) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outcome.exited)
        outcome.failure = WIFSIGNALED(status)
                              ? QStringLiteral("killed by signal %1").arg(WTERMSIG(status))
                              : QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
    for (const QByteArray &line : received.split('\n'))
        if (!line.isEmpty())
            outcome.messages.append(QString::fromUtf8(line).replace("\\r\\n", "\r\n"));
    return outcome;
}

// A file of `size` bytes that takes no disk space (its bytes read as NUL).
bool sparseFile(const QString &path, qint64 size, const QByteArray &start = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(start) == start.size() &&
           file.resize(size);
}

// A sheet of `rows` rows, each with one cell in the last column (XFD); with
// `values` false the cells are empty.
QByteArray lastColumnSheet(int rows, bool values)
{
    QByteArray xml = "<sheetData>";
    xml.reserve(rows * 64);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        xml += "<row r=\"" + n + "\"><c r=\"XFD" + n + "\"" +
               (values ? QByteArray(" t=\"inlineStr\"><is><t>x</t></is></c>") : "/>") + "</row>";
    }
    return xml + "</sheetData>";
}

} // namespace

class TestLargeInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<SnippetFixture> m_db;
    QString path(const QString &name) const { return m_db->path(name); }

private slots:
    void init()
    {
        m_db = std::make_unique<SnippetFixture>();
        app().chinese = false;
        app().logFile = m_db->path("zettors.log");
        setAnsiCodePage(QString());
    }
    void cleanup()
    {
        app().logFile.clear();
        m_db.reset();
    }

    // Text files the user agreed to load, under a memory cap far below what
    // holding them would take.
    void textFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("extra"); // address space the child may add
        QTest::addColumn<QString>("reason");
        QTest::newRow("2 GiB sparse file")
            << "sparse.txt" << (qint64(2) << 30) << 256 * kMiB << tooLargeReason();
        QTest::newRow("1.1 GB log")
            << "big.log" << qint64(1100000000) << 256 * kMiB << tooLargeReason();
        QTest::newRow("just past the file ceiling")
            << "over.txt" << kRecordFileLimit + 1 << 256 * kMiB << tooLargeReason();
        // Read in full (200 Mi characters), then found past the ceiling.
        QTest::newRow("200 MiB of text")
            << "long.txt" << 200 * kMiB << 1200 * kMiB << tooLargeReason();
        // Under the ceiling, but more than the cap leaves room for.
        QTest::newRow("100 MiB, little memory")
            << "tight.txt" << 100 * kMiB << 150 * kMiB << outOfMemoryReason();
    }
    void textFiles()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(qint64, extra);
        QFETCH(QString, reason);
        const QString file = path(name);
        QVERIFY(sparseFile(file, size, "first line\r\n"));
        const ChildOutcome outcome = runLimited(extra, [&](ImportCallbacks &callbacks) {
            Importer importer(m_db->conn(), path("z.ini"), callbacks);
            importer.importFile(file, true, true);
        });
        QFile::remove(file);
        QVERIFY2(outcome.exited, qPrintable(outcome.failure));
        QCOMPARE(outcome.messages, QStringList{cannotReadMessage(reason, file)});
        QCOMPARE(m_db->count(), 0); // no empty record in its place
    }

    // A folder import does not ask and does not tell: the file is skipped
    // with its log line, and the next file is imported.
    void batchKeepsTheLogLine()
    {
        QVERIFY(sparseFile(path("in/huge.txt"), qint64(2) << 30));
        QVERIFY(writeBytes(path("in/small.txt"), "small"));
        const ChildOutcome outcome = runLimited(256 * kMiB, [&](ImportCallbacks &callbacks) {
            Importer importer(m_db->conn(), path("z.ini"), callbacks);
            importer.importFolder(path("in"));
        });
        QFile::remove(path("in/huge.txt"));
        QVERIFY2(outcome.exited, qPrintable(outcome.failure));
        QCOMPARE(outcome.messages, QStringList());
        QCOMPARE(m_db->count(), 1);
        QCOMPARE(logMessages(), QStringList{"Over Sized:\t" + path("in/huge.txt")});
    }

    // 200,000 one-cell rows in column XFD: a 1 MB file whose text would take
    // 6.5 GB. The sheet is refused while it is built; empty cells cost nothing.
    void lastColumnWorkbook_data()
    {
        QTest::addColumn<bool>("values");
        QTest::addColumn<bool>("interactive");
        QTest::newRow("values, dropped") << true << true;
        QTest::newRow("values, in a folder import") << true << false;
        QTest::newRow("empty cells") << false << true;
    }
    void lastColumnWorkbook()
    {
        QFETCH(bool, values);
        QFETCH(bool, interactive);
        const QString book = path("wide/wide.xlsx");
        QVERIFY(QDir().mkpath(path("wide")));
        QVERIFY(writeXlsx(book, {{QStringLiteral("Sheet1"), lastColumnSheet(200000, values)},
                                 {QStringLiteral("Small"),
                                  "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>kept"
                                  "</t></is></c></row></sheetData>"}}));
        QVERIFY(QFileInfo(book).size() < 4 * kMiB);
        const ChildOutcome outcome = runLimited(1024 * kMiB, [&](ImportCallbacks &callbacks) {
            Importer importer(m_db->conn(), path("z.ini"), callbacks);
            if (interactive)
                importer.importFile(book, true, true);
            else
                importer.importFolder(path("wide"));
        });
        QVERIFY2(outcome.exited, qPrintable(outcome.failure));
        // The other sheet is imported either way.
        QCOMPARE(m_db->count(), 1);
        if (!values) {
            QCOMPARE(outcome.messages, QStringList());
            QCOMPARE(logMessages(), QStringList());
            return;
        }
        QCOMPARE(logMessages(), QStringList{"Over Sized:\t" + book + " (Sheet1)"});
        if (interactive)
            QCOMPARE(outcome.messages,
                     QStringList{cannotReadMessage(tooLargeReason(), book + "\r\nSheet1")});
        else
            QCOMPARE(outcome.messages, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestLargeInput)
#include "tst_largeinput.moc"
