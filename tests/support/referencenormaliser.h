#pragma once

// The normaliser's rules done the slow, literal way: one replacement loop per
// rule, in the order the rules are listed in store/normaliser.cpp. Quadratic;
// for short texts only.

#include "store/normaliser.h"

#include <QString>

namespace zettors::test
{

QString referenceTrimText(QString text);
// The text with a CR put before every LF that follows no CR. (Done by hand:
// a regular expression finds nothing in text that is not valid UTF-16.)
QString crBeforeLoneLf(QString text);
// Position by position; on a control code every occurrence of that character
// in the whole text is replaced. A surrogate pair is one character.
QString referenceCleanCtrlChars(const QString &text, CharCodeFunction codeOf);

// A code page with every kind of code, chosen by the character itself so that
// the reference and the real function see the same page: ASCII as itself, a
// few single bytes above 128, double-byte CJK, and unencodable characters
// (Hangul, one emoji, lone surrogate halves).
int madeUpCharCode(const QString &text, qsizetype pos);

} // namespace zettors::test
