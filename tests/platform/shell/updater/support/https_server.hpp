#pragma once
// A loopback HTTPS server for the updater's tests, with the test CA's
// certificate. Routes answer with a fixed status, headers and body; every
// request's headers are recorded.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

// A body sent in pieces: `piece` bytes every `every`, chunked and `total`
// bytes in all (none: for ever), or, when `announce` is set, that many bytes
// with that Content-Length.
struct Stream {
    std::size_t piece = 1;
    std::chrono::milliseconds every{0};
    std::optional<std::uint64_t> total = std::nullopt;
    std::optional<std::uint64_t> announce = std::nullopt;
    std::string content_type = "application/json";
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
    void set_stream(const std::string& path, Stream stream);
    // Requests for `path` are read and never answered while the server runs.
    void set_silent(const std::string& path);
    std::vector<RecordedRequest> requests() const;
    // The body bytes the streams have handed to their connections so far.
    std::uint64_t streamed_bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A loopback TCP port that takes connections and never says a word, so a
// TLS handshake with it never ends.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    // "https://127.0.0.1:<port>"
    std::string base_url() const;

private:
    int m_fd = -1;
    int m_port = 0;
};

// Paths of the checked-in fixtures.
std::string fixture_path(const std::string& name);
std::string read_fixture(const std::string& name);

}  // namespace pb::test
