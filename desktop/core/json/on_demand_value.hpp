#pragma once
// The fast readers of the strict record reader, on simdjson's On-Demand API.
//
// A fast reader answers only "read, here is the value" (true) or "not
// handled" (false): it makes no error text. decode_text (record.hpp) reads a
// text with them first and, on false, reads it again from scratch with the
// DOM reader, so every error text comes from there. They say false for
// anything irregular: any simdjson error, a string the DOM reader would not
// take as such, an integer out of its width or beyond 64 bits, a number
// beyond the double range, an enumeration's object form or unknown string,
// and in records (on_demand_record.hpp) a repeated, unknown or escaped key, a
// missing required member or the array form. What they read equals what the
// DOM reader reads from the same text, byte for byte.
//
// Types plug in by argument-dependent lookup, beside read_json:
//   bool read_json_fast(OnDemandValue&, T&);   a record (see read_record_fast)
// A type without one is never read fast: its texts go to the DOM reader. The
// hook must be declared wherever its type is, before any member table names
// the type, so that every translation unit sees the same readers.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <simdjson.h>

#include "core/json/type_traits.hpp"

namespace pb::json {

using OnDemandValue = simdjson::ondemand::value;

namespace detail {

// The shape of a number token: whether it has neither fraction nor exponent
// (the DOM reader keeps such a token as an int64 or a uint64), and how many
// digits its significand and its exponent have.
struct NumberShape {
    bool integer = true;
    std::size_t digits = 0;
    std::size_t exponent_digits = 0;
};

inline NumberShape number_shape(std::string_view token) {
    NumberShape shape;
    bool in_exponent = false;
    for (char c : token) {
        if (c >= '0' && c <= '9') {
            ++(in_exponent ? shape.exponent_digits : shape.digits);
        } else if (c == '.') {
            shape.integer = false;
        } else if (c == 'e' || c == 'E') {
            shape.integer = false;
            in_exponent = true;
        }
    }
    return shape;
}

}  // namespace detail

// Scalar readers: each mirrors its DOM reader in record.cpp for the values it
// takes and says false for everything else.

inline bool read_string_fast(OnDemandValue& v, std::string& out) {
    std::string_view unescaped;
    if (v.get_string().get(unescaped) != simdjson::SUCCESS) return false;
    out.assign(unescaped);
    return true;
}

inline bool read_bool_fast(OnDemandValue& v, bool& out) {
    return v.get_bool().get(out) == simdjson::SUCCESS;
}

inline bool read_f64_fast(OnDemandValue& v, double& out) {
    const std::string_view token = v.raw_json_token();
    const detail::NumberShape shape = detail::number_shape(token);
    if (shape.integer && !token.empty()) {
        // As the DOM reader converts an integer ("-0" is the integer 0 there);
        // one beyond 64 bits is not handled.
        if (token[0] == '-') {
            std::int64_t value = 0;
            if (v.get_int64().get(value) != simdjson::SUCCESS) return false;
            out = static_cast<double>(value);
        } else {
            std::uint64_t value = 0;
            if (v.get_uint64().get(value) != simdjson::SUCCESS) return false;
            out = static_cast<double>(value);
        }
        return true;
    }
    // simdjson's On-Demand parser reads some numbers with more significant
    // digits than 64 bits hold differently from its DOM parser (0.889 followed
    // by 40 zeros and an 8 comes out near 1.7e-34), and a long exponent may
    // wrap; such numbers are left to the DOM reader.
    if (shape.digits > 19 || shape.exponent_digits > 3) return false;
    double value = 0;
    if (v.get_double().get(value) != simdjson::SUCCESS || !std::isfinite(value)) return false;
    out = value;
    return true;
}

inline bool read_signed_fast(OnDemandValue& v, std::int64_t min, std::int64_t max, std::int64_t& out) {
    std::int64_t value = 0;
    if (v.get_int64().get(value) != simdjson::SUCCESS || value < min || value > max) return false;
    out = value;
    return true;
}

// "-0", which the DOM reader takes as the integer 0, is not handled here.
inline bool read_unsigned_fast(OnDemandValue& v, std::uint64_t max, std::uint64_t& out) {
    std::uint64_t value = 0;
    if (v.get_uint64().get(value) != simdjson::SUCCESS || value > max) return false;
    out = value;
    return true;
}

// Index of the variant among `names`, from a string written without escapes:
// names hold no quote or backslash, so a raw string equal to one is exactly
// that name.
inline bool read_variant_fast(OnDemandValue& v, std::span<const std::string_view> names, std::size_t& index) {
    simdjson::ondemand::raw_json_string raw;
    if (v.get_raw_json_string().get(raw) != simdjson::SUCCESS) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (raw.unsafe_is_equal(names[i])) {
            index = i;
            return true;
        }
    }
    return false;
}

namespace detail {

template <class T>
concept has_fast_hook = requires(OnDemandValue& v, T& out) {
    { read_json_fast(v, out) } -> std::same_as<bool>;
};

template <class T>
constexpr bool is_fast_readable() {
    if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_same_v<T, double> ||
                  std::is_same_v<T, std::string> || std::is_enum_v<T>) {
        return true;
    } else if constexpr (is_optional<T>::value || is_vector<T>::value) {
        return is_fast_readable<typename T::value_type>();
    } else {
        return has_fast_hook<T>;
    }
}

}  // namespace detail

// Whether the fast readers read T at all.
template <class T>
concept fast_readable = detail::is_fast_readable<T>();

// Reads `v` into `out` by the type of `out`; false when not handled, with
// `out` then holding part of the value.
template <class T>
bool decode_fast(OnDemandValue& v, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        return read_bool_fast(v, out);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            std::int64_t value = 0;
            if (!read_signed_fast(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value))
                return false;
            out = static_cast<T>(value);
        } else {
            std::uint64_t value = 0;
            if (!read_unsigned_fast(v, std::numeric_limits<T>::max(), value)) return false;
            out = static_cast<T>(value);
        }
        return true;
    } else if constexpr (std::is_same_v<T, double>) {
        return read_f64_fast(v, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return read_string_fast(v, out);
    } else if constexpr (std::is_enum_v<T>) {
        std::size_t index = 0;
        if (!read_variant_fast(v, json_variants(T{}), index)) return false;
        out = static_cast<T>(index);
        return true;
    } else if constexpr (!fast_readable<T>) {
        return false;
    } else if constexpr (detail::is_optional<T>::value) {
        bool null = false;
        if (v.is_null().get(null) != simdjson::SUCCESS) return false;
        if (null) {
            out.reset();
            return true;
        }
        return decode_fast(v, out.emplace());
    } else if constexpr (detail::is_vector<T>::value) {
        simdjson::ondemand::array items;
        if (v.get_array().get(items) != simdjson::SUCCESS) return false;
        out.clear();
        // No room is reserved: counting the elements first costs more than
        // growing the list.
        for (auto item : items) {
            if (item.error() != simdjson::SUCCESS) return false;
            if (!decode_fast(item.value_unsafe(), out.emplace_back())) return false;
        }
        return true;
    } else {
        return read_json_fast(v, out);
    }
}

}  // namespace pb::json
