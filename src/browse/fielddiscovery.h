#pragma once

// Finding the current table's columns before the first search, and bringing
// tables of older versions up to the seven columns (link and digest added).

#include "startup/connstring.h"
#include "store/engine.h"

#include <QStringList>

namespace zettors
{

struct FieldDiscovery {
    QStringList columns;        // the table's columns in the table's own order
    bool digestMissing = false; // ZTMD5 was just added: the digests must be filled
    EngineError error;          // kErrCannotOpen and kErrNoSuchTable make the window switch
    // The left status text for the other errors: "description (number)".
    QString statusText() const;
};

// Reads the column names, adds ZTLINK and ZTMD5 to a table with fewer than
// seven columns (each failure ignored) and makes sure the search indexes exist.
FieldDiscovery discoverFields(const ConnectionState &conn);

} // namespace zettors
