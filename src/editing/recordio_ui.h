#pragma once

#include <QString>
#include <QtGlobal>

namespace zettors
{

class MainControls;

// The record operations as the window uses them: the store does the SQL, these
// put the outcome into the window (the list item, the flags, the status pane
// or a message box).

// Inserts text as a new record with a derived title and the given source link,
// or, without one, the hand-over link (which every insert uses up). On
// success the title is listed as item 0 with the new ID; on failure a message
// box shows the error. Returns the new ID, below 1 on failure.
qint32 insertRecordFromWindow(MainControls &window, const QString &text, const QString &link = {});

// Stores text (empty: the visible record box's text) and the type box into
// record id. On success clears the modified flag, disables the Save button
// and returns the stored title. On failure the error goes to the left status
// pane, the flag stays set so the edits are not taken for saved, and *ok is
// false.
QString storeRecordFromWindow(MainControls &window, qint32 id, const QString &text,
                              bool *ok = nullptr);

// The one way the pane's pending edits are kept before a command goes on to
// something else (a search, another record, closing, another database, an
// export, a new record, a move): the edits go into the shown record, or, when
// no stored record is shown, become a new record. Returns true when they are
// stored or nothing was pending. On false the caller stops: the edits stay in
// the pane, flagged, with Save enabled, and the reason stands in the left
// status pane.
bool storePendingEdits(MainControls &window);

} // namespace zettors
