#pragma once
// Checked and saturating integer arithmetic, checked double -> int64,
// rounding half away from zero, and integer text parsing in the product's
// manner. Outside numbers never cause undefined behaviour here.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pb::num {

std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> checked_sub(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> checked_abs(std::int64_t a);

std::int64_t saturating_add(std::int64_t a, std::int64_t b);
std::int64_t saturating_sub(std::int64_t a, std::int64_t b);
std::int64_t saturating_mul(std::int64_t a, std::int64_t b);
std::int64_t saturating_abs(std::int64_t a);

// The double as an int64 when it is finite and its truncation fits;
// NaN, infinities and out-of-range values give nothing.
std::optional<std::int64_t> checked_trunc_to_int64(double v);
// Truncation toward zero, saturated into T's range (NaN -> 0).
template <class T>
T saturating_trunc(double v) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "an integer type");
    if (std::isnan(v)) return 0;
    // 2^digits is the first value past T's top and exact as a double; the
    // bottom of a signed T is its negative.
    const double top = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (v >= top) return std::numeric_limits<T>::max();
    const double t = std::trunc(v);
    if constexpr (std::is_signed_v<T>) {
        if (t <= -top) return std::numeric_limits<T>::min();
    } else {
        if (t <= 0) return 0;
    }
    return static_cast<T>(t);
}

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3).
double round_half_away(double v);

// An optional '+' or '-', then one or more ASCII digits; nothing else (no
// spaces). Overflow means "not an integer".
std::optional<std::int64_t> parse_int64(std::string_view text);

// Clamps an int64 into the int32 range.
std::int32_t clamp_to_int32(std::int64_t v);

}  // namespace pb::num
