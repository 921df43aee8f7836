#pragma once

// Where the program keeps its files. A portable copy keeps everything beside
// the executable; it is marked by its settings file (<name>.ini) or a file
// named "portable" in the executable's folder, which must be writable. Any
// other copy is installed: its settings live in the user's configuration
// folder, its databases, log and hand-over file in the user's data folder.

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

// The file whose presence beside the executable makes a copy portable.
QString portableMarkerName(); // "portable"

// Whether the copy named `programName` whose executable is in this folder
// runs portable.
bool isPortableFolder(const QString &executableFolder, const QString &programName);

// The locations for the executable at this path. Pure: creates nothing.
ProgramFiles locateProgramFiles(const QString &executablePath);

// Fixes the locations for the executable at this path (the running one) in
// app(), creating the folders an installed copy uses.
void setProgramFiles(const QString &executablePath);

} // namespace zettors
