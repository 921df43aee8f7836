#pragma once

#include "startup/appstate.h"

#include <QString>

namespace zettors
{

// Every user-facing text is an English/Chinese pair; the language flag fixed
// at start-up picks one. Literals are UTF-8.
inline QString L(const char *english, const char *chinese)
{
    return QString::fromUtf8(app().chinese ? chinese : english);
}

inline QString L(const QString &english, const QString &chinese)
{
    return app().chinese ? chinese : english;
}

} // namespace zettors
