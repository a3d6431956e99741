#pragma once
// Our byte-exact JSON writer.
//
// Compact output: no spaces, no final line break. Objects keep the member
// order the caller writes, or, for re-serialising a parsed document, have
// their keys sorted by bytes at every level (numbers keep their kind). Doubles
// are written as the shortest text that reads back to the same value with at
// least one digit after the point: ".0" is appended when the shortest form has
// neither a point nor an exponent (1.0 -> "1.0", -0.0 -> "-0.0"); non-finite
// values are written as null. Magnitudes below 1e-5 or from 1e16 up take the
// exponent form without '+' or leading zeros ("1e16", "1.5e-7"). Strings
// escape only '"', '\\' and U+0000-U+001F (\b \f \n \r \t, else \u00XX in
// lower-case hex); never '/' or non-ASCII. String bytes are copied as given:
// callers hand in valid UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/document.hpp"

namespace pb::json {

class Writer {
public:
    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();

    // The key of the next member inside an object.
    Writer& key(std::string_view k);

    Writer& string(std::string_view s);
    Writer& integer(std::int64_t v);
    Writer& unsigned_integer(std::uint64_t v);
    Writer& number(double v);
    Writer& boolean(bool v);
    Writer& null();
    // Inserts already-encoded JSON as one value.
    Writer& raw(std::string_view json);
    // Writes a parsed element, keys in their document order. A number that was
    // beyond the double range (an infinity) is written as 1e400 or -1e400, so
    // that the text reads back as the same document.
    Writer& element(const Element& e);
    // Writes a parsed element with object keys sorted by bytes at every level.
    // A key repeated in one object keeps its last value, as a map would.
    Writer& element_sorted(const Element& e);

    const std::string& str() const& { return m_out; }
    std::string take() && { return std::move(m_out); }

private:
    enum class KeyOrder { Document, Sorted };

    void before_value();
    void write_element(const Element& e, KeyOrder order);

    std::string m_out;
    // One entry per open container: 'O'/'A' for an object/array whose next
    // member or element is its first, 'o'/'a' once it has one.
    std::string m_first;
    bool m_after_key = false;
};

// Appends `s` as a JSON string literal (with quotes).
void append_string_literal(std::string& out, std::string_view s);
// `s` as a JSON string literal (with quotes); also used for page scripts.
std::string string_literal(std::string_view s);
// The shortest round-trip text of `v` with ".0" where needed; "null" when not finite.
std::string format_double(double v);

// Compact re-serialisations of a parsed element.
std::string write_compact(const Element& e);
std::string write_sorted(const Element& e);

}  // namespace pb::json
