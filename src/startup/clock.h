#pragma once

#include <QDateTime>
#include <functional>

namespace zettors
{

// The one source of "now" for everything the program stamps with a date.
// Tests replace it to get fixed, advancing times without sleeping.
class Clock final
{
public:
    static QDateTime now();
    static void setSource(std::function<QDateTime()> source); // empty: the system clock
};

} // namespace zettors
