#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace zettors
{

// Finding a regular expression inside the shown record. The record text is CR
// LF text and every offset here counts a line break as two characters, as the
// record text boxes do. The window glue lives in inlinefind_ui.

// The result list holds at most this many matches.
inline constexpr int MaxInlineMatches = 32767;
// A search that runs longer than this stops with the matches found so far.
inline constexpr int InlineFindBudgetMs = 2000;

struct InlineMatch {
    int offset = 0; // 0-based, in the whole CR LF text
    QString text;

    bool operator==(const InlineMatch &) const = default;
};

struct InlineSearch {
    enum class Outcome {
        Done,       // every match listed (possibly none)
        TooMany,    // the list is full; the matches stop at the limit
        BadPattern, // the pattern does not compile; nothing listed
        Stopped,    // keepGoing said no; the matches found until then
    };
    Outcome outcome = Outcome::Done;
    QList<InlineMatch> matches;
};

// Runs the pattern over the text, ignoring letter case, every line (split at
// CR LF) its own subject, so "^" and "$" anchor at each line's start and end.
// Empty matches are left out. A match's offset is where the engine found it:
// the line's start plus the match's place in the line. At most `limit`
// matches are listed; a further one makes the outcome TooMany.
// keepGoing, when given, is asked before every step of the engine (each line
// and each further match); false ends the search as Stopped. A pattern that
// backtracks without end costs the engine its step limit on every line, so
// a step stays short while a whole search can take minutes.
InlineSearch searchInline(const QString &crlfText, const QString &pattern,
                          int limit = MaxInlineMatches,
                          const std::function<bool()> &keepGoing = {});

// A result item's text: the offset in decimal, " > ", the match text.
QString inlineItemText(const InlineMatch &match);
// The match text of an item: everything after the first " > " (empty when
// the text has none).
QString inlineItemMatchText(const QString &itemText);

// The status text after a search that found `count` (> 0) matches, in the
// interface language.
QString inlineFoundText(int count);
// The status text when the matches outgrow the list.
QString tooManyMatchesText();
// The status text when a search ran out of time or was stopped with Esc.
QString searchStoppedText();

// The item Find Previous chooses: the last whose offset is smaller than the
// caret, else the last item. Find Next: the first whose offset is greater
// than the caret, else the first. -1 for an empty list.
int findPreviousItem(const QList<int> &offsets, int caret);
int findNextItem(const QList<int> &offsets, int caret);

// What Find Inline proposes for the find box: the selected text of the record
// box without outer spaces; when that is empty the search box text; when that
// is empty too the clipboard text. Only its first line is kept. A proposal
// with spaces in it loses its outer spaces and has every inner space replaced
// by ".*", so several words match in order with anything between them.
QString inlineFindProposal(const QString &selectedText, const QString &searchBoxText,
                           const QString &clipboardText);

// One entry of the regular-expression character menu: the caption (the part
// after the tab shows in the menu's right column) and the tag it inserts.
struct RegExCharEntry {
    QString caption;
    QString tag;

    bool operator==(const RegExCharEntry &) const = default;
};

// The entries of a help text: every line with a tab is one entry, in order,
// captioned with the whole line and tagged with the part before the tab.
QList<RegExCharEntry> regExCharEntries(const QString &helpText);
// What choosing an entry types into the find box: its tag without any "...".
QString regExCharInsertion(const QString &tag);

} // namespace zettors
