#pragma once

#include <QString>

namespace zettors
{

// True when the link can be opened: an existing file (not a folder), or an
// address of at least five characters that begins with "http" in lower case.
bool isSourceAvailable(const QString &link);

} // namespace zettors
