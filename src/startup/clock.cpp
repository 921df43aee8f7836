/*
 * now() calls the function stored by setSource(), or reads the system clock while none or an empty
 * one is stored.
 */
#include "startup/clock.h"

namespace zettors
{

namespace
{
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> fn;
    return fn;
}
} // namespace

QDateTime Clock::now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void Clock::setSource(std::function<QDateTime()> fn)
{
    source() = std::move(fn);
}

} // namespace zettors
