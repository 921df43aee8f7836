/*
 * Copies bytes between TCP clients and a Unix socket on one background thread. The constructor
 * opens the listener and starts the thread, which pairs each accepted client with an onward
 * connection and passes on what either end sends. The owner steers it through two atomic flags
 * that are read once a round, so an idle relay notices a change within about 20 ms. The pairs
 * belong to the thread alone.
 */
#include "support/silencingrelay.h"

#include "support/silentport.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

namespace zettors::test
{

SilencingRelay::SilencingRelay(const QString &socketPath) : m_socketPath(socketPath.toStdString())
{
    m_listener = listenOnLoopback(m_port);
    // Without a listener there is no thread, and the port stays 0.
    if (m_listener < 0)
        return;
    m_thread = std::thread([this] { run(); });
}

SilencingRelay::~SilencingRelay()
{
    // The thread has to end before the listener is closed, since it polls and accepts on that
    // descriptor.
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void SilencingRelay::run()
{
    // Each pair: the client's end and the server's (-1 until it is passed on).
    std::vector<std::pair<int, int>> pairs;
    auto connectOnward = [this]() {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and its last byte is left alone, so the path ends in a NUL.
        std::strncpy(address.sun_path, m_socketPath.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    };
    while (!m_quit) {
        // Read once for the whole round: the poll list and the copying below must agree on whether
        // the pairs are watched.
        const bool silent = m_silent;
        // Slot 0 is the listener; pair i has slots 1 + 2i (client) and 2 + 2i (server), so pair 2
        // sits at 5 and 6.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
        if (!silent) {
            for (auto &[client, server] : pairs) {
                // A client accepted during the silence gets its server only now; what it sent
                // meanwhile waited in the socket's buffer.
                if (server < 0)
                    server = connectOnward();
                watched.push_back({client, POLLIN, 0});
                watched.push_back({server, POLLIN, 0});
            }
        }
        if (::poll(watched.data(), watched.size(), 20) <= 0)
            continue;
        if (watched[0].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                pairs.push_back({client, silent ? -1 : connectOnward()});
        }
        if (silent)
            continue;
        std::vector<std::pair<int, int>> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            auto [client, server] = pairs[i];
            bool open = server >= 0;
            // A client accepted in this round has no slots yet; the size check leaves it for the
            // next round.
            for (size_t side = 0; side < 2 && open && 1 + 2 * i + side < watched.size(); ++side) {
                // Hang-ups and errors also go to read(), whose 0 or -1 then closes both ends of
                // the pair.
                if (!(watched[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[65536];
                const int from = side == 0 ? client : server;
                const int to = side == 0 ? server : client;
                const ssize_t got = ::read(from, buffer, sizeof buffer);
                open = got > 0;
                // write() may take only part of the data, so it goes on from where the last call
                // stopped.
                for (ssize_t sent = 0; open && sent < got;) {
                    const ssize_t n = ::write(to, buffer + sent, size_t(got - sent));
                    open = n > 0;
                    sent += n;
                }
            }
            if (open) {
                kept.push_back({client, server});
            } else {
                ::close(client);
                if (server >= 0)
                    ::close(server);
            }
        }
        pairs = kept;
    }
    for (const auto &[client, server] : pairs) {
        ::close(client);
        if (server >= 0)
            ::close(server);
    }
}

} // namespace zettors::test
