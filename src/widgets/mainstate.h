#pragma once

#include <QString>
#include <QtGlobal>

class QCheckBox;

namespace zettors
{

// The main window's shared state: what a forms program would keep in control
// tags, as named fields. frmMain owns one; the command classes of the other
// folders are given it by reference.
struct MainState {
    // The record shown in the text pane, as decimal text; empty when the pane
    // shows no stored record (new unsaved text or nothing). One field for both
    // record boxes, so switching the wrap mode carries it without a copy.
    QString displayedRecordId;
    // Set by every change of the record text, cleared by save, the record
    // commands, showing a record and the search.
    bool modified = false;
    // Set when a record without a digest was read; makes the window fill the
    // missing digests.
    bool digestMissing = false;
    // Which text box the edit commands act on; -1 none.
    int popupTarget = -1;
    // The page the options dialog opens on.
    qint16 startTab = 0;
    // The pattern of the last inline find (cleared when the result pane closes).
    QString inlinePattern;
    // Through this the name input dialog receives its mode and returns the
    // typed name.
    QString exchangeSlot;
    // The hidden check box whose caption carries the hand-over link of a second
    // start into the next insert; set by frmMain.
    QCheckBox *chkSort = nullptr;

    // The displayed record ID as a number: 0 when none (or not a number).
    qint32 currentRecordId() const;
    void setDisplayedRecord(qint32 id) { displayedRecordId = QString::number(id); }
    void clearDisplayedRecord() { displayedRecordId.clear(); }
    bool showsStoredRecord() const { return !displayedRecordId.isEmpty(); }

    // The hand-over link lives in chkSort's caption; empty without the box.
    QString handOverLink() const;
    void setHandOverLink(const QString &link);
};

} // namespace zettors
