#pragma once

// Export of records as text files, and the file names they get.

#include "startup/connstring.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace zettors
{

// The text with every character that does not belong in a file name replaced
// by a space (anything outside the printable ASCII range that the code page
// writes as one byte, and " ' * / : < > ? |), then runs of spaces made single.
// Characters the code page writes as several bytes, and the backslash, stay.
QString cleanFileName(const QString &text);

// A title longer than 128 characters keeps its first 125 and gets "...".
// Also shortened further, the same way, when the name would not fit the file
// system's 255-byte limit together with ".txt" and a second export's digits.
QString exportFileName(const QString &title);

// folder + "/" + name + ".txt", without a doubled separator when the folder
// is the root.
QString exportFilePath(const QString &folder, const QString &name);

// The name a second export of the same file gets: every ".txt" in the file
// name becomes the minutes and seconds of `now` ("mmss"), the record's
// position in the selection as two digits, and ".txt".
QString secondExportPath(const QString &path, int selectionIndex, const QDateTime &now);

// What the window knows when an export starts.
struct ExportSource {
    ConnectionState conn;
    qint32 currentId = 0;      // the current list item's record; 0 when there is none
    QList<qint32> selectedIds; // the selected list items' records, in list order
    // Stores the window's unsaved edits before any record is read; false when
    // they could not be stored, and then nothing is exported. Empty: nothing
    // to store.
    std::function<bool()> storeEdits;
};

struct ExportResult {
    QString lastPath;          // the last file written; empty when none
    int written = 0;           // files written
    bool stopped = false;      // the edits could not be stored: nothing was read or written
    QString statusText;        // a read error for the left status pane; empty without one
    QString showInFileManager; // the file to show selected in the file manager; empty: none
};

// Writes records to `folder` as UTF-8 text files with a byte order mark.
// With a file title (the external editor's case), the current record goes to
// <folder>/<title>.txt, replacing that file. Without one, every selected
// record goes to a file named after its cleaned title; a name that exists
// already gets the time digits of secondExportPath instead of being replaced.
// Records are written from the last selected to the first, so the file of the
// first selected record is the last path, and the one the file manager shows
// when `openFileManager` is set.
ExportResult exportRecords(const ExportSource &source, const QString &folder,
                           const QString &fileTitle, bool openFileManager);

// The fixed title of the file the external editor is given.
QString editorFileTitle(); // "Zettor"

} // namespace zettors
