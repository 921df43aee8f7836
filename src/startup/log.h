#pragma once

// The program's log file: one line per problem met where no one is asked,
// "date time<TAB>message<CR LF>", appended, never truncated.

#include <QString>

namespace zettors
{

// The line writeLog appends for this message now.
QString logLine(const QString &message);

// Appends the message to the log file fixed at start-up. Failures are ignored:
// the log must never stop what is being logged.
void writeLog(const QString &message);

} // namespace zettors
