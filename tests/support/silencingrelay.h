#pragma once

// A TCP port on the loopback that passes every connection on to a local
// socket (the test server's) until it is told to go silent: from then on it
// takes new connections and keeps the old ones open but says nothing and
// reads nothing, as a network that went away under an open session. Told to
// speak again, it passes on what waited meanwhile.

#include <QString>

#include <atomic>
#include <string>
#include <thread>

namespace zettors::test
{

class SilencingRelay final
{
public:
    explicit SilencingRelay(const QString &socketPath);
    ~SilencingRelay();
    SilencingRelay(const SilencingRelay &) = delete;
    SilencingRelay &operator=(const SilencingRelay &) = delete;

    int port() const { return m_port; } // 0 when it could not listen
    void setSilent(bool silent) { m_silent = silent; }

private:
    void run();

    std::string m_socketPath;
    int m_listener = -1;
    int m_port = 0;
    std::atomic_bool m_silent{false};
    std::atomic_bool m_quit{false};
    std::thread m_thread;
};

} // namespace zettors::test
