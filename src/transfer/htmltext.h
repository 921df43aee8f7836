#pragma once

// The visible text of an HTML page, laid out in lines the way a browser's
// "copy all" gives it: blocks on lines of their own, <br> breaks a line,
// table cells separated by TAB, white space collapsed outside <pre>, the
// head, scripts, styles and comments left out, character references decoded.

#include <QString>

namespace zettors
{

// Lines end with LF.
QString htmlToText(const QString &html);

} // namespace zettors
