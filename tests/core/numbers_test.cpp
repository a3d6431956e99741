/*
 * Checks integer arithmetic and conversions at the edges of their ranges. The checked functions
 * answer nullopt when a result does not fit, and the saturating ones stop at the nearer limit.
 * Tables put both answers side by side for the same operands, followed by rounding and the strict
 * parsing of decimal text.
 */
#include "core/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace pb::num;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Numbers, CheckedAndSaturatingArithmetic) {
    // The optional columns are empty where the true result leaves the range, and the sat_ columns
    // then show the limit on that side. For kMin * -1 the result is 2^63, one above kMax, so the
    // answers are nullopt and kMax. kMax / 2 + 1 is 2^62, so doubling it also gives 2^63.
    const struct {
        std::int64_t a, b;
        std::optional<std::int64_t> add, sub, mul;
        std::int64_t sat_add, sat_sub, sat_mul;
    } cases[] = {
        {2, 3, 5, -1, 6, 5, -1, 6},
        {kMax, 1, std::nullopt, kMax - 1, kMax, kMax, kMax - 1, kMax},
        {kMin, -1, std::nullopt, kMin + 1, std::nullopt, kMin, kMin + 1, kMax},
        {kMin, 1, kMin + 1, std::nullopt, kMin, kMin + 1, kMin, kMin},
        {0, kMin, kMin, std::nullopt, 0, kMin, kMax, 0},
        {kMax / 2 + 1, 2, kMax / 2 + 3, kMax / 2 - 1, std::nullopt, kMax / 2 + 3, kMax / 2 - 1, kMax},
        {-(kMax / 2) - 2, 2, -(kMax / 2), -(kMax / 2) - 4, std::nullopt, -(kMax / 2), -(kMax / 2) - 4, kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " , " << c.b);
        EXPECT_EQ(checked_add(c.a, c.b), c.add);
        EXPECT_EQ(checked_sub(c.a, c.b), c.sub);
        EXPECT_EQ(checked_mul(c.a, c.b), c.mul);
        EXPECT_EQ(saturating_add(c.a, c.b), c.sat_add);
        EXPECT_EQ(saturating_sub(c.a, c.b), c.sat_sub);
        EXPECT_EQ(saturating_mul(c.a, c.b), c.sat_mul);
    }
    EXPECT_EQ(checked_abs(-5), 5);
    // The range reaches one further below zero than above, so the absolute value of kMin does not
    // fit.
    EXPECT_EQ(checked_abs(kMin), std::nullopt);
    EXPECT_EQ(saturating_abs(kMin), kMax);
    EXPECT_EQ(clamp_to_int32(kMax), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(clamp_to_int32(kMin), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(clamp_to_int32(-7), -7);
}

TEST(Numbers, DoubleToInt64) {
    // A double holds 2^63 exactly but not kMax, which rounds up to 2^63 when converted. A range
    // check therefore has to refuse 2^63 itself and not compare with `<=` against the converted
    // kMax.
    const double two63 = 9223372036854775808.0;
    // Just below 2^63 doubles are 1024 apart, so the largest one that fits is 9223372036854774784.
    // NaN has no nearer limit and saturates to 0.
    const struct {
        double v;
        std::optional<std::int64_t> checked;
        std::int64_t saturated;
    } cases[] = {
        {1.9, 1, 1},
        {-1.9, -1, -1},
        {-0.0, 0, 0},
        {-two63, kMin, kMin},
        {two63, std::nullopt, kMax},
        {std::nextafter(two63, 0.0), 9223372036854774784, 9223372036854774784},
        {-two63 * 2, std::nullopt, kMin},
        {std::numeric_limits<double>::infinity(), std::nullopt, kMax},
        {-std::numeric_limits<double>::infinity(), std::nullopt, kMin},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(checked_trunc_to_int64(c.v), c.checked);
        EXPECT_EQ(saturating_trunc<std::int64_t>(c.v), c.saturated);
    }
}

// The narrower types: each end of the range, the first value past it, and
// NaN, in both signednesses.
TEST(Numbers, DoubleToNarrowerIntegersSaturates) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is dropped before the range matters: 255.99 still fits a uint8 as 255 and -0.5
    // becomes 0, while 256.0 is held at 255. Negative values become 0 in the unsigned types. The
    // form -2147483647 - 1 writes the lowest int32 without leaving int.
    const struct {
        double v;
        std::int32_t i32;
        std::uint32_t u32;
        std::uint8_t u8;
    } cases[] = {
        {1.9, 1, 1, 1},
        {-1.9, -1, 0, 0},
        {-0.5, 0, 0, 0},
        {255.99, 255, 255, 255},
        {256.0, 256, 256, 255},
        {2147483647.0, 2147483647, 2147483647u, 255},
        {2147483647.9, 2147483647, 2147483647u, 255},
        {2147483648.0, 2147483647, 2147483648u, 255},
        {-2147483648.0, -2147483647 - 1, 0, 0},
        {-2147483648.9, -2147483647 - 1, 0, 0},
        {-2147483649.0, -2147483647 - 1, 0, 0},
        {4294967295.5, 2147483647, 4294967295u, 255},
        {4294967296.0, 2147483647, 4294967295u, 255},
        {inf, 2147483647, 4294967295u, 255},
        {-inf, -2147483647 - 1, 0, 0},
        {nan, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(saturating_trunc<std::int32_t>(c.v), c.i32);
        EXPECT_EQ(saturating_trunc<std::uint32_t>(c.v), c.u32);
        EXPECT_EQ(saturating_trunc<std::uint8_t>(c.v), c.u8);
    }
    // This is 2^64 - 2048, the largest double below 2^64, and it must come through unchanged. The
    // next double is 2^64, which saturates.
    EXPECT_EQ(saturating_trunc<std::uint64_t>(18446744073709549568.0), 18446744073709549568u);
    EXPECT_EQ(saturating_trunc<std::uint64_t>(18446744073709551616.0),
              std::numeric_limits<std::uint64_t>::max());
}

TEST(Numbers, RoundHalfAwayFromZero) {
    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it rounds to 1.0, so
    // rounding by floor(v + 0.5) would give 1 and not 0.
    const struct {
        double v, rounded;
    } cases[] = {
        {2.5, 3.0},
        {-2.5, -3.0},
        {0.5, 1.0},
        {-0.5, -1.0},
        {2.4999, 2.0},
        {3712.5, 3713.0},
        {0.49999999999999994, 0.0},
        {-0.2, -0.0},
        {1e300, 1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        const double r = round_half_away(c.v);
        EXPECT_EQ(r, c.rounded);
        // -0.0 equals 0.0, so the sign needs its own check: -0.2 has to round to negative zero.
        EXPECT_EQ(std::signbit(r), std::signbit(c.rounded));
    }
}

TEST(Numbers, ParseInt64) {
    // The whole text must be one optional sign and ASCII digits. Leading zeros are accepted, while
    // spaces, fractions, exponents, prefixes and digits of other scripts are not. The lowest value
    // has to parse although its magnitude, 2^63, does not fit as a positive number, so parsing
    // first and negating afterwards would lose it.
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"+5", 5},
        {"-5", -5},
        {"007", 7},
        {"-0", 0},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"\xD9\xA3", std::nullopt},      // ARABIC-INDIC DIGIT THREE
        {"\xEF\xBC\x91", std::nullopt},  // FULLWIDTH DIGIT ONE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_int64(c.text), c.value);
    }
}

}  // namespace
