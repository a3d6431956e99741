/*
 * Runs a small proxy on background threads for the life of one object. The constructor binds and
 * starts an accept loop, which gives each connection a thread of its own; that thread reads the
 * request head, records the target, then either refuses or relays bytes. The threads share a stop
 * flag, polled at least about every 50 ms while idle, and a mutex-guarded list of targets. The
 * destructor raises the flag and joins every thread before the members go away.
 */
#pragma once
// A loopback HTTP proxy that tunnels a CONNECT to one host and port to a
// loopback port and refuses every other with 403, so a client that honours
// the proxy settings reaches a loopback server under a name its certificate
// carries and nothing else. Every CONNECT target is recorded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pb::testing {

class TunnelProxy {
public:
    // Tunnels "CONNECT `target`" (as "host:port") to 127.0.0.1:`port`.
    TunnelProxy(std::string target, int port) : m_target(std::move(target)), m_to(port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the kernel pick a free port; getsockname then writes the chosen one back
        // into addr. If any step fails, m_port stays 0 and no thread starts, so callers check
        // port() > 0 before use.
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_fd, 16) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TunnelProxy() {
        // The order matters: the serving thread is joined first, so nothing can add to m_tunnels
        // while the loop below walks it. The listening socket is closed last, once no thread polls
        // it.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (auto& t : m_tunnels) t.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    // The threads capture this, so the object has to stay at one address.
    TunnelProxy(const TunnelProxy&) = delete;
    TunnelProxy& operator=(const TunnelProxy&) = delete;

    int port() const { return m_port; }
    // Returns a copy taken under the lock, so it may be called while tunnels are still recording.
    std::vector<std::string> targets() const {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        return addr;
    }

    // A send may take only part of the data, so this repeats from where it stopped. MSG_NOSIGNAL
    // turns a write to a closed peer into a false result instead of a SIGPIPE that would end the
    // test process.
    static bool send_all(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    void serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The timeout lets the loop look at m_stop again even when no client connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            m_tunnels.emplace_back([this, c] { tunnel(c); });
        }
    }

    // Reads the request head, then splices both ways until either side ends.
    void tunnel(int client) {
        std::string head;
        char buf[16384];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 && !m_stop) {
            pollfd q{client, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        const std::string line = head.substr(0, head.find("\r\n"));
        const std::string prefix = "CONNECT ";
        // For "CONNECT localhost:443 HTTP/1.1" the prefix is 8 long and the next space is at 21,
        // so 13 characters are taken: "localhost:443". Any other request is recorded as its whole
        // first line.
        const std::string target =
            line.rfind(prefix, 0) == 0
                ? line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size())
                : line;
        {
            // Recorded before the comparison, so refused targets are listed too.
            std::lock_guard lock(m_mutex);
            m_targets.push_back(target);
        }
        int server = -1;
        if (target == m_target) {
            server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr = loopback(m_to);
            if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(server);
                server = -1;
            }
        }
        if (server < 0) {
            const std::string refused = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
            (void)send_all(client, refused.data(), refused.size());
            ::close(client);
            return;
        }
        const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
        bool open = send_all(client, ok.data(), ok.size());
        // Bytes the client sent after its head belong to the tunnel.
        const std::size_t body = head.find("\r\n\r\n") + 4;
        if (open && body < head.size()) open = send_all(server, head.data() + body, head.size() - body);
        while (open && !m_stop) {
            pollfd q[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(q, 2, 50) <= 0) continue;
            for (int i = 0; i < 2 && open; ++i) {
                // A hang-up or error also leads to recv, whose result of 0 or less ends the
                // tunnel.
                if (!(q[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::recv(q[i].fd, buf, sizeof buf, 0);
                // Index 1 - i is the opposite socket: client bytes go to the server and the
                // reverse.
                open = n > 0 && send_all(q[1 - i].fd, buf, static_cast<std::size_t>(n));
            }
        }
        ::close(server);
        ::close(client);
    }

    std::string m_target;
    int m_to = 0;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_tunnels;  // only the serving thread adds to it
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
};

}  // namespace pb::testing
