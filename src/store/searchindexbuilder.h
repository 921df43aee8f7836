#pragma once

// The one worker thread of the program: it fills search indexes in the
// background, each job on its own connection, in short transactions, so the
// window keeps searching (by scanning) and writing while a notebook's index
// is built; and it builds a large server table's missing indexes. Nothing else runs on it, and it shares nothing with the window but
// the readiness of the indexes (searchIndexReady), which is guarded.

#include "startup/connstring.h"
#include "store/engine.h"

#include <QString>
#include <QStringList>

namespace zettors
{

// Queues a fill of the table's index (a job already queued for it is not
// repeated). A complete index costs two counts and is then marked ready.
void requestSearchIndexBuild(const QString &connString, const QString &table);
// Queues statements that build a server table's indexes, run in order on a
// connection of their own (a job already queued for the table is not
// repeated). A failure or a stop leaves the table as far as it got; the
// next request does the rest.
void requestServerIndexBuild(const QString &connString, const QString &table,
                             const QStringList &statements);
// While one exists (a folder import, say), the worker pauses between its
// chunks, so a batch that commits often never waits for the index.
class SearchIndexHold final
{
public:
    SearchIndexHold();
    ~SearchIndexHold();
    Q_DISABLE_COPY_MOVE(SearchIndexHold)
};
bool searchIndexBuildsHeld();

// Waits until no job is queued or running; false when the time ran out.
bool waitForSearchIndexBuilds(int timeoutMilliseconds);
// Cancels the running job, drops the queued ones and ends the thread; a later
// request starts it again. Also runs when the program ends.
void stopSearchIndexBuilds();

// The setting searchIndex: stores it; off drops every index of the current
// database, on creates the current table's index and queues its fill.
// Returns the failure of dropping or creating, if any.
EngineError applySearchIndexSetting(const ConnectionState &conn, bool on);

} // namespace zettors
