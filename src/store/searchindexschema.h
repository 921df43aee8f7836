#pragma once

// The schema objects of the search index, shared by its parts (not used
// outside src/store).

#include "store/engine.h"

#include <QString>

namespace zettors
{

// The FTS5 size table of an index table: it holds exactly the indexed IDs.
QString searchIndexSizeTable(const QString &indexTable);
// An SQL expression for the watermark: the highest ID the trigram index
// holds, or a value below every ID when it holds none.
QString watermarkSql(const QString &table);
// Forgets the readiness of every index of the file (searchIndexReady).
void forgetSearchIndexesOf(const QString &dbPath);

} // namespace zettors
