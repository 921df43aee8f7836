// Folder import benchmark: a generated folder of small text files (a quarter
// of them duplicates), and a folder of word-processor documents and
// workbooks written by the benchmark itself. Prints files per second and
// where the time went; asserts nothing.
//
//   bench_import [--files 10000] [--docx 200] [--xlsx 50] [--runs 3]

#include "../tests/officefixtures.h"
#include "common/corpus.h"
#include "common/smallfiles.h"

#include "startup/appstate.h"
#include "store/engine.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"
#include "transfer/importer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace zettors;
using namespace zettors::bench;

namespace
{

void writeOfficeTree(const QString &root, int documents, int workbooks)
{
    QRandomGenerator random(7);
    QDir().mkpath(root);
    for (int i = 0; i < documents; ++i) {
        QByteArray xml;
        for (int p = 0; p < 30; ++p)
            xml += "<w:p><w:r><w:t>" + smallFileText(random, 25).toUtf8() +
                   "</w:t></w:r><w:r><w:tab/>"
                   "<w:t>x</w:t></w:r></w:p>";
        xml += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r>"
               "<w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
        test::writeDocx(QStringLiteral("%1/doc%2.docx").arg(root).arg(i), xml);
    }
    for (int i = 0; i < workbooks; ++i) {
        QList<test::Sheet> sheets;
        QStringList shared;
        for (int s = 0; s < 3; ++s) {
            QByteArray xml = "<sheetData>";
            for (int r = 1; r <= 200; ++r) {
                xml += "<row r=\"" + QByteArray::number(r) + "\">";
                for (int c = 0; c < 6; ++c) {
                    const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r);
                    if (c % 2 == 0) {
                        shared.append(smallFileText(random, 2).trimmed());
                        xml += "<c r=\"" + ref + "\" t=\"s\"><v>" +
                               QByteArray::number(shared.size() - 1) + "</v></c>";
                    } else {
                        xml += "<c r=\"" + ref + "\" s=\"1\"><v>" +
                               QByteArray::number(random.bounded(100000) / 7.0) + "</v></c>";
                    }
                }
                xml += "</row>";
            }
            sheets.append({QStringLiteral("Sheet%1").arg(s + 1), xml + "</sheetData>"});
        }
        test::writeXlsx(QStringLiteral("%1/book%2.xlsx").arg(root).arg(i), sheets, shared);
    }
}

using Run = FolderImportRun;

Run importOnce(const QString &tree, const QString &dbFolder)
{
    QDir(dbFolder).removeRecursively();
    QDir().mkpath(dbFolder);
    const CreateDatabaseResult created =
        createDatabase(QStringLiteral("bench.mdb"), dbFolder, QStringLiteral("103"), false);
    ConnectionState conn;
    conn.connString = connStringFor(created.path);
    conn.table = created.table;
    conn.dbFolder = dbFolder;
    return runFolderImport(conn, tree, dbFolder + QStringLiteral("/bench.ini"));
}

void report(const char *label, const QList<Run> &runs)
{
    QList<Run> sorted = runs;
    std::sort(sorted.begin(), sorted.end(),
              [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    // The median run is shown whole, so its breakdown belongs to its time. At least one run is
    // needed; with an even number this is the slower of the middle two.
    const Run &median = sorted.at(sorted.size() / 2);
    const FolderImportResult &r = median.result;
    const double total = double(r.totalNs);
    // Reading and tidying have no counter here; they are what remains of the total. A total of
    // 1000 with 50 for the scan, 600 for the database and 50 for duplicates leaves 300, or 30%.
    const double reading = total - double(r.scanNs + r.databaseNs + r.duplicatesNs);
    std::printf("%-28s %6d files %6d records %5d duplicates  %8.3f s  %9.0f files/s\n", label,
                r.files, r.records, r.duplicates.removed, median.seconds, r.files / median.seconds);
    std::printf("%-28s scan %5.1f%%  reading+tidying %5.1f%%  inserts+commit %5.1f%%  "
                "duplicate removal %5.1f%%\n",
                "", 100.0 * double(r.scanNs) / total, 100.0 * reading / total,
                100.0 * double(r.databaseNs) / total, 100.0 * double(r.duplicatesNs) / total);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int files = 10000, documents = 200, workbooks = 50, runs = 3;
    const QStringList args = application.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--files")
            files = args[i + 1].toInt();
        else if (args[i] == u"--docx")
            documents = args[i + 1].toInt();
        else if (args[i] == u"--xlsx")
            workbooks = args[i + 1].toInt();
        else if (args[i] == u"--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir work;
    app().logFile = work.filePath(QStringLiteral("bench.log"));
    const QString textTree = work.filePath(QStringLiteral("text"));
    const QString officeTree = work.filePath(QStringLiteral("office"));
    writeSmallFileTree(textTree, files);
    writeOfficeTree(officeTree, documents, workbooks);
    std::printf("Folder import, median of %d runs (inserts+commit include the normaliser and "
                "the digest that insertRecord applies)\n",
                runs);
    QList<Run> text, office;
    for (int i = 0; i < runs; ++i) {
        text.append(importOnce(textTree, work.filePath(QStringLiteral("db"))));
        office.append(importOnce(officeTree, work.filePath(QStringLiteral("db"))));
    }
    report("small text files", text);
    report(".docx and .xlsx files", office);
    return 0;
}
