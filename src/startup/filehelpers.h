#pragma once

// Small file and text helpers used all over the program. None of them lets an
// error escape: a failure gives false, 0 or the text computed so far.

#include <QString>

namespace zettors
{

// True when the path exists and is not a folder.
bool fileExists(const QString &path);
// True when the path exists and is a folder.
bool folderExists(const QString &path);
// True when the path (after symbolic links) names a regular file: not a
// folder, pipe, socket or device, which a reader must never open (opening a
// pipe without a writer blocks for good).
bool isRegularFile(const QString &path);
// Deletes the file when it exists; true when it was deleted.
bool tryToKillFile(const QString &path);
// The file's size in bytes minus `amount`; 0 when it is no regular file or
// cannot be opened for reading.
qint64 getFileSize(const QString &path, qint32 amount = 0);
// True when the path lies on a fixed local disk (not removable, not a network share).
bool isFixedDisk(const QString &path);
// Trims spaces, then drops one leading and one trailing double quote, then one
// leading and one trailing single quote, each only where present.
QString trimQuotes(const QString &text);
// The arguments of a command line, one per line; lines joined by CR LF.
QString splitCommandLine(const QString &text); // lines joined by CR LF
// Whether `value` matches an entry of the comma-separated `list`: equal to it
// (exact) or containing it (not exact). Case-sensitive.
bool isInList(const QString &list, const QString &value, bool exact);

} // namespace zettors
