#include "core/json/lenient.hpp"

#include <cmath>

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
