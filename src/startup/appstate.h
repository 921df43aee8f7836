#pragma once

#include "startup/connstring.h"

#include <QString>

namespace zettors
{

// What start-up fixes once for the whole run: file locations, language, and
// the database connection. One instance, reached through app().
struct AppState {
    bool portable = false;      // everything beside the executable (its folder is writable)
    QString programFolder;      // the executable's folder, or the XDG data folder when installed
    QString programName;        // the executable's file name without extension
    QString programFile;        // full path of the running executable
    QString settingsFile;       // <config folder>/<name>.ini
    QString logFile;            // <program folder>/<name>.log
    QString handOverFile;       // <program folder>/snippet.tmp
    bool chinese = false;       // language flag: every user text in Chinese
    bool systemChinese = false; // the system's default interface language is zh_CN
    ConnectionState conn;       // connection string, current table, database folder, template
};

AppState &app();

} // namespace zettors
