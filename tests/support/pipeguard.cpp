/*
 * A background thread looks every 50 ms whether the grace period since the last restart is over;
 * from then on it opens and closes each pipe's writing end, round after round, until the
 * destructor stops it. The mutex covers the start time and the released list, which the test's own
 * thread uses too.
 */
#include "support/pipeguard.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace zettors::test
{

// The thread is the last member, so watch() starts with all others built.
PipeGuard::PipeGuard(QStringList pipes, std::chrono::milliseconds grace)
    : m_pipes(std::move(pipes)), m_grace(grace), m_start(std::chrono::steady_clock::now()),
      m_thread([this] { watch(); })
{
}

PipeGuard::~PipeGuard()
{
    m_stop = true;
    m_thread.join();
}

void PipeGuard::restart()
{
    std::lock_guard lock(m_mutex);
    m_start = std::chrono::steady_clock::now();
}

QStringList PipeGuard::released() const
{
    std::lock_guard lock(m_mutex);
    return m_released;
}

void PipeGuard::watch()
{
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            std::lock_guard lock(m_mutex);
            if (std::chrono::steady_clock::now() - m_start < m_grace)
                continue;
        }
        for (const QString &pipe : m_pipes) {
            // Without a reader this fails at once (ENXIO).
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                continue;
            ::close(fd);
            std::lock_guard lock(m_mutex);
            m_released.append(pipe);
        }
    }
}

} // namespace zettors::test
