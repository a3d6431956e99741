/*
 * Tests how accent text becomes a colour, and how that colour is lightened until it stands out
 * enough from the overlay's background. Text that cannot be parsed leads to the default accent.
 */
#include "macnative/overlay/accent.hpp"

#include <gtest/gtest.h>

namespace pb::macnative {
namespace {

// The expected lifted colours are written to five decimals, so they cannot be compared exactly.
constexpr double kTolerance = 1e-5;

void expectNear(const RGBColor& actual, const RGBColor& expected, const char* name) {
    EXPECT_NEAR(actual.red, expected.red, kTolerance) << name;
    EXPECT_NEAR(actual.green, expected.green, kTolerance) << name;
    EXPECT_NEAR(actual.blue, expected.blue, kTolerance) << name;
}

// Marks and white space around the digits are dropped, even doubled ones, and each pair of digits
// is divided by 255: E3 is 227, so red is 227 / 255.
TEST(AccentTest, ParsesSixHexDigitsAfterTrimming) {
    const RGBColor e35d70{227 / 255.0, 93 / 255.0, 112 / 255.0};
    struct Case {
        const char* text;
        RGBColor color;
    };
    const Case cases[] = {
        {"#E35D70", e35d70},
        {"E35D70", e35d70},
        {"  #e35d70\n", e35d70},
        {"##E35D70!!", e35d70},
        {"#ff8800", {1, 136 / 255.0, 0}},
        {"#000000", {0, 0, 0}},
        {"#FFFFFF", {1, 1, 1}},
    };
    for (const auto& c : cases) {
        const auto parsed = parseAccentHex(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.color) << c.text;
    }
}

// Trimming works at the ends only, so a space or a minus sign among the digits is refused, as are
// full-width digits and wrong lengths.
TEST(AccentTest, RefusesEverythingElse) {
    for (const char* text : {"#FF880", "#FF88000", "#FF88GG", "#ff-800", "#ff8800ff", "", "#", "ff 880",
                             "#ＦＦ８８００", "#ff88e\u0301", "#\xff\xfe"})
        EXPECT_EQ(parseAccentHex(text), std::nullopt) << text;
    EXPECT_EQ(accentFor("#FF88GG"), accentFor(""));
}

TEST(AccentTest, LuminanceAndContrast) {
    EXPECT_DOUBLE_EQ(relativeLuminance(1, 1, 1), 1);
    EXPECT_DOUBLE_EQ(relativeLuminance(0, 0, 0), 0);
    // (1 + 0.05) / (0 + 0.05) = 21, and swapping the two colours must not change it.
    EXPECT_DOUBLE_EQ(contrastRatio({1, 1, 1}, {0, 0, 0}), 21);
    EXPECT_DOUBLE_EQ(contrastRatio({0, 0, 0}, {1, 1, 1}), 21);
    EXPECT_NEAR(contrastRatio(defaultAccent(), contrastBackground()), 5.68, 0.01);
}

// All channels move by the same share of their distance to 1. #3366CC starts at 0.2, 0.4, 0.8;
// with a share of about 0.1607, red becomes 0.2 + 0.8 * 0.1607 = 0.3286.
TEST(AccentTest, EnsureContrastLiftsTowardWhite) {
    struct Case {
        const char* text;
        RGBColor expected;
    };
    const Case cases[] = {
        {"#000000", {0.50330, 0.50330, 0.50330}},
        {"#3366CC", {0.32857, 0.49643, 0.83214}},
        {"#FF0000", {1, 0.06777, 0.06777}},
        {"#FFFFFF", {1, 1, 1}},
    };
    for (const auto& c : cases) {
        const RGBColor lifted = ensureContrast(*parseAccentHex(c.text), contrastBackground(), 5);
        expectNear(lifted, c.expected, c.text);
        EXPECT_GE(contrastRatio(lifted, contrastBackground()), 5) << c.text;
    }
    // Colours that already reach the ratio stay exactly as they are.
    EXPECT_EQ(ensureContrast(defaultAccent(), contrastBackground(), 5), defaultAccent());
    EXPECT_EQ(accentFor(""), defaultAccent());
    EXPECT_EQ(accentFor(" #E35D70 "), defaultAccent());
    // Unreachable ratios end at white.
    EXPECT_EQ(ensureContrast({0.2, 0.2, 0.2}, {1, 1, 1}, 30), (RGBColor{1, 1, 1}));
}

}  // namespace
}  // namespace pb::macnative
