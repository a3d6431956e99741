#include "core/json/wide_numbers.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace pb::json::detail {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_number_char(char c) {
    return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whitespace and the structural characters: what may stand beside a number
// in a well-formed document.
bool is_delimiter(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '{':
        case '}':
        case '[':
        case ']':
        case ':':
        case ',':
            return true;
        default:
            return false;
    }
}

struct Grammar {
    bool integer = true;  // neither fraction nor exponent
    // |v| = 0.d1d2... * 10^magnitude with d1 the first digit that is not
    // zero; none when every digit is zero. Saturates far beyond any double.
    std::optional<std::int64_t> magnitude;
};

// The token read by the JSON number grammar
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, or none when it does not
// follow it.
std::optional<Grammar> read_grammar(std::string_view t) {
    constexpr std::int64_t kSaturation = std::int64_t{1} << 40;
    Grammar g;
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && t[i] == '-') ++i;
    if (i == n || !is_digit(t[i])) return std::nullopt;
    std::int64_t position = 0;  // decimal point position relative to the first significant digit
    bool significant = false;
    if (t[i] == '0') {
        ++i;
    } else {
        for (; i < n && is_digit(t[i]); ++i) position = std::min(position + 1, kSaturation);
        significant = true;
    }
    if (i < n && t[i] == '.') {
        g.integer = false;
        const std::size_t start = ++i;
        for (; i < n && is_digit(t[i]); ++i) {
            if (significant) continue;
            if (t[i] == '0')
                position = std::max(position - 1, -kSaturation);
            else
                significant = true;
        }
        if (i == start) return std::nullopt;
    }
    std::int64_t exponent = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        g.integer = false;
        ++i;
        bool negative = false;
        if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
        const std::size_t start = i;
        for (; i < n && is_digit(t[i]); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), kSaturation);
        if (i == start) return std::nullopt;
        if (negative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    if (significant) g.magnitude = position + exponent;
    return g;
}

struct Replacement {
    std::string text;
    bool infinite = false;
};

// The double nearest to an integer token beyond 64 bits, as a token the
// parser reads as that double.
Replacement widen_integer(std::string_view t) {
    double d = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    // An integer is never too small for a double, only too large.
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(d)) return {"0.0", true};
    // Integers just below -2^63 round to -2^63, which readers of whole numbers
    // would take for the smallest int64; the next double down keeps them out
    // of that range.
    constexpr double kInt64Min = -9223372036854775808.0;
    if (d == kInt64Min) d = std::nextafter(d, -std::numeric_limits<double>::infinity());
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    return {std::string(buf, written.ptr), false};
}

// The replacement of a token that follows the grammar; none when simdjson
// reads it as it stands.
std::optional<Replacement> replacement(std::string_view t, const Grammar& g) {
    const bool negative = t.front() == '-';
    if (g.integer) {
        if (negative) {
            std::int64_t v = 0;
            if (std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc{}) return std::nullopt;
        } else {
            std::uint64_t v = 0;
            if (std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc{}) return std::nullopt;
        }
        return widen_integer(t);
    }
    double d = 0;
    if (std::from_chars(t.data(), t.data() + t.size(), d).ec == std::errc{}) return std::nullopt;
    // Out of range: too large, or so small that the parser reads zero.
    if (!g.magnitude || *g.magnitude <= 0) return std::nullopt;
    return Replacement{"0.0", true};
}

}  // namespace

std::optional<WidenedText> widen_numbers(std::string_view text) {
    WidenedText out;
    std::size_t copied = 0;   // text[0, copied) is in out.text
    std::size_t ordinal = 0;  // numbers seen so far
    bool replaced = false;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            ++i;
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < n && is_number_char(text[i])) ++i;
        const std::string_view token = text.substr(start, i - start);
        const bool delimited =
            (start == 0 || is_delimiter(text[start - 1])) && (i == n || is_delimiter(text[i]));
        const auto grammar = delimited ? read_grammar(token) : std::nullopt;
        if (!grammar) continue;
        if (auto r = replacement(token, *grammar)) {
            out.text.append(text, copied, start - copied);
            out.text += r->text;
            copied = i;
            if (r->infinite) out.infinities.push_back({ordinal, token.front() == '-'});
            replaced = true;
        }
        ++ordinal;
    }
    if (!replaced) return std::nullopt;
    out.text.append(text, copied);
    return out;
}

bool set_infinities(simdjson::dom::document& doc, const std::vector<Infinity>& infinities) {
    // simdjson's tape: word 0 is the root and holds the index of the closing
    // root word; each word's top byte is its type; an int64 ('l'), uint64
    // ('u') or double ('d') is followed by one word holding its value, every
    // other value and bracket is one word.
    constexpr std::uint64_t kPayload = 0x00FFFFFFFFFFFFFF;
    std::uint64_t* tape = doc.tape.get();
    const std::uint64_t end = tape[0] & kPayload;
    auto next = infinities.begin();
    std::size_t ordinal = 0;
    for (std::uint64_t i = 1; i < end && next != infinities.end(); ++i) {
        const auto type = static_cast<char>(tape[i] >> 56);
        if (type != 'l' && type != 'u' && type != 'd') continue;
        if (ordinal == next->ordinal) {
            if (type != 'd') return false;
            const double value = next->negative ? -std::numeric_limits<double>::infinity()
                                                : std::numeric_limits<double>::infinity();
            tape[i + 1] = std::bit_cast<std::uint64_t>(value);
            ++next;
        }
        ++ordinal;
        ++i;  // the value word
    }
    return next == infinities.end();
}

}  // namespace pb::json::detail
