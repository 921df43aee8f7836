#pragma once

#include <QString>

namespace zettors
{

// The record text is CR LF text: a line break is two characters, and every
// position (selection, caret, find offset) counts it as two. A text editor
// widget holds one character per line break instead. These conversions are
// the only place where the two models meet.
//
// Going into the box, a CR LF pair, a lone CR and a lone LF each become one
// line break, because the box can hold no other kind; read back, each is a
// CR LF pair. A stored text with stray CRs or LFs therefore reads back with
// proper line breaks, and its positions are those of the text read back.

// CR LF text -> box text with '\n' as the only line break.
QString toBoxText(const QString &crlfText);
// Box text with '\n' line breaks -> CR LF text. A document's raw text marks
// its line breaks with another character (the paragraph separator); that
// one is given as lineBreak, which saves a copy of a long text.
QString toCrlfText(const QString &boxText, QChar lineBreak = u'\n');

// Where a slice of a text (box or CR LF text) that starts at `from` and
// holds at most `most` characters should end, for putting a long text into a
// box piecewise: just after its last LF, or, in a line longer than that,
// where neither a surrogate pair nor a CR LF pair is split; the text's end
// when that is within reach. Slices so cut convert to box text one by one
// just as the whole text would.
qsizetype sliceEnd(const QString &text, qsizetype from, qsizetype most);

// A position in the CR LF form of boxText -> the same place in boxText.
// A position between the CR and the LF of a break falls before the break.
// Positions are clamped to the text.
int boxPosition(const QString &boxText, int crlfPosition);
// A position in boxText -> the same place in its CR LF form (clamped).
int crlfPosition(const QString &boxText, int boxPosition);

} // namespace zettors
