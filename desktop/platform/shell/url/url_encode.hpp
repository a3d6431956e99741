#pragma once
// Percent-encoding of the URL parser: the encode sets (each adds a few
// ASCII characters to another) and the UTF-8 percent-encoding of one code
// point.

#include <string>
#include <string_view>

namespace pb::shell::url {

enum class EncodeSet {
    C0Control,     // C0 controls and everything above U+007E
    Fragment,      // C0Control, space, '"', '<', '>', '`'
    Query,         // C0Control, space, '"', '#', '<', '>'
    SpecialQuery,  // Query and '\''
    Path,          // Query, '?', '^', '`', '{', '}'
    Userinfo,      // Path, '/', ':', ';', '=', '@', '[' to '^', '|'
};

bool in_encode_set(char32_t c, EncodeSet set);

// Appends `c` as UTF-8, each byte as "%XX" (upper-case hex) when `c` is in
// `set`.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);

// Replaces each "%XX" (any case of hex digits) by its byte; a "%" not
// followed by two hex digits stays as it is.
std::string percent_decode(std::string_view bytes);

}  // namespace pb::shell::url
