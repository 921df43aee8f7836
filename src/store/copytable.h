#pragma once

// Copies the records of one snippet table into another, on the same or on
// another engine (a notebook file to a server and back): every title, text,
// type, date, link and digest, in ID order, in batches.

#include "store/engine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zettors
{

struct CopyTableRequest {
    QString sourceConn, sourceTable;
    QString targetConn, targetTable;
    bool append = false; // a target that holds records is refused without it
    int batchSize = 1000;
};

struct CopyTableResult {
    qint64 copied = 0; // committed in the target
    qint64 total = 0;  // records in the source when the copy started
    EngineError error;
};

// progress(copied, total) after each committed batch. A target table that
// does not exist is created (a missing target file too).
CopyTableResult copyTable(const CopyTableRequest &request,
                          const std::function<void(qint64, qint64)> &progress = {});

// `zettors --copy-table "<source>" <table> "<target>" <table> [--append]`:
// the request, or nothing when the command line is not this command;
// `usage` is set when it is but its arguments are wrong.
std::optional<CopyTableRequest> copyTableCommand(const QStringList &arguments, QString &usage);

// Runs the command for main(): progress and the final count on standard
// output, errors on standard error; the exit status, or nothing when the
// command line is another one.
std::optional<int> runCopyTableCommand(int argc, char **argv);

} // namespace zettors
