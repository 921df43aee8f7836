// Drives the import, search and export paths over a folder of real files and
// leaves what they stored for an outside comparison (scripts/realfiles-check).
//
//   bench_realfiles import --folder DIR --work DIR --tidy 0|1 [--codepage NAME] [--import-only]
//       folder import into WORK/real.mdb, then a per-file reading pass that
//       names every file whose reading and tidying took over a second
//       (--import-only: the folder import alone, for timing it from outside)
//   bench_realfiles search --work DIR --words FILE
//       FILE: lines "id<TAB>word"; names every record a search misses
//   bench_realfiles dump --folder DIR --work DIR --out DIR --tidy 0|1
//       the text of every file, as it would be stored, large ones included
//   bench_realfiles export --work DIR --out DIR
//       every record exported on its own into OUT/<id>/

#include "common/corpus.h"

#include "browse/titlequery.h"
#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "startup/textcodec.h"
#include "store/engine.h"
#include "store/records.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"
#include "transfer/exporter.h"
#include "transfer/importer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>

using namespace zettors;
using namespace zettors::bench;

namespace
{

QString argument(const QStringList &args, const char *name)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

long peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

ConnectionState openWork(const QString &work)
{
    ConnectionState conn;
    conn.dbFolder = work;
    conn.connString = connStringFor(QDir(work).filePath(QStringLiteral("real.mdb")));
    conn.table = QStringLiteral("real");
    return conn;
}

int runImport(const QString &folder, const QString &work, const QString &tidy, bool importOnly)
{
    QDir().mkpath(work);
    writeSetting(Setting::tidyText, tidy);
    // Each run starts from an empty notebook of its own.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(QDir(work).filePath(QStringLiteral("real.mdb") + QLatin1String(suffix)));
    const CreateDatabaseResult created =
        createDatabase(QStringLiteral("real.mdb"), work, QStringLiteral("103"), false);
    if (created.table.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(created.messageText()));
        return 1;
    }
    ConnectionState conn = openWork(work);
    conn.table = created.table;
    QElapsedTimer timer;
    timer.start();
    Importer importer(conn, app().settingsFile, {});
    const FolderImportResult result = importer.importFolder(folder);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (importOnly) {
        std::printf("folder import: %d files, %d records, %.2f s\n", result.files, result.records,
                    seconds);
        return 0;
    }
    waitForSearchIndexBuilds(3600 * 1000);
    std::printf("folder import: %d files, %d records, %d ignored, %d duplicates removed, "
                "%.2f s (scan %.2f, database %.2f, duplicates %.2f); index ready after %.2f s; "
                "peak RSS %ld MB\n",
                result.files, result.records, result.ignored, result.duplicates.removed, seconds,
                result.scanNs / 1e9, result.databaseNs / 1e9, result.duplicatesNs / 1e9,
                double(timer.nsecsElapsed()) / 1e9, peakRssMb());

    // Each file read again on its own, to find the slow ones.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    int slow = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString extension = QFileInfo(path).suffix().toLower();
        timer.restart();
        qsizetype size = 0;
        if (plainTextExtensions().split(u',').contains(extension)) {
            size = storedBody(getTxtFile(path)).body.size();
        } else if (documentExtensions().split(u',').contains(extension)) {
            size = importer.getWordFile(path, false).size();
        } else if (workbookExtensions().split(u',').contains(extension)) {
            const ExcelResult sheets = importer.getExcelFile(path, false, false);
            for (const QString &text : sheets.texts)
                size += text.size();
        } else {
            continue;
        }
        const double fileSeconds = double(timer.nsecsElapsed()) / 1e9;
        if (fileSeconds > 1.0) {
            ++slow;
            std::printf("slow: %.2f s, %lld bytes, %lld characters: %s\n", fileSeconds,
                        qlonglong(QFileInfo(path).size()), qlonglong(size), qPrintable(path));
        }
    }
    std::printf("files over 1 s: %d; peak RSS %ld MB\n", slow, peakRssMb());
    return 0;
}

int runSearch(const QString &work, const QString &wordsFile)
{
    QFile file(wordsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    const ConnectionState conn = openWork(work);
    // What the window does when it opens the table: the index is checked
    // (and caught up) before searches may use it.
    requestSearchIndexBuild(conn.connString, conn.table);
    waitForSearchIndexBuilds(3600 * 1000);
    int asked = 0, missed = 0, indexed = 0;
    double slowestMs = 0;
    QString slowest;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(u'\t');
        if (parts.size() != 2)
            continue;
        TitleQuery query;
        query.columns = {QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT"),
                         QStringLiteral("ZTLINK")};
        query.keyword = searchKeyword(parts.at(1));
        bool usedIndex = false;
        QElapsedTimer timer;
        timer.start();
        const TitleQueryResult result = dbQuery(conn, query, &usedIndex);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (ms > slowestMs) {
            slowestMs = ms;
            slowest = parts.at(1);
        }
        ++asked;
        indexed += usedIndex ? 1 : 0;
        const qint32 id = parts.at(0).toInt();
        const bool found = std::any_of(result.rows.begin(), result.rows.end(),
                                       [id](const TitleRow &row) { return row.id == id; });
        if (!found || result.error.isError()) {
            ++missed;
            std::printf("missed: id %d word \"%s\" (%lld rows%s%s)\n", id,
                        qPrintable(parts.at(1)), qlonglong(result.rows.size()),
                        usedIndex ? ", index" : ", scan",
                        result.error.isError() ? qPrintable(QStringLiteral(", ") + result.messageText()) : "");
        }
    }
    std::printf("searches: %d, missed %d, through the index %d, slowest %.1f ms (\"%s\")\n", asked,
                missed, indexed, slowestMs, qPrintable(slowest));
    return 0;
}

int runExport(const QString &work, const QString &out)
{
    const ConnectionState conn = openWork(work);
    Connection db(conn.connString);
    QList<qint32> ids;
    sqlite3_stmt *stmt = nullptr;
    if (!db.handle() ||
        sqlite3_prepare_v2(db.handle(), "SELECT ID FROM real ORDER BY ID", -1, &stmt, nullptr) !=
            SQLITE_OK) {
        std::fprintf(stderr, "cannot list the records\n");
        return 1;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ids << sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    int written = 0;
    for (qint32 id : ids) {
        ExportSource source;
        source.conn = conn;
        source.currentId = id;
        source.selectedIds = {id};
        const QString folder = QDir(out).filePath(QString::number(id));
        QDir().mkpath(folder);
        const ExportResult result = exportRecords(source, folder, QString(), false);
        written += result.written;
        if (result.written != 1)
            std::printf("not exported: id %d %s\n", id, qPrintable(result.statusText));
    }
    std::printf("exported %d of %lld records\n", written, qlonglong(ids.size()));
    return 0;
}

// The text each file gives (plain text of any size), as it would be stored, into
// OUT/<file name>.out (sheets one after another, each after a line "== name").
int runDump(const QString &folder, const QString &work, const QString &out, const QString &tidy)
{
    writeSetting(Setting::tidyText, tidy);
    QDir().mkpath(out);
    Importer importer(openWork(work), app().settingsFile, {});
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString extension = QFileInfo(path).suffix().toLower();
        QString text;
        QElapsedTimer timer;
        timer.start();
        if (plainTextExtensions().split(u',').contains(extension)) {
            text = storedBody(getTxtFile(path)).body;
        } else if (documentExtensions().split(u',').contains(extension)) {
            text = importer.getWordFile(path, false);
        } else if (workbookExtensions().split(u',').contains(extension)) {
            const ExcelResult sheets = importer.getExcelFile(path, false, false);
            for (int i = 0; i < sheets.count; ++i)
                text += QStringLiteral("== ") + sheets.names.value(i) + u'\n' + sheets.texts.value(i);
        } else {
            continue;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (seconds > 1.0)
            std::printf("slow: %.2f s, %lld bytes: %s\n", seconds,
                        qlonglong(QFileInfo(path).size()), qPrintable(path));
        QFile file(QDir(out).filePath(QFileInfo(path).fileName() + QStringLiteral(".out")));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }
    std::printf("peak RSS %ld MB\n", peakRssMb());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString work = argument(args, "--work");
    if (args.size() < 2 || work.isEmpty()) {
        std::fprintf(stderr, "usage: bench_realfiles import|search|export --work DIR ...\n");
        return 1;
    }
    QDir().mkpath(work);
    app().logFile = QDir(work).filePath(QStringLiteral("real.log"));
    app().settingsFile = QDir(work).filePath(QStringLiteral("real.ini"));
    // As the program starts: the code page named (empty: the locale's).
    setAnsiCodePage(argument(args, "--codepage"));
    if (args.at(1) == u"import")
        return runImport(argument(args, "--folder"), work, argument(args, "--tidy"),
                         args.contains(QLatin1String("--import-only")));
    if (args.at(1) == u"dump")
        return runDump(argument(args, "--folder"), work, argument(args, "--out"),
                       argument(args, "--tidy"));
    if (args.at(1) == u"search")
        return runSearch(work, argument(args, "--words"));
    if (args.at(1) == u"export")
        return runExport(work, argument(args, "--out"));
    return 1;
}
