// Memory of imports at and past the one-record ceiling: each import runs in a
// child process, and its peak resident memory (ru_maxrss) and time are
// printed with what the import said. Asserts nothing.
//
//   bench_largeinput [--megabytes 100]

#include "../tests/officefixtures.h"

#include "startup/appstate.h"
#include "store/engine.h"
#include "store/tables.h"
#include "transfer/importer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zettors;

namespace
{

// Runs one import per forked child, so that each peak memory figure belongs to a single import and
// a child that dies takes only its own row with it. The child sends the text returned by
// importOne() through a pipe; the parent collects it, waits for the child and prints the row with
// the resource usage the kernel reports. main prepares one database file that all the children
// write to, and creates each input just before it is measured.
void measure(const char *name, const std::function<QString()> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    QElapsedTimer timer;
    timer.start();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Line breaks become bars so that a message of several lines stays on one row. The child
        // leaves through _exit(), which does not flush stdio, so output buffered before the fork
        // is not printed twice.
        const QByteArray said = work().toUtf8().replace("\r\n", " | ");
        if (::write(fds[1], said.constData(), size_t(said.size())) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray said;
    char buffer[1024];
    // The pipe is drained before the wait: a child blocked on a full pipe would never exit. The
    // loop ends when the last write end closes, which is why the parent has closed its own copy
    // above.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    // wait4() fills in the usage of this one child, whereas getrusage() for children would give
    // the largest peak of all so far.
    struct rusage usage = {};
    ::wait4(child, &status, 0, &usage);
    // Linux reports ru_maxrss in KiB, so 204800 prints as 200.0 MiB. A child killed by a signal,
    // for instance for want of memory, has not exited normally and its text is replaced.
    std::printf("%-34s peak %7.1f MiB  %6.2f s  %s\n", name, double(usage.ru_maxrss) / 1024.0,
                double(timer.nsecsElapsed()) / 1e9,
                WIFEXITED(status) ? said.constData() : "(the child died)");
}

// The import of one file, answering Yes to the large-file question; what it
// told the user, or how many records it stored.
QString importOne(const ConnectionState &conn, const QString &path)
{
    QString told;
    ImportCallbacks callbacks;
    callbacks.ask = [](const QString &) { return true; };
    callbacks.tell = [&](const QString &message) { told += message; };
    callbacks.insertFailed = [&](const QString &message) { told += message; };
    Importer importer(conn, QString(), callbacks);
    importer.importFile(path, true, true);
    // Any message takes precedence over the count, so a refusal or a failed insert shows in the
    // row.
    if (!told.isEmpty())
        return told;
    // The count covers the whole table, so a later row includes the records that earlier children
    // stored.
    Connection db(conn.connString);
    Statement count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(conn.table)));
    return count.next() ? QStringLiteral("%1 record(s) stored").arg(count.integer(0)) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    qint64 megabytes = 100;
    const QStringList args = application.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--megabytes")); at >= 0)
        megabytes = args.value(at + 1).toLongLong();
    QTemporaryDir folder;
    app().logFile = folder.filePath(QStringLiteral("zettors.log"));
    ConnectionState conn;
    conn.table = QStringLiteral("Memo");
    conn.connString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                      folder.filePath(QStringLiteral("bench.mdb"));
    {
        // The block closes this connection before the first fork; an open database connection must
        // not be carried into a child.
        Connection db(conn.connString, Connection::Mode::Create);
        if (!db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(quoteIdentifier(conn.table), snippetTableColumns()))) {
            std::printf("cannot create the table\n");
            return 1;
        }
    }

    // A text file of real lines, under the ceiling: read, tidied, stored.
    const QString text = folder.filePath(QStringLiteral("log.txt"));
    {
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        const QByteArray line = "2026-12-18 23:59:59 INFO worker 17 finished job 4711 in 12 ms\r\n";
        // The shift binds tighter than the comparison: 100 << 20 is 104,857,600 bytes. Writing
        // stops with the first line that reaches the target.
        for (qint64 written = 0; written < megabytes << 20; written += line.size())
            file.write(line);
    }
    measure(qPrintable(QStringLiteral("%1 MiB text file").arg(megabytes)),
            [&] { return importOne(conn, text); });
    QFile::remove(text);

    const QString sparse = folder.filePath(QStringLiteral("sparse.txt"));
    {
        QFile file(sparse);
        file.open(QIODevice::WriteOnly);
        // Setting the length to 2 << 30 = 2,147,483,648 bytes writes no data, so the file takes
        // hardly any disk space where the file system supports holes.
        file.resize(qint64(2) << 30);
    }
    measure("2 GiB sparse text file", [&] { return importOne(conn, sparse); });
    QFile::remove(sparse);

    // 200,000 one-cell rows in column XFD.
    QByteArray sheet = "<sheetData>";
    // XFD is the last of the 16,384 columns a sheet can have. A reader that filled in the empty
    // cells would have to hold about 3.3 billion of them for these 200,000.
    for (int r = 1; r <= 200000; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\"><c r=\"XFD" + n +
                 "\" t=\"inlineStr\"><is><t>x</t></is></c>"
                 "</row>";
    }
    sheet += "</sheetData>";
    const QString book = folder.filePath(QStringLiteral("wide.xlsx"));
    test::writeXlsx(book, {{QStringLiteral("Sheet1"), sheet}});
    measure("workbook, 200,000 cells in XFD", [&] { return importOne(conn, book); });
    return 0;
}
