#pragma once
// The updater's HTTP client on libcurl (loaded by the first request): HTTPS
// only (redirects included), certificates and host names always verified, the
// environment's proxy rules, no time-out; the body collected in one buffer or
// handed on in pieces.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/shell/updater/updater_service.hpp"

namespace pb::shell::updater {

// Loads libcurl and initialises its process-wide state, once; a request
// does this itself on first use, on whichever thread makes it. There is
// deliberately no clean-up, since a detached thread may use libcurl until
// the process ends.
void init_http_globals();

struct HttpOptions {
    // Certificate authorities to trust instead of the system's. Only tests
    // set it, to reach a loopback server with a test CA; verification itself
    // cannot be switched off.
    std::optional<std::filesystem::path> ca_file;
};

struct HttpResponse {
    long status = 0;
    Bytes body;
};

class HttpClient {
public:
    explicit HttpClient(std::string user_agent, HttpOptions options = {});

    // GET `url` with the given Accept header. An error means the request could
    // not be made or finished; any status is a response.
    Result<HttpResponse> get(const std::string& url, std::string_view accept) const;

    // Receives the body piece by piece with the response's status; false
    // stops the transfer, which then fails.
    using BodySink = std::function<bool(long status, std::span<const std::uint8_t> piece)>;
    // The same request with the body handed to `sink` as it arrives; the
    // status once it is complete.
    Result<long> get_streamed(const std::string& url, std::string_view accept, const BodySink& sink) const;

    // Where a transfer's body goes; defined with the client.
    struct Sink;

private:
    Result<long> perform(const std::string& url, std::string_view accept, Sink& sink) const;

    std::string m_user_agent;
    HttpOptions m_options;
};

// The canonical reason phrase of an HTTP status ("Not Found"); HTTP/2 sends
// none, so the phrase comes from this table. Empty for unknown codes.
std::string_view reason_phrase(long status);

}  // namespace pb::shell::updater
