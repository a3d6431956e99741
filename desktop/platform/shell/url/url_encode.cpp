/*
 * Decides which characters of a URL component need escaping, and converts between characters and
 * "%XX" escapes. Encoding goes through the UTF-8 bytes of one code point, while decoding works on
 * bytes and does not check that the result is UTF-8.
 */
#include "platform/shell/url/url_encode.hpp"

#include "core/unicode.hpp"

namespace pb::shell::url {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_escaped_byte(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

}  // namespace

// "%" is in none of the sets, so escapes already present in the input are not escaped twice: "%20"
// stays "%20".
bool in_encode_set(char32_t c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
        case EncodeSet::C0Control:
            return false;
        case EncodeSet::Fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::SpecialQuery:
            return in_encode_set(c, EncodeSet::Query) || c == '\'';
        case EncodeSet::Path:
            return in_encode_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' ||
                   c == '}';
        case EncodeSet::Userinfo:
            return in_encode_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' ||
                   c == '@' || (c >= '[' && c <= '^') || c == '|';
    }
    return true;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
    // Whatever is outside the set lies between 0x20 and 0x7E, so the narrowing cast loses nothing.
    if (!in_encode_set(c, set)) {
        out += static_cast<char>(c);
        return;
    }
    std::string bytes;
    text::append_utf8(bytes, c);
    // U+00E9 has the bytes C3 A9 and becomes "%C3%A9". The cast to unsigned keeps the table index
    // in range.
    for (const char b : bytes) append_escaped_byte(out, static_cast<unsigned char>(b));
}

// Decodes in one pass and does not look at its own output again, so "%2541" gives "%41" and not
// "A".
std::string percent_decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && hex_value(bytes[i + 1]) >= 0 &&
            hex_value(bytes[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2]));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

}  // namespace pb::shell::url
