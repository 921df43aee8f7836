#pragma once

// The generated folder of small text files the import benchmarks read: the
// same files on every machine.

#include "startup/connstring.h"
#include "transfer/importer.h"

#include <QRandomGenerator>
#include <QString>

namespace zettors::bench
{

// Words from a small mixed English and Chinese vocabulary, a line break
// every twelve.
QString smallFileText(QRandomGenerator &random, int words);

// 100 files per folder, two levels deep, of 20 to 220 words; every fourth
// file repeats an earlier body exactly.
void writeSmallFileTree(const QString &root, int files);

// One folder import through the program's importer, timed; the search index
// builds it queued are stopped afterwards so the next run has the cores.
struct FolderImportRun {
    FolderImportResult result;
    double seconds = 0;
};
FolderImportRun runFolderImport(const ConnectionState &conn, const QString &tree,
                                const QString &settingsFile);

} // namespace zettors::bench
