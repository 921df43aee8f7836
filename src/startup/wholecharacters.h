#pragma once

#include <QString>

namespace zettors
{

// The first `length` code units of the text, one fewer when the cut would
// split a surrogate pair: half a character is stored as a replacement mark.
inline QString leftWhole(const QString &text, qsizetype length)
{
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate() &&
        text.at(length).isLowSurrogate())
        --length;
    return text.left(length);
}

} // namespace zettors
