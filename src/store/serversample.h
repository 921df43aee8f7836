#pragma once

// Rows drawn at random from a large snippet table on a server, for the
// search to tell the trigrams in most rows from the rare ones. Drawn once
// per table and connection, again after a while.

#include "store/trigramchoice.h"

#include <QString>

namespace zettors
{

class Connection;

// The sample of a column (named as the program names it); empty for a
// table too small for it to matter, on a file, or when it cannot be read.
const TextSample &serverColumnSample(Connection &db, const QString &table, const QString &column);

} // namespace zettors
