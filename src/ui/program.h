#pragma once

class QApplication;

namespace zettors
{

// The entry point's work: fixes the program files, settles language and
// database, shows the main window and runs the event loop.
int runProgram(QApplication &application);

} // namespace zettors
