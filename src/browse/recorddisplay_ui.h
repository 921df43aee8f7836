#pragma once

#include <QObject>

#include <functional>

class QAction;

namespace zettors
{

class MainControls;
class RecordTextBox;
class TitleList;

// Shows the record behind the title list's current item: its text in the
// visible record box, its date and type, its source link in the right status
// pane and the View Source entries when the source can be opened. Before a
// different record is shown, edits of the one being left may be saved.
class RecordDisplay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordDisplay)

public:
    RecordDisplay(MainControls &window, TitleList &list);
    ~RecordDisplay() override;

    // The visible record text box; every read or write of the record text
    // goes through it.
    RecordTextBox *txtTarget() const;

    // The list's click: runs whenever an item is made current.
    void lstHeads_Click();
    void showRecord(qint32 id);

    // "View So&urce" (F2); opening the source belongs to the viewer commands.
    QAction *mnu_viewsrc = nullptr;

    // Fills the digests of the listed records and clears the digest-missing
    // marker; installed by the window's start. Empty: the marker stays.
    std::function<void()> fillDigests;

    // Records whose shown text is longer than this many characters are put
    // into the pane piecewise (RecordTextBox::loadBoxText); laying such a
    // text out at once would hold the window for seconds.
    static constexpr qsizetype kPiecewiseCharacters = 1 << 20;

protected:
    // Esc stops a piecewise load, wherever the focus is.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadStarted();
    void loadProgress(int percent);
    void loadEnded(RecordTextBox *box, bool complete);
    void stopLoading();
    void endLoadWatch();

    MainControls &m_window;
    TitleList &m_list;
    // While a record is put into the pane piecewise: the wait cursor is set,
    // Esc is watched, and the status pane shows the progress; the status
    // text from before comes back when the load is complete.
    bool m_watchingLoad = false;
    QString m_statusBeforeLoad;
    // The last text the load put into the status pane: its progress, or
    // that it stopped.
    QString m_progressCaption;
};

// The text the pane shows for a record: the title, an empty line and the text
// when both are there and the text does not already begin with the title;
// otherwise the text alone.
QString displayText(const QString &title, const QString &text);

// Marks where the literal parts of a full-text search keyword occur in the
// box (replacing earlier marks) and, with bringIntoView, puts the caret on the
// first of them in the middle of the box. An empty keyword (the search did
// not look into the bodies) leaves no marks.
void markKeywordHits(RecordTextBox *box, const QString &keyword, bool bringIntoView);

// Empties the pane once no record is shown any more: the text and its record
// ID, the date label and type box, the source link, View Source (its button
// and F2), the modified flag and the Save button.
void clearShownRecord(MainControls &window);

// The date label's form of a stored date: "yyyy-mm-dd hh:mm". Text that is
// not a date is shown as it is.
QString dateLabelText(const QString &generalDate);

} // namespace zettors
