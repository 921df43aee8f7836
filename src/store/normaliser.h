#pragma once

#include <QString>

namespace zettors
{

// Tidies white space and line breaks of a text before it is stored. The
// stored body is digested after this, so these rules also decide which
// records count as duplicates: the result must stay exactly as it is, step
// for step (see normaliser.cpp). Line breaks come out as CR LF, and a text
// with LF line breaks comes out as the same text with CR LF ones.
QString trimText(const QString &text);

// The text as typed, for storing without tidying: every line break (CR LF,
// lone CR, lone LF) made CR LF and the line breaks at its end removed;
// everything else, blanks and indentation included, stays.
QString keepShape(const QString &text);

// Replaces control characters, judged by their code in the ANSI code page,
// by spaces, and characters that code page cannot encode by "?". The length
// never changes.
QString cleanCtrlChars(const QString &text);

// The code of the character at `pos` of `text` (a surrogate pair counts as
// one character, whichever half `pos` names), as ansiCharCodeAt gives it.
using CharCodeFunction = int (*)(const QString &text, qsizetype pos);

// cleanCtrlChars with the codes taken from `codeOf` instead of the configured
// ANSI code page; each distinct character is asked once per call.
QString cleanCtrlChars(const QString &text, CharCodeFunction codeOf);

} // namespace zettors
