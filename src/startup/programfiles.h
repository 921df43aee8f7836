#pragma once

// Where the program keeps its files. A copy whose executable sits in a
// writable folder is portable and keeps everything beside the executable; an
// installed copy keeps its settings in the user's configuration folder and its
// databases, log and hand-over file in the user's data folder.

#include <QString>

namespace zettors
{

struct ProgramFiles {
    bool portable = false;
    QString programFolder; // databases, log and hand-over file live here
    QString programName;   // the executable's file name without extension
    QString programFile;   // the executable itself
    QString settingsFile;
    QString logFile;
    QString handOverFile;
};

// Whether a copy whose executable is in this folder runs portable.
bool isPortableFolder(const QString &executableFolder);

// The locations for the executable at this path. Pure: creates nothing.
ProgramFiles locateProgramFiles(const QString &executablePath);

// Fixes the locations for the executable at this path (the running one) in
// app(), creating the folders an installed copy uses.
void setProgramFiles(const QString &executablePath);

} // namespace zettors
