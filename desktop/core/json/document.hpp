#pragma once
// A parsed JSON document on simdjson's DOM.
//
// simdjson keeps repeated keys of an object (so duplicates stay detectable),
// tells int64, uint64 and double apart and reports no line or column in its
// errors. Every number the grammar allows is read: an integer beyond 64 bits
// as a double, a number beyond the double range as an infinity (see
// wide_numbers.hpp); the typed readers take either as a mismatch where an
// integer is wanted, and an infinity everywhere. It needs padding after the text:
// `parse` copies the text once into the parser's padded buffer, `parse_owned`
// pads the caller's string in place. The parsed values live in the parser,
// not in the input, so the input may go once parsing returns. Parsers are
// reused: a document gives its parser back when it goes, and the next parse
// takes it instead of allocating one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "core/result.hpp"

namespace pb::json {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;
using ElementType = simdjson::dom::element_type;

// Deepest nesting of arrays and objects a document may have. Everything that
// walks a parsed document recursively relies on this bound.
inline constexpr std::size_t kMaxDepth = 128;

// Most room a reader reserves for a list ahead of reading its elements: the
// element count alone would let a long array of small wrong values reserve
// room for as many large ones.
inline constexpr std::size_t kMaxReservedBytes = std::size_t{1} << 20;

class Document {
public:
    // Parses `text` (any bytes). The error text is the parser's own message.
    static Result<Document> parse(std::string_view text);
    // Parses `text` in place, growing its capacity for the padding when it
    // lacks it.
    static Result<Document> parse_owned(std::string text);

    // The root element; valid while this document lives (moves keep it valid).
    Element root() const { return m_root; }

private:
    // Gives the parser back to the pool of idle parsers.
    struct ParserReturn {
        void operator()(simdjson::dom::parser* parser) const noexcept;
    };

    Document() = default;
    static Result<Document> parse_padded(const char* data, std::size_t size, bool padded);
    simdjson::error_code parse_into(const char* data, std::size_t size, bool padded);

    std::unique_ptr<simdjson::dom::parser, ParserReturn> m_parser;
    Element m_root;
};

// A value of a parsed document, keeping the document (and so the value)
// alive for whoever holds it, on any thread: the document is only read.
struct SharedValue {
    std::shared_ptr<const Document> document;
    Element value;
};

namespace detail {

// Keys are short: comparing them a word at a time, with loads that overlap
// rather than run past either end, beats a call to memcmp for each compare.
inline bool same_key(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    auto word_at = [](const char* p, std::size_t at, auto width) {
        decltype(width) w;
        std::memcpy(&w, p + at, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t at = 0; at + 8 < n; at += 8) {
            if (word_at(x, at, std::uint64_t{}) != word_at(y, at, std::uint64_t{})) return false;
        }
        return word_at(x, n - 8, std::uint64_t{}) == word_at(y, n - 8, std::uint64_t{});
    }
    if (n >= 4) {
        return word_at(x, 0, std::uint32_t{}) == word_at(y, 0, std::uint32_t{}) &&
               word_at(x, n - 4, std::uint32_t{}) == word_at(y, n - 4, std::uint32_t{});
    }
    return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
}

}  // namespace detail

// Short names of an element's JSON type in the manner of the host's error
// texts ("string", "integer", "floating point", "boolean", "null", "map",
// "sequence"), and the unexpected-value phrase used by "invalid type: {}"
// (for example `string "x"`, `integer `5``, `floating point `1.5``).
std::string_view type_name(const Element& e);
std::string unexpected_phrase(const Element& e);

// The phrases of unexpected_phrase for values not held in an element.
std::string unexpected_string_phrase(std::string_view s);
std::string unexpected_float_phrase(double v);

}  // namespace pb::json
