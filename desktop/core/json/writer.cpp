/*
 * Builds JSON text by appending to one string, with the commas and colons placed by the writer and
 * not by its callers. Every value method first calls before_value(), which reads a stack of one
 * character per open container to decide whether a comma is due; key() does that step itself and
 * sets a flag so that the value after it adds none. write_element() walks a parsed element
 * recursively through these same public methods, so re-serialised documents and hand-written ones
 * share one set of separator rules. Wrong nesting is caught by assertions alone, so callers must
 * pair begin and end calls and give each object value a key.
 */
#include "core/json/writer.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/json/number_text.hpp"

namespace pb::json {

namespace {

template <class Int>
void append_integer(std::string& out, Int v) {
    // The longest 64-bit values take 20 characters ("-9223372036854775808"), so the conversion
    // cannot run out of room and its error code is ignored.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

// Whether any of the eight bytes at `p` needs escaping: a control byte, a
// quote or a backslash. A borrow can mark a byte above one that matches, never
// a word in which none does, so a clear word holds only plain bytes.
bool has_escaped_byte(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    // Subtracting 0x20 sets the top bit of a control byte (0x0a becomes 0xea) but not of 'A' (0x41
    // becomes 0x21). `& ~w` drops bytes that had the top bit already, so UTF-8 text is not
    // flagged.
    const std::uint64_t control = (w - kOnes * 0x20) & ~w & kHigh;
    // XOR with a repeated character turns each byte equal to it into zero, which reduces the
    // search to finding a zero byte.
    return (control | zero_byte(w ^ (kOnes * '"')) | zero_byte(w ^ (kOnes * '\\'))) != 0;
}

}  // namespace

// Copies unescaped stretches in one append each. For ab"c the quote at index 2 flushes "ab", `run`
// becomes 3, and the append after the loop adds "c".
void append_string_literal(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Plain text is passed over eight bytes at a time.
        while (i + 8 <= s.size() && !has_escaped_byte(s.data() + i)) i += 8;
        // The skip can land exactly on the end, where s[i] must not be read.
        if (i == s.size()) break;
        // As a signed char, a UTF-8 byte such as 0xc3 would be negative and pass for a control
        // byte.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s, run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
        }
    }
    out.append(s, run, s.size() - run);
    out += '"';
}

std::string string_literal(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    append_string_literal(out, s);
    return out;
}

std::string format_double(double v) {
    return detail::format_double_text(v);
}

namespace {

[[maybe_unused]] bool in_object(const std::string& open) {
    return !open.empty() && (open.back() == 'O' || open.back() == 'o');
}
[[maybe_unused]] bool in_array(const std::string& open) {
    return !open.empty() && (open.back() == 'A' || open.back() == 'a');
}

// Marks the innermost container as having a member; true when it had one.
bool mark_member(std::string& open) {
    // Needs an open container: back() on an empty string is undefined.
    char& state = open.back();
    const bool had = state == 'o' || state == 'a';
    state = state == 'O' ? 'o' : state == 'A' ? 'a' : state;
    return had;
}

}  // namespace

// A value directly after a key takes no comma, since key() has written it. Otherwise the enclosing
// array is marked, and a comma goes out from its second element on. With no container open nothing
// is separated, so a document is one top-level value.
void Writer::before_value() {
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    // Inside an object every value follows its key.
    assert(!in_object(m_first));
    if (m_first.empty()) return;
    if (mark_member(m_first)) m_out += ',';
}

Writer& Writer::begin_object() {
    // Must precede the push below: the comma depends on the parent's state, not on the new
    // container's.
    before_value();
    m_out += '{';
    m_first += 'O';
    return *this;
}

Writer& Writer::end_object() {
    assert(in_object(m_first) && !m_after_key);
    // Uncovers the parent's entry, which was already marked when this container began.
    m_first.pop_back();
    m_out += '}';
    return *this;
}

Writer& Writer::begin_array() {
    before_value();
    m_out += '[';
    m_first += 'A';
    return *this;
}

Writer& Writer::end_array() {
    assert(in_array(m_first) && !m_after_key);
    m_first.pop_back();
    m_out += ']';
    return *this;
}

Writer& Writer::key(std::string_view k) {
    assert(in_object(m_first) && !m_after_key);
    if (mark_member(m_first)) m_out += ',';
    append_string_literal(m_out, k);
    m_out += ':';
    m_after_key = true;
    return *this;
}

Writer& Writer::string(std::string_view s) {
    before_value();
    append_string_literal(m_out, s);
    return *this;
}

Writer& Writer::integer(std::int64_t v) {
    before_value();
    append_integer(m_out, v);
    return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t v) {
    before_value();
    // Kept apart from integer() so that values above 9223372036854775807 keep their digits.
    append_integer(m_out, v);
    return *this;
}

Writer& Writer::number(double v) {
    before_value();
    m_out += detail::format_double_text(v);
    return *this;
}

Writer& Writer::boolean(bool v) {
    before_value();
    m_out += v ? "true" : "false";
    return *this;
}

Writer& Writer::null() {
    before_value();
    m_out += "null";
    return *this;
}

Writer& Writer::raw(std::string_view json) {
    // The text is neither checked nor escaped; it must be exactly one complete value, or the
    // surrounding separators no longer fit.
    before_value();
    m_out += json;
    return *this;
}

// Recursion is bounded by the parser's depth limit (kMaxDepth for our
// documents).
void Writer::write_element(const Element& e, KeyOrder order) {
    switch (e.type()) {
        case ElementType::ARRAY: {
            begin_array();
            const Array items = e.get_array().value_unsafe();
            for (Element child : items) write_element(child, order);
            end_array();
            return;
        }
        case ElementType::OBJECT: {
            begin_object();
            Object object = e.get_object().value_unsafe();
            if (order == KeyOrder::Document) {
                for (auto field : object) {
                    key(field.key);
                    write_element(field.value, order);
                }
            } else {
                std::vector<std::pair<std::string_view, Element>> members;
                members.reserve(object.size());
                for (auto field : object) members.emplace_back(field.key, field.value);
                // Stability keeps equal keys in document order, which the skip below relies on.
                // {"b":1,"a":2,"b":3} sorts to a:2, b:1, b:3; b:1 is passed over, leaving
                // {"a":2,"b":3}.
                std::stable_sort(members.begin(), members.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (std::size_t i = 0; i < members.size(); ++i) {
                    // Of a run of equal keys only the last (in document order) is written.
                    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
                    key(members[i].first);
                    write_element(members[i].second, order);
                }
            }
            end_object();
            return;
        }
        case ElementType::INT64:
            integer(e.get_int64().value_unsafe());
            return;
        case ElementType::UINT64:
            unsigned_integer(e.get_uint64().value_unsafe());
            return;
        case ElementType::DOUBLE: {
            const double v = e.get_double().value_unsafe();
            // Caught here because number() would write an infinity as null.
            if (std::isinf(v)) {
                // A number beyond the double range: written as one, so that
                // it reads back as the same infinity.
                raw(v < 0 ? "-1e400" : "1e400");
            } else {
                number(v);
            }
            return;
        }
        case ElementType::STRING:
            string(e.get_string().value_unsafe());
            return;
        case ElementType::BOOL:
            boolean(e.get_bool().value_unsafe());
            return;
        case ElementType::NULL_VALUE:
            null();
            return;
    }
}

Writer& Writer::element(const Element& e) {
    write_element(e, KeyOrder::Document);
    return *this;
}

Writer& Writer::element_sorted(const Element& e) {
    write_element(e, KeyOrder::Sorted);
    return *this;
}

std::string write_compact(const Element& e) {
    Writer w;
    w.element(e);
    // take() can only be called on an rvalue; it moves the buffer out, so the text is not copied.
    return std::move(w).take();
}

// Documents without repeated keys that differ only in member order give the same text.
std::string write_sorted(const Element& e) {
    Writer w;
    w.element_sorted(e);
    return std::move(w).take();
}

}  // namespace pb::json
