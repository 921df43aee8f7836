#pragma once

// Pinning records to the top of the title list and releasing them. Both work
// on the selected records' IDs over one connection; the window re-runs the
// search afterwards (only after success).

#include "startup/connstring.h"
#include "store/engine.h"

#include <QList>

namespace zettors
{

// Reported when the commands are given no record.
inline constexpr qint64 kErrNothingSelected = 9;

struct StickyResult {
    QString operation; // "setStickyRecs" or "ClearStickyRecs"
    int done = 0;      // records handled before a failure stay handled
    EngineError error;
    // "operation - description (number)"; empty without error.
    QString statusText() const;
};

// Stores "yyyyMMddHHmmss" of Clock::now(), taken anew per record, in ZTTYPE.
StickyResult setStickyRecs(const ConnectionState &conn, const QList<qint32> &ids);
// Empties ZTTYPE; when ZTLINK names an existing file, ZTDATE becomes that
// file's modification time.
StickyResult ClearStickyRecs(const ConnectionState &conn, const QList<qint32> &ids);

} // namespace zettors
