/*
 * Runs a local HTTPS server on its own thread, whose answers a test sets per path: a fixed
 * response, a paced stream of bytes, or silence. Setters and request handlers meet in one shared
 * state behind a mutex, so paths can be changed while the server runs. Requests are recorded for
 * the test to inspect, and shutdown wakes handlers that are still waiting. A separate listener
 * covers the case of a peer that accepts connections at the TCP level but never speaks.
 */
#include "platform/shell/updater/support/https_server.hpp"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/files.hpp"
#include "support/wait.hpp"

namespace pb::test {

std::string fixture_path(const std::string& name) {
    return std::string(PB_TEST_SOURCE_DIR) + "/platform/shell/updater/fixtures/" + name;
}

// A missing file throws rather than returning empty bytes, so a test cannot go on with the wrong
// input.
std::string read_fixture(const std::string& name) {
    auto bytes = pb::testing::read_file(fixture_path(name));
    if (!bytes) throw std::runtime_error("missing fixture " + name);
    return std::move(*bytes);
}

// The mutex guards the maps, the silent set, the request list and the stop flag. The byte counter
// is atomic instead, because it is updated and read without the lock.
struct HttpsServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, Route> routes;
    std::map<std::string, Stream> streams;
    std::set<std::string> silent;
    std::vector<RecordedRequest> requests;
    // Streams and silent requests wait on this, and end when the server stops.
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<std::uint64_t> streamed{0};

    // Waits `d` or until the server stops; false when it stops.
    bool pause(std::chrono::milliseconds d) {
        std::unique_lock lock(mutex);
        // The predicate form returns the flag's value: a full wait yields false, negated to true.
        // If the server is already stopping, it returns false without waiting.
        return !wake.wait_for(lock, d, [&] { return stopping; });
    }
    // Sends the stream's pieces from `offset` on, up to `end` bytes in all.
    bool send(const Stream& stream, std::uint64_t offset, std::optional<std::uint64_t> end,
              httplib::DataSink& sink) {
        if (end && offset >= *end) return true;
        if (stream.every.count() > 0 && !pause(stream.every)) return false;
        std::uint64_t n = stream.piece;
        // Cuts the last piece to fit: with an end of 10 and pieces of 4, offsets 0, 4 and 8 send
        // 4, 4 and 2 bytes.
        if (end) n = std::min(n, *end - offset);
        const std::string piece(static_cast<std::size_t>(n), 'x');
        if (!sink.write(piece.data(), piece.size())) return false;
        streamed += n;
        // A chunked body has no length, so the sink must be told where it ends. An announced
        // length already tells the library, and a stream with no end never gets here.
        if (end && offset + n >= *end && !stream.announce) sink.done();
        return true;
    }
};

HttpsServer::HttpsServer(ServerCert cert) : m_impl(std::make_unique<Impl>()) {
    const std::string name = cert == ServerCert::Trusted ? "server" : "wrong-host";
    m_impl->server = std::make_unique<httplib::SSLServer>(fixture_path(name + ".pem").c_str(),
                                                          fixture_path(name + "-key.pem").c_str());
    if (!m_impl->server->is_valid()) throw std::runtime_error("the test server's certificate did not load");
    // The handlers hold the Impl pointer, which stays valid because the destructor joins the
    // server thread before the Impl is freed.
    Impl* impl = m_impl.get();
    // Matches every GET path and decides in a fixed order: silent, then stream, then route, then
    // 404. A path set up in two ways follows the earlier one.
    m_impl->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
        Route route;
        {
            std::unique_lock lock(impl->mutex);
            // Recorded before any waiting, so a request that is never answered still shows up in
            // requests().
            impl->requests.push_back(
                {req.path, req.get_header_value("User-Agent"), req.get_header_value("Accept")});
            if (impl->silent.count(req.path)) {
                // The wait releases the mutex, so other requests and the setters go on while this
                // one hangs.
                impl->wake.wait(lock, [&] { return impl->stopping; });
                return;
            }
            if (auto stream = impl->streams.find(req.path); stream != impl->streams.end()) {
                // Copied because the provider runs after this handler has returned and dropped the
                // lock, when the map entry may have been replaced. The lock must be gone by then,
                // since pause() takes the same mutex.
                const Stream s = stream->second;
                res.status = 200;
                if (s.announce) {
                    res.set_content_provider(
                        static_cast<std::size_t>(*s.announce), s.content_type,
                        [impl, s](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                            return impl->send(s, offset, s.announce, sink);
                        });
                } else {
                    res.set_chunked_content_provider(s.content_type,
                                                     [impl, s](std::size_t offset, httplib::DataSink& sink) {
                                                         return impl->send(s, offset, s.total, sink);
                                                     });
                }
                return;
            }
            auto it = impl->routes.find(req.path);
            if (it == impl->routes.end()) {
                res.status = 404;
                return;
            }
            route = it->second;
        }
        res.status = route.status;
        for (const auto& [k, v] : route.headers) res.set_header(k, v);
        if (!route.body.empty()) res.set_content(route.body, route.content_type.c_str());
    });
    // Binding before the thread starts means the port is known, and fixed, before anything else
    // can read it.
    m_impl->port = m_impl->server->bind_to_any_port("127.0.0.1");
    if (m_impl->port <= 0) throw std::runtime_error("the test server could not bind");
    m_impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    const auto started =
        pb::testing::Wait("the test server's start").every(std::chrono::milliseconds(2)).until([&] {
            return m_impl->server->is_running();
        });
    if (!started) throw std::runtime_error("the test server did not start");
}

HttpsServer::~HttpsServer() {
    {
        std::lock_guard lock(m_impl->mutex);
        // Set under the mutex so that a waiter cannot check the flag, miss the notification and
        // then sleep on. Waiters are woken before the join, which would otherwise wait for
        // handlers that are still blocked.
        m_impl->stopping = true;
    }
    m_impl->wake.notify_all();
    m_impl->server->stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

std::string HttpsServer::base_url() const {
    return "https://127.0.0.1:" + std::to_string(m_impl->port);
}

void HttpsServer::set_route(const std::string& path, Route route) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->routes[path] = std::move(route);
}

void HttpsServer::set_stream(const std::string& path, Stream stream) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->streams[path] = std::move(stream);
}

void HttpsServer::set_silent(const std::string& path) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->silent.insert(path);
}

std::uint64_t HttpsServer::streamed_bytes() const {
    return m_impl->streamed.load();
}

// Nothing here calls accept: the kernel completes connections into the backlog, so a client
// connects but gets no answer to its TLS handshake.
SilentListener::SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) throw std::runtime_error("no socket for the silent listener");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at zero, so bind picks a free one and getsockname reads it back. The calls
    // must run in this order, and the first failure skips the rest. The socket is closed by hand
    // because the destructor does not run when a constructor throws.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(m_fd);
        throw std::runtime_error("the silent listener could not listen");
    }
    m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    ::close(m_fd);
}

std::string SilentListener::base_url() const {
    return "https://127.0.0.1:" + std::to_string(m_port);
}

// Returns a copy made under the lock, so the caller can read it while new requests are still being
// recorded.
std::vector<RecordedRequest> HttpsServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

}  // namespace pb::test
