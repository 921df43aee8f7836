#pragma once

// Wall-clock timing for the benchmarks: each figure is the median of several
// runs, so one run slowed by the page cache or the scheduler does not move it.

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <functional>

namespace zettors::bench
{

// The middle value; for an even count, the mean of the two middle ones.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

// Median wall time of runs calls of work, in units of perNanoseconds
// nanoseconds; prepare, when given, runs untimed before each call.
inline double medianTime(double perNanoseconds, int runs, const std::function<void()> &work,
                         const std::function<void()> &prepare = {})
{
    QList<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / perNanoseconds);
    }
    return median(times);
}

inline double medianMs(int runs, const std::function<void()> &work,
                       const std::function<void()> &prepare = {})
{
    return medianTime(1e6, runs, work, prepare);
}

inline double medianSeconds(int runs, const std::function<void()> &work)
{
    return medianTime(1e9, runs, work);
}

inline double medianMicroseconds(int runs, const std::function<void()> &work)
{
    return medianTime(1e3, runs, work);
}

} // namespace zettors::bench
