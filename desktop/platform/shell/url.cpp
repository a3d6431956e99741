/*
 * Parses and resolves URLs with Boost.URL, then normalises the result and writes out its text
 * again. Both entry points end in the same conversion, which copies each component out of Boost's
 * view, so the result does not depend on the input's lifetime. The components stay percent-encoded
 * throughout. Resolving parses the base again from its serialised text, so that text has to remain
 * a valid absolute URL.
 */
#include "platform/shell/url.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include <boost/url.hpp>

namespace pb::shell {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, hence the unsigned parameter
    // for bytes above 0x7F.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss";
}

// Empty for other schemes, so a port given with one of those is kept.
std::string_view default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return "80";
    if (scheme == "https" || scheme == "wss") return "443";
    return {};
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from the second
    // text as the first one has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_single_dot(std::string_view seg) {
    return seg == "." || iequals_ascii(seg, "%2e");
}

bool is_double_dot(std::string_view seg) {
    return seg == ".." || iequals_ascii(seg, ".%2e") || iequals_ascii(seg, "%2e.") ||
           iequals_ascii(seg, "%2e%2e");
}

// Removes "." and ".." segments (also percent-encoded) from a path that
// starts with "/", as a browser's URL parser does; nothing is decoded.
std::string remove_dot_segments(std::string_view path) {
    // A path without a leading slash, such as that of "mailto:a@b", has no segments to resolve and
    // is returned unchanged.
    if (path.empty() || path.front() != '/') return std::string(path);
    std::vector<std::string_view> out;
    std::string_view rest = path.substr(1);
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view seg = rest.substr(0, slash);
        const bool last = slash == std::string_view::npos;
        if (is_double_dot(seg)) {
            // At the root there is nothing to remove, so "/../a" becomes "/a".
            if (!out.empty()) out.pop_back();
            // A dot segment at the end leaves an empty segment, which keeps the trailing slash:
            // "/a/b/.." becomes "/a/" and not "/a".
            if (last) out.emplace_back();
        } else if (is_single_dot(seg)) {
            if (last) out.emplace_back();
        } else {
            out.push_back(seg);
        }
        if (last) break;
        rest.remove_prefix(slash + 1);
    }
    std::string joined;
    for (const auto seg : out) {
        joined += '/';
        joined += seg;
    }
    return joined.empty() ? std::string("/") : joined;
}

ParsedUrl from_view(const boost::urls::url_view& u) {
    ParsedUrl out;
    out.scheme = lower(u.scheme());
    if (u.has_authority()) {
        std::string host(u.encoded_host_address());
        // The address form of the host comes without brackets; they are put back so that its
        // colons cannot be taken for a port separator.
        if (u.host_type() == boost::urls::host_type::ipv6 ||
            u.host_type() == boost::urls::host_type::ipvfuture)
            host = "[" + host + "]";
        else if (u.host_type() == boost::urls::host_type::name)
            host = lower(host);
        if (!host.empty() || !is_special(out.scheme)) out.host = host;
        if (u.has_port() && !u.port().empty() && u.port() != default_port(out.scheme))
            out.port = std::string(u.port());
    }
    out.path = remove_dot_segments(u.encoded_path());
    if (out.path.empty() && is_special(out.scheme) && out.host) out.path = "/";
    if (u.has_query()) out.query = std::string(u.encoded_query());
    if (u.has_fragment()) out.fragment = std::string(u.encoded_fragment());

    // Builds the text from the normalised parts, so it agrees with the fields. User information
    // appears in this text as it was encoded.
    std::string text = out.scheme + ":";
    if (u.has_authority()) {
        text += "//";
        if (u.has_userinfo()) text += std::string(u.encoded_userinfo()) + "@";
        if (out.host) text += *out.host;
        if (out.port) text += ":" + *out.port;
    }
    text += out.path;
    if (out.query) text += "?" + *out.query;
    if (out.fragment) text += "#" + *out.fragment;
    out.serialized = std::move(text);
    return out;
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
    auto r = boost::urls::parse_uri(text);
    if (!r) return Err{r.error().message()};
    ParsedUrl out = from_view(*r);
    // Boost accepts an empty host by the generic syntax, so the special schemes need this extra
    // test.
    if (is_special(out.scheme) && (!out.host || out.host->empty())) return Err{"empty host"};
    return out;
}

Result<ParsedUrl> resolve_url(const ParsedUrl& base, std::string_view reference) {
    auto b = boost::urls::parse_uri(base.serialized);
    if (!b) return Err{b.error().message()};
    auto ref = boost::urls::parse_uri_reference(reference);
    if (!ref) return Err{ref.error().message()};
    // The destination owns its own buffer; the conversion copies from it before it goes away.
    boost::urls::url dest;
    auto st = boost::urls::resolve(*b, *ref, dest);
    if (!st) return Err{st.error().message()};
    return from_view(dest);
}

}  // namespace pb::shell
