/*
 * The checked functions return nullopt where the exact result does not fit, and the saturating
 * ones call them and turn that nullopt into the int64 bound on the side of the overflow.
 * parse_int64 builds its value from the same checked steps, so an overflow is caught at the digit
 * that causes it. No state is kept between calls.
 */
#include "core/numbers.hpp"

#include <cmath>
#include <limits>

namespace pb::num {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

}  // namespace

std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<std::int64_t> checked_mul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<std::int64_t> checked_abs(std::int64_t a) {
    // The minimum has no positive counterpart in int64, so negating it would overflow.
    if (a == kMin) return std::nullopt;
    return a < 0 ? -a : a;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    if (auto r = checked_add(a, b)) return *r;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which bound was passed.
    return b > 0 ? kMax : kMin;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    if (auto r = checked_sub(a, b)) return *r;
    // A difference overflows upwards only when b is negative: 0 - kMin gives kMax.
    return b < 0 ? kMax : kMin;
}

std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
    if (auto r = checked_mul(a, b)) return *r;
    // Neither operand of an overflowing product is zero, so differing signs mean it fell below the
    // bottom.
    return (a < 0) != (b < 0) ? kMin : kMax;
}

std::int64_t saturating_abs(std::int64_t a) {
    return checked_abs(a).value_or(kMax);
}

std::optional<std::int64_t> checked_trunc_to_int64(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double t = std::trunc(v);
    // -2^63 is exact as a double; 2^63 is the first value past the top.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (t < -kTwo63 || t >= kTwo63) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

double round_half_away(double v) {
    // std::round rounds half away from zero and is exact for every double.
    return std::round(v);
}

std::optional<std::int64_t> parse_int64(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    // Empty text and a lone sign both end here, since no digit follows.
    if (i == text.size()) return std::nullopt;
    // Accumulate toward the sign so that the minimum value parses.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const std::int64_t digit = c - '0';
        auto scaled = checked_mul(value, 10);
        if (!scaled) return std::nullopt;
        // For "-12" the value goes 0, -1, then -10 - 2 = -12.
        auto next = negative ? checked_sub(*scaled, digit) : checked_add(*scaled, digit);
        if (!next) return std::nullopt;
        value = *next;
    }
    return value;
}

std::int32_t clamp_to_int32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace pb::num
