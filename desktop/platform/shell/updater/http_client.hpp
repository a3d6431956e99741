#pragma once
// The updater's HTTP client on libcurl (loaded by the first request): HTTPS
// only (redirects included), certificates and host names always verified, the
// environment's proxy rules; the body collected in one buffer or handed on in
// pieces. Every request is bounded (HttpLimits): a server that does not
// answer, answers too slowly or sends too much ends the request with an
// error instead of holding it or filling memory or disk.

#include <chrono>
#include <cstddef>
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

// The bounds of a request; the defaults are the program's, tests shorten them.
struct HttpLimits {
    // To reach the server, TLS included.
    std::chrono::milliseconds connect_timeout{30'000};
    // A transfer that moves fewer than `low_speed_bytes` a second for
    // `low_speed_time` ends (also one waiting for an answer that never comes).
    long low_speed_bytes = 1024;
    std::chrono::seconds low_speed_time{30};
    // The whole of a request whose body is collected (get), answer included.
    std::chrono::milliseconds collected_timeout{60'000};
    // The most body bytes collected in memory (get); a larger answer ends.
    std::size_t collected_max_bytes = std::size_t(4) << 20;
    // The most body bytes handed on in pieces (get_streamed): as many as the
    // package verifier keeps of a message. A body the server announces as
    // longer is refused before it comes; none is read past its announced size.
    std::uint64_t streamed_max_bytes = std::uint64_t(256) << 20;
};

struct HttpOptions {
    // Certificate authorities to trust instead of the system's (a build that
    // names its own, and tests reaching a loopback server with a test CA);
    // verification itself cannot be switched off.
    std::optional<std::filesystem::path> ca_file;
    HttpLimits limits = {};
};

struct HttpResponse {
    long status = 0;
    Bytes body;
};

class HttpClient {
public:
    explicit HttpClient(std::string user_agent, HttpOptions options = {});

    // GET `url` with the given Accept header. An error means the request could
    // not be made or finished (also when it took too long or its body is
    // larger than the limit); any status is a response.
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
    Result<long> perform(const std::string& url, std::string_view accept, Sink& sink, bool collected) const;

    std::string m_user_agent;
    HttpOptions m_options;
};

// The canonical reason phrase of an HTTP status ("Not Found"); HTTP/2 sends
// none, so the phrase comes from this table. Empty for unknown codes.
std::string_view reason_phrase(long status);

}  // namespace pb::shell::updater
