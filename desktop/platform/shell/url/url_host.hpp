#pragma once
// Host parsing of the URL parser: IPv6 in brackets, opaque hosts of
// non-special schemes, and domains (percent-decoded, mapped to ASCII by
// UTS #46, then read as IPv4 when they end in a number). Every host comes
// back serialised: a domain or opaque host as text, IPv4 dotted decimal,
// IPv6 compressed in brackets.

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pb::shell::url {

// `input` is the host text as the URL holds it, code point by code point.
Result<std::string> parse_host(std::u32string_view input, bool opaque);

// Domain to ASCII with the lenient options (no hyphen, STD3 or DNS-length
// checks; bidi and joiner checks on; non-transitional).
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace pb::shell::url
