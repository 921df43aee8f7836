#pragma once

#include "startup/commandline.h"

#include <QStringList>

#include <functional>

class QApplication;

namespace zettors
{

class frmMain;

// Chooses the database and table of this run (the one used last, else the
// first database of the program folder, else a new default database) and
// fixes them in app(). A default database that cannot be created is
// reported in a message box; the run goes on with its name.
void settleDatabase();

// The window's first search, in the order of its initialisation: Order by
// Title from the settings, the table's columns, the search, the missing
// digests, then this start's command line (arguments without the program).
// An /add switch turns the clipboard text into a record with the given link;
// an /import folder and the paths go to importArguments, when it is set.
void initialiseMainWindow(frmMain &window, const QStringList &arguments,
                          const std::function<void(const FirstStartPlan &)> &importArguments = {});

// The rest of the start once the program files and the language are fixed:
// hands the command line to a running instance and returns 0, or becomes the
// running instance, settles the database, builds and initialises the main
// window (which then serves later starts' /add links and Paste New), shows
// it and runs the event loop.
int runMainWindow(QApplication &application);

} // namespace zettors
