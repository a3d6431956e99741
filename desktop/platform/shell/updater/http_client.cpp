/*
 * Performs HTTPS GET requests through the run-time loaded libcurl, either collecting the body or
 * passing it on piece by piece. Both ways fill a Sink and go through perform(), which sets up a
 * handle and blocks until the transfer ends. Meanwhile libcurl calls write_body() for each piece,
 * and the Sink carries the byte count and the reason for a stop back to perform(). An HTTP error
 * status such as 404 is a normal result here; only a request that could not be completed gives an
 * error.
 */
#include "platform/shell/updater/http_client.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/shell/updater/curl_api.hpp"

namespace pb::shell::updater {
namespace {

// The deleters carry the function table because the cleanup functions are reached only through it.
struct CurlDeleter {
    const CurlApi* curl;
    void operator()(CURL* h) const { curl->curl_easy_cleanup(h); }
};
struct SlistDeleter {
    const CurlApi* curl;
    void operator()(curl_slist* l) const { curl->curl_slist_free_all(l); }
};

}  // namespace

// Either collects the body in `body` or hands it to `pieces`, up to
// `max_bytes`.
struct HttpClient::Sink {
    // The handle and the table are set by perform(), before the transfer starts.
    CURL* handle = nullptr;
    // Callers set either this or `pieces`; write_body() looks at `pieces` first.
    Bytes* body = nullptr;
    const BodySink* pieces = nullptr;
    bool reserved = false;
    const CurlApi* curl = nullptr;
    std::uint64_t max_bytes = 0;
    // Never passes max_bytes, which keeps the subtraction in write_body() from wrapping.
    std::uint64_t received = 0;
    // Tells perform() that the limit caused the stop, since curl itself reports just a write
    // error.
    bool too_large = false;
};

namespace {

// Called by libcurl, whose C frames no exception may cross, hence noexcept and the catch below.
// Returning fewer bytes than were given ends the transfer.
size_t write_body(char* data, size_t size, size_t count, void* user) noexcept {
    auto* sink = static_cast<HttpClient::Sink*>(user);
    const size_t n = size * count;
    // Compares with the room left, so no sum can overflow. With a limit of 100 and 90 received, a
    // piece of 10 passes and one of 11 is refused whole.
    if (n > sink->max_bytes - sink->received) {
        sink->too_large = true;
        return 0;  // makes curl fail the transfer
    }
    sink->received += n;
    try {
        if (sink->pieces != nullptr) {
            // The status goes along with each piece, so the receiver can tell an error page from
            // the wanted body before keeping it.
            long status = 0;
            sink->curl->curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
            return (*sink->pieces)(status, {reinterpret_cast<const std::uint8_t*>(data), n}) ? n : 0;
        }
        if (!sink->reserved) {
            // Set before the attempt, so the length is looked up for the first piece only.
            sink->reserved = true;
            // Stays negative when the server announces no length; the vector then grows as pieces
            // come.
            curl_off_t length = -1;
            // The announced length, which cannot pass the limit, saves copies.
            if (sink->curl->curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                    CURLE_OK &&
                length > 0 && static_cast<std::uint64_t>(length) <= sink->max_bytes)
                sink->body->reserve(static_cast<size_t>(length));
        }
        sink->body->insert(sink->body->end(), reinterpret_cast<const std::uint8_t*>(data),
                           reinterpret_cast<const std::uint8_t*>(data) + n);
    } catch (...) {
        return 0;  // makes curl fail the transfer with a write error
    }
    return n;
}

}  // namespace

// Brings the loading and global initialisation of libcurl forward. The result can be dropped
// because perform() asks again and reports the same failure.
void init_http_globals() {
    (void)curl_api();
}

HttpClient::HttpClient(std::string user_agent, HttpOptions options)
    : m_user_agent(std::move(user_agent)), m_options(std::move(options)) {}

Result<HttpResponse> HttpClient::get(const std::string& url, std::string_view accept) const {
    HttpResponse response;
    Sink sink;
    sink.body = &response.body;
    sink.max_bytes = m_options.limits.collected_max_bytes;
    // The body is filled while perform() runs. On an error the response is discarded with whatever
    // had arrived.
    PB_TRY_ASSIGN(response.status, perform(url, accept, sink, true));
    return response;
}

Result<long> HttpClient::get_streamed(const std::string& url, std::string_view accept,
                                      const BodySink& sink) const {
    // Pieces handed over before a failure are not taken back, so on an error the caller must
    // discard what it stored.
    Sink pieces;
    pieces.pieces = &sink;
    pieces.max_bytes = m_options.limits.streamed_max_bytes;
    return perform(url, accept, pieces, false);
}

Result<long> HttpClient::perform(const std::string& url, std::string_view accept, Sink& sink,
                                 bool collected) const {
    auto loaded = curl_api();
    if (!loaded.ok()) return Err{"error sending request for url (" + url + "): " + loaded.error()};
    const CurlApi& curl = **loaded;
    // Each request has its own handle, so no options or connections carry over to the next one.
    std::unique_ptr<CURL, CurlDeleter> handle(curl.curl_easy_init(), CurlDeleter{&curl});
    if (!handle) return Err{"could not create an HTTP request"};
    CURL* h = handle.get();

    std::string accept_header = "Accept: " + std::string(accept);
    std::unique_ptr<curl_slist, SlistDeleter> headers(curl.curl_slist_append(nullptr, accept_header.c_str()),
                                                      SlistDeleter{&curl});
    if (!headers) return Err{"could not create an HTTP request"};

    sink.handle = h;
    sink.curl = &curl;
    // Starts empty, so an empty buffer after a failure means curl gave no detail and the general
    // text for the code is used.
    char error_buffer[CURL_ERROR_SIZE] = {};

    // Every option must take: a library that ignored the https-only or the
    // verification options would quietly send the request less safely.
    CURLcode set = CURLE_OK;
    // The first failure sticks and the remaining options are skipped. curl_easy_setopt is variadic
    // and converts nothing, so each value must already have the exact type curl expects, hence 1L
    // and the casts.
    const auto option = [&](CURLoption opt, auto value) {
        if (set == CURLE_OK) set = curl.curl_easy_setopt(h, opt, value);
    };
    option(CURLOPT_URL, url.c_str());
    option(CURLOPT_PROTOCOLS_STR, "https");
    // Checked for redirects too, so an https address cannot lead on to a plain http one.
    option(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    option(CURLOPT_FOLLOWLOCATION, 1L);
    option(CURLOPT_MAXREDIRS, 10L);
    option(CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted.
    option(CURLOPT_SSL_VERIFYHOST, 2L);
    if (m_options.ca_file) option(CURLOPT_CAINFO, m_options.ca_file->c_str());
    option(CURLOPT_USERAGENT, m_user_agent.c_str());
    // curl keeps pointers to the header list, the sink and the error buffer without copying them,
    // so they must live until the transfer is over.
    option(CURLOPT_HTTPHEADER, headers.get());
    option(CURLOPT_WRITEFUNCTION, &write_body);
    option(CURLOPT_WRITEDATA, &sink);
    option(CURLOPT_ERRORBUFFER, error_buffer);
    // Signals cannot be used for name-resolution time-outs on a worker thread.
    option(CURLOPT_NOSIGNAL, 1L);
    const HttpLimits& limits = m_options.limits;
    option(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
    // Together with the next option, ends a transfer that stays below this many bytes per second
    // for the given number of seconds.
    option(CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    option(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
    // Only collected requests have a limit on total time; a streamed one may take as long as it
    // keeps moving.
    if (collected) option(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.collected_timeout.count()));
    // A body announced as larger is refused before it comes; write_body
    // counts the rest.
    if (sink.max_bytes <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
        option(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.max_bytes));
    if (set != CURLE_OK)
        return Err{std::string("could not set up the HTTP request: ") + curl.curl_easy_strerror(set)};

    const CURLcode code = curl.curl_easy_perform(h);
    // Tested before the general failure. An announced length over the limit gives
    // CURLE_FILESIZE_EXCEEDED, while an unannounced one is caught by write_body() and would
    // otherwise read as a write error.
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return Err{"error sending request for url (" + url + "): the response is larger than " +
                   std::to_string(sink.max_bytes) + " bytes"};
    if (code != CURLE_OK) {
        std::string detail =
            error_buffer[0] != '\0' ? std::string(error_buffer) : curl.curl_easy_strerror(code);
        return Err{"error sending request for url (" + url + "): " + detail};
    }
    long status = 0;
    // After redirects this is the status of the last response.
    curl.curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// The views point at string literals and stay valid. A status not listed, such as 306, gives an
// empty view, so callers must allow for having no phrase.
std::string_view reason_phrase(long status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 102:
            return "Processing";
        case 103:
            return "Early Hints";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "Non-Authoritative Information";
        case 204:
            return "No Content";
        case 205:
            return "Reset Content";
        case 206:
            return "Partial Content";
        case 207:
            return "Multi-Status";
        case 208:
            return "Already Reported";
        case 226:
            return "IM Used";
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 305:
            return "Use Proxy";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 418:
            return "I'm a teapot";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Entity";
        case 423:
            return "Locked";
        case 424:
            return "Failed Dependency";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 506:
            return "Variant Also Negotiates";
        case 507:
            return "Insufficient Storage";
        case 508:
            return "Loop Detected";
        case 510:
            return "Not Extended";
        case 511:
            return "Network Authentication Required";
        default:
            return {};
    }
}

}  // namespace pb::shell::updater
