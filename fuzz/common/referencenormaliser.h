#pragma once

// The normaliser's rules done the slow, literal way: one replacement loop per
// rule, in the order the rules are listed in editing/normaliser.cpp. Quadratic;
// for short texts only.

#include "editing/normaliser.h"

#include <QString>

namespace zettors::fuzz
{

QString referenceTrimText(QString text);
// Position by position; on a control code every occurrence of that character
// in the whole text is replaced. A surrogate pair is one character.
QString referenceCleanCtrlChars(const QString &text, CharCodeFunction codeOf);

} // namespace zettors::fuzz
