#include "platform/shell/updater/support/https_server.hpp"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "support/wait.hpp"

namespace pb::test {

std::string fixture_path(const std::string& name) {
    return std::string(PB_TEST_SOURCE_DIR) + "/platform/shell/updater/fixtures/" + name;
}

std::string read_fixture(const std::string& name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct HttpsServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, Route> routes;
    std::vector<RecordedRequest> requests;
};

HttpsServer::HttpsServer(ServerCert cert) : m_impl(std::make_unique<Impl>()) {
    const std::string name = cert == ServerCert::Trusted ? "server" : "wrong-host";
    m_impl->server = std::make_unique<httplib::SSLServer>(fixture_path(name + ".pem").c_str(),
                                                          fixture_path(name + "-key.pem").c_str());
    if (!m_impl->server->is_valid()) throw std::runtime_error("the test server's certificate did not load");
    Impl* impl = m_impl.get();
    m_impl->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
        Route route;
        {
            std::lock_guard lock(impl->mutex);
            impl->requests.push_back(
                {req.path, req.get_header_value("User-Agent"), req.get_header_value("Accept")});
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

std::vector<RecordedRequest> HttpsServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

}  // namespace pb::test
