#pragma once

#include "startup/commandline.h"

#include <QStringList>

#include <functional>

namespace zettors
{

class frmMain;

// Chooses the database and table of this run (the one used last, else the
// first database of the program folder, else a new default database) and
// fixes them in app(). A default database that cannot be created is
// reported in a message box; the run goes on with its name.
void settleDatabase();

// How long a statement waits for another program's lock while the window
// starts: a notebook locked elsewhere must not keep the window from showing.
inline constexpr int kStartBusyTimeout = 150;

// The window's first search, in the order of its initialisation: Order by
// Title from the settings, the table's columns, the search, the missing
// digests, then this start's command line (arguments without the program).
// An /add switch turns the clipboard text into a record with the given link;
// an /import folder and the paths go to importArguments, when it is set.
void initialiseMainWindow(frmMain &window, const QStringList &arguments,
                          const std::function<void(const FirstStartPlan &)> &importArguments = {});

} // namespace zettors
