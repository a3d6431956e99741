#pragma once
// URLs as the shell's webviews see them: parsed and serialised by the WHATWG
// URL Standard, as a browser's URL parser hands them out (scheme and domain
// host in lower case, IPv4 and IPv6 hosts canonical, default ports dropped,
// an empty special path becomes "/", dot segments removed, the path never
// percent-decoded).

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pb::shell {

struct ParsedUrl {
    std::string scheme;  // without the colon
    std::string username;
    std::string password;
    std::optional<std::string> host;  // domain, IPv4, IPv6 in brackets, or opaque; "" for an empty host
    std::optional<std::string> port;  // digits, absent when default or not given
    std::string path;
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"
    std::string serialized;               // the whole normalised text
};

// Parses an absolute URL. Fails with the parser's description.
Result<ParsedUrl> parse_url(std::string_view text);

// Resolves a relative reference against an absolute base.
Result<ParsedUrl> resolve_url(const ParsedUrl& base, std::string_view reference);

}  // namespace pb::shell
