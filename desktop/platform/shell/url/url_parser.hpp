#pragma once
// The WHATWG basic URL parser (without state override: the shell never sets
// URL parts one by one) and the URL serializer, on a URL record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace pb::shell::url {

struct UrlRecord {
    std::string scheme;  // lower case, without the colon
    std::string username;
    std::string password;
    std::optional<std::string> host;    // serialised; "" is an empty host
    std::optional<std::uint16_t> port;  // absent when the scheme's default
    bool has_opaque_path = false;
    std::string opaque_path;            // when has_opaque_path
    std::vector<std::string> segments;  // otherwise
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool is_special_scheme(std::string_view scheme);

// Parses `input` (UTF-8; ill-formed sequences read as U+FFFD), against
// `base` when given.
Result<UrlRecord> basic_parse(std::string_view input, const UrlRecord* base = nullptr);

std::string serialize_path(const UrlRecord& url);
std::string serialize(const UrlRecord& url);

}  // namespace pb::shell::url
