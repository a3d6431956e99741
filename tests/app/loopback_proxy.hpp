#pragma once
// A loopback listener standing in for an HTTP proxy: it keeps the first line
// of each connection (a CONNECT for HTTPS) and closes it, so a client that
// honours the proxy settings never reaches the real host. It takes the
// connections one at a time in the order they came.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pb::testing {

class LoopbackProxy {
public:
    LoopbackProxy() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_fd, 8) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackProxy() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    int port() const { return m_port; }
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Waits until every connection made before the call has been read: a
    // marker connection of its own queues behind them and is awaited (and
    // left out of requests()). False when the marker did not come in time.
    bool settle(std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        const std::string marker = "PB-SETTLE " + std::to_string(++m_markers);
        const int c = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(m_port));
        const bool sent = c >= 0 && ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                          ::write(c, (marker + "\r\n").data(), marker.size() + 2) ==
                              static_cast<ssize_t>(marker.size() + 2);
        if (c >= 0) ::close(c);
        if (!sent) return false;
        std::unique_lock lock(m_mutex);
        const bool seen = m_changed.wait_for(lock, deadline, [&] {
            for (const auto& r : m_requests)
                if (r == marker) return true;
            return false;
        });
        std::erase(m_requests, marker);
        return seen;
    }

private:
    void serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            std::string head;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (head.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 10) <= 0) continue;
                char buf[256];
                const auto n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                head.append(buf, static_cast<std::size_t>(n));
            }
            ::close(c);
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head.substr(0, head.find("\r\n")));
            m_changed.notify_all();
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    int m_markers = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_requests;
};

}  // namespace pb::testing
