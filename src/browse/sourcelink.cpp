#include "browse/sourcelink.h"

#include <QFileInfo>

namespace zettors
{

bool isSourceAvailable(const QString &link)
{
    if (link.isEmpty())
        return false;
    // Anything that cannot be asked about counts as missing; QFileInfo never
    // throws and answers false for unreadable or malformed paths.
    if (QFileInfo(link).isFile())
        return true;
    return link.size() >= 5 && link.startsWith(QLatin1String("http"), Qt::CaseSensitive);
}

} // namespace zettors
