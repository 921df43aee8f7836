#pragma once

// Keeps a test from hanging on a named pipe that something opened for
// reading: once a grace period has passed, it opens the pipes' writing end
// now and then, which lets a blocked reader go on (and records the pipe).
// Brief non-blocking opens, which are fine, are over long before the grace
// period ends.

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace zettors::test
{

class PipeGuard final
{
public:
    explicit PipeGuard(QStringList pipes,
                       std::chrono::milliseconds grace = std::chrono::seconds(2));
    ~PipeGuard();
    PipeGuard(const PipeGuard &) = delete;
    PipeGuard &operator=(const PipeGuard &) = delete;

    // The grace period starts again.
    void restart();
    // The pipes a reader had opened, one entry each time.
    QStringList released() const;

private:
    void watch();

    const QStringList m_pipes;
    const std::chrono::milliseconds m_grace;
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_start;
    QStringList m_released;
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

} // namespace zettors::test
