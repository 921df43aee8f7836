#pragma once

#include <QString>

namespace zettors
{

// The text without its outer blanks. Only the space character counts: tabs,
// line breaks and other white space at either end are part of the text, as
// the command line, the settings, the search box and SQL values treat them.
inline QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace zettors
