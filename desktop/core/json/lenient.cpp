#include "core/json/lenient.hpp"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/json/idle_pool.hpp"

namespace pb::json {

std::optional<std::int64_t> whole_int64(const Element& e) {
    switch (e.type()) {
        case ElementType::INT64:
            return e.get_int64().value_unsafe();
        case ElementType::DOUBLE: {
            const double d = e.get_double().value_unsafe();
            // -2^63 is the smallest int64; 2^63 is already out of range.
            constexpr double kLimit = 9223372036854775808.0;
            if (!std::isfinite(d) || std::trunc(d) != d || d < -kLimit || d >= kLimit) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        default:
            // UINT64 holds only values above the int64 range.
            return std::nullopt;
    }
}

std::optional<double> any_number(const Element& e) {
    switch (e.type()) {
        case ElementType::DOUBLE: {
            // A number beyond the double range does not read as one.
            const double d = e.get_double().value_unsafe();
            if (!std::isfinite(d)) return std::nullopt;
            return d;
        }
        case ElementType::INT64:
            return static_cast<double>(e.get_int64().value_unsafe());
        case ElementType::UINT64:
            return static_cast<double>(e.get_uint64().value_unsafe());
        default:
            return std::nullopt;
    }
}

namespace {

// What a look needs: an on-demand parser and, for text without padding, a
// padded copy. Their buffers cost several bytes per byte of a document, and
// allocating them anew for every look cost more than the look: one idle set
// waits in an IdlePool for the next, unless it grew beyond a large document.
struct Looker {
    simdjson::ondemand::parser parser;
    std::unique_ptr<char[]> copy;
    std::size_t copyCapacity = 0;

    // `text` followed by the padding, zero bytes.
    std::string_view padded(std::string_view text) {
        const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
        if (copyCapacity < needed) {
            copy = std::make_unique_for_overwrite<char[]>(needed);
            copyCapacity = needed;
        }
        std::memcpy(copy.get(), text.data(), text.size());
        std::memset(copy.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
        return {copy.get(), text.size()};
    }
};

constexpr std::size_t kMaxIdleCapacity = std::size_t{256} * 1024 + simdjson::SIMDJSON_PADDING;
using IdleLooker = detail::IdlePool<Looker, 1>;

// Never destroyed, as the document parsers' pool.
IdleLooker& idle_looker() {
    static auto* idle = new IdleLooker;
    return *idle;
}

// The member's value as whole_int64 reads it, from its raw token (with the
// white space after it). Only a plain integer of at most 18 digits is read
// here: it is an int64 whatever the parser. Other numbers are left unsure.
PeekedInt64 peek_int64_token(std::string_view token) {
    using Outcome = PeekedInt64::Outcome;
    if (token.empty()) return {};
    switch (token.front()) {
        case '"':
        case '{':
        case '[':
        case 't':
        case 'f':
        case 'n':
            // A text, a container, a boolean or null: never an integer.
            return {Outcome::none};
        default:
            break;
    }
    const std::size_t end = token.find_last_not_of(" \t\n\r");
    if (end == std::string_view::npos) return {};
    token = token.substr(0, end + 1);
    const bool negative = token.front() == '-';
    const std::string_view digits = token.substr(negative ? 1 : 0);
    // "-0" and leading zeros are left to the parser.
    if (digits.empty() || digits.size() > 18 || (digits.front() == '0' && (negative || digits.size() > 1)))
        return {};
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
    }
    return {Outcome::value, negative ? -value : value};
}

PeekedInt64 peek_root_int64_with(simdjson::ondemand::parser& parser, std::string_view text,
                                 std::string_view key) {
    using Outcome = PeekedInt64::Outcome;
    simdjson::ondemand::document doc;
    if (parser
            .iterate(simdjson::padded_string_view(text.data(), text.size(),
                                                  text.size() + simdjson::SIMDJSON_PADDING))
            .get(doc) != simdjson::SUCCESS)
        return {};
    simdjson::ondemand::json_type type;
    if (doc.type().get(type) != simdjson::SUCCESS) return {};
    if (type != simdjson::ondemand::json_type::object) return {Outcome::none};
    simdjson::ondemand::object object;
    if (doc.get_object().get(object) != simdjson::SUCCESS) return {};
    // Every member is looked at, so that a repeated key gives its last value.
    PeekedInt64 found{Outcome::none};
    for (auto member : object) {
        simdjson::ondemand::field field;
        if (std::move(member).get(field) != simdjson::SUCCESS) return {};
        std::string_view name;
        if (field.unescaped_key().get(name) != simdjson::SUCCESS) return {};
        if (name != key) continue;
        found = peek_int64_token(field.value().raw_json_token());
        if (found.outcome == Outcome::unsure) return found;
    }
    return found;
}

}  // namespace

PeekedInt64 peek_root_int64(std::string_view text, std::string_view key, Padding padding) {
    // No document is empty.
    if (text.empty()) return {};
    auto looker = idle_looker().take();
    if (padding == Padding::absent) text = looker->padded(text);
    const PeekedInt64 peeked = peek_root_int64_with(looker->parser, text, key);
    const bool too_large =
        looker->parser.capacity() > kMaxIdleCapacity || looker->copyCapacity > kMaxIdleCapacity;
    idle_looker().give_back(std::move(looker), too_large);
    return peeked;
}

Keyed::Keyed(Passkey, Object object) : m_object(object) {
    const std::size_t count = object.size();
    if (count > kInlineFields) m_spilled.reserve(count);
    for (auto field : object) {
        if (count > kInlineFields) {
            m_spilled.push_back({field.key, field.value});
        } else if (m_size < kInlineFields) {
            m_inline[m_size++] = {field.key, field.value};
        }
    }
    if (count > kInlineFields) m_size = m_spilled.size();
}

std::optional<Keyed> Keyed::of(const Element& e) {
    std::optional<Keyed> keyed;
    if (e.is_object()) keyed.emplace(Passkey{}, e.get_object().value_unsafe());
    return keyed;
}

std::optional<Element> Keyed::find(std::string_view key) const {
    const Field* fields = m_spilled.empty() ? m_inline.data() : m_spilled.data();
    // From the end, so that a repeated key gives its last value.
    for (std::size_t i = m_size; i-- > 0;) {
        if (detail::same_key(fields[i].key, key)) return fields[i].value;
    }
    return std::nullopt;
}

}  // namespace pb::json
