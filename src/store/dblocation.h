#pragma once

// The start-up choice of database and table: the database used last when its
// file still exists, else the first database file of the program folder, else
// a new default database there.

#include "startup/connstring.h"

#include <QString>

#include <functional>

namespace zettors
{

struct DbLocationInput {
    QString programFolder;
    QString dbConn;  // the dbConn setting (empty when absent)
    QString dbTable; // the dbTable setting (empty when absent)
    // The dbParent setting read with the given default (absent: the default).
    std::function<QString(const QString &defaultFolder)> dbParent;
    QString templateId = QStringLiteral("103");
    bool chinese = false; // names the default database's first table
};

struct DbLocation {
    ConnectionState state;       // connection string, table, database folder, template
    bool createdDefault = false; // the default database was created (or tried)
    QString creationMessage;     // the message box text when creating it failed
    QString settingProblem;      // why the dbConn setting was not used, when it named a folder
    // Why the server notebook of dbConn was not taken (the server's message);
    // the local notebook is open instead. For the left status pane.
    QString serverMessage;
};

// A server connection string in dbConn is taken when the server answers
// within its connect timeout (5 s); otherwise the local notebook is chosen
// as for a missing file, and serverMessage says why.
DbLocation chooseDatabase(const DbLocationInput &input);

// An installed copy keeps its notebooks in its own data folder. When
// notebooks lie beside the executable nonetheless (a copy unpacked into a
// folder it may not write), that folder; the database menu lists them too.
// Empty for a portable copy or when there are none.
QString notebookFolderBesideProgram();
// The status text that says so once at start-up: where the notebook lives
// now and that those beside the program are in the database menu; empty when
// there is nothing to say.
QString installedCopyNote();

} // namespace zettors
