#pragma once

#include <QDateTime>
#include <QString>

namespace zettors
{

// The transformations the user applies to record text, as pure functions on
// CR LF text. Positions count a line break as two characters, as the record
// text boxes report them. The window glue lives in textcommands_ui.

// Switch Case: the text in upper or lower case. Every character is mapped on
// its own, so the result has the length of the input and a selection taken
// before the change still covers the same characters after it.
QString switchCase(const QString &text, bool upper);

// Join Lines: tabs at the start of lines go, then every CR LF is removed, so
// the lines run together with no separator.
QString joinLines(const QString &text);

// Compress Lines: runs of line breaks shrink to one, so empty lines go.
QString compressLines(const QString &text);

// The block Insert Date puts into the text: CR LF, "> ", the date and time as
// "yyyy-m-d HH:MM:SS" (month and day without leading zeros), CR LF.
QString insertDateText(const QDateTime &when);

// The characters of `text` from `start` to `end` (exclusive); empty when end
// is not greater than start. Positions outside the text are clamped.
QString selectedText(const QString &text, int start, int end);

} // namespace zettors
