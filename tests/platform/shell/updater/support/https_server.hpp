#pragma once
// A loopback HTTPS server for the updater's tests, with the test CA's
// certificate. Routes answer with a fixed status, headers and body; every
// request's headers are recorded.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pb::test {

struct Route {
    Route(int status_ = 200, std::string body_ = {}, std::string content_type_ = "application/octet-stream",
          std::map<std::string, std::string> headers_ = {})
        : status(status_),
          body(std::move(body_)),
          content_type(std::move(content_type_)),
          headers(std::move(headers_)) {}

    int status;
    std::string body;
    std::string content_type;
    std::map<std::string, std::string> headers;
};

struct RecordedRequest {
    std::string path;
    std::string user_agent;
    std::string accept;
};

enum class ServerCert { Trusted, WrongHost };

class HttpsServer {
public:
    explicit HttpsServer(ServerCert cert = ServerCert::Trusted);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // "https://127.0.0.1:<port>"
    std::string base_url() const;
    void set_route(const std::string& path, Route route);
    std::vector<RecordedRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Paths of the checked-in fixtures.
std::string fixture_path(const std::string& name);
std::string read_fixture(const std::string& name);

}  // namespace pb::test
