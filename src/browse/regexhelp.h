#pragma once

#include <QString>

namespace zettors
{

// The regular-expression help text: a title line, an empty line, then one
// line per character or class, its tag and a tab before its description.
// Lines end with CR LF. The same texts are the program's string resources
// 110 (Chinese) and 111 (English); chinese picks the Chinese one.
QString regExHelpText(bool chinese);

} // namespace zettors
