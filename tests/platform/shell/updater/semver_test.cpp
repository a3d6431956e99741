/*
 * Checks which version texts parse, how the parsed values order and when they are equal. Accepted
 * texts must also print back unchanged. The ordering and equality tests build their operands
 * through the same parser, so they depend on parsing being right.
 */
#include "platform/shell/updater/semver.hpp"

#include <gtest/gtest.h>

namespace pb::shell::updater {
namespace {

TEST(SemVer, ParsesAndPrintsCanonically) {
    // The last two columns count dot-separated identifiers: 1.0.0-alpha-1.0+build.007.sha-5 has
    // the pre-release parts alpha-1 and 0 and the build parts build, 007 and sha-5, hence 2 and 3.
    const struct {
        const char* text;
        std::uint64_t major, minor, patch;
        std::size_t pre, build;
    } cases[] = {
        {"1.4.42", 1, 4, 42, 0, 0},
        {"0.0.0", 0, 0, 0, 0, 0},
        {"1.4.43-beta.1", 1, 4, 43, 2, 0},
        {"1.4.42+x", 1, 4, 42, 0, 1},
        {"1.0.0-alpha-1.0+build.007.sha-5", 1, 0, 0, 2, 3},
        {"18446744073709551615.0.0", UINT64_MAX, 0, 0, 0, 0},
        {"1.0.0-0A.is.legal", 1, 0, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = SemVer::parse(c.text);
        ASSERT_TRUE(v.ok()) << v.error();
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
        EXPECT_EQ(v->pre_release.size(), c.pre);
        EXPECT_EQ(v->build.size(), c.build);
        // Printing must keep the exact text, so the zeros of the build part 007 have to survive
        // parsing.
        EXPECT_EQ(v->to_string(), c.text);
    }
}

// Some cases sit just past accepted ones: 18446744073709551616 is one more than the largest 64-bit
// value, and a leading zero is refused in the pre-release part 01 but allowed in build metadata.
TEST(SemVer, RefusesWhatTheStandardRefuses) {
    for (const char* text : {
             "",
             "1",
             "1.4",
             "1.4.42.0",
             "v1.4.42",
             " 1.4.42",
             "1.4.42 ",
             "01.4.42",
             "1.04.42",
             "1.4.042",
             "1.4.42-",
             "1.4.42+",
             "1.4.42-beta..1",
             "1.4.42-01",
             "1.4.42-beta_1",
             "1.4.42+b..c",
             "1.4.42+é",
             "1.-4.42",
             "1.4.x",
             "18446744073709551616.0.0",
             "1.4.42-beta+",
             "+1.4.42",
             "1..42",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SemVer::parse(text).ok());
    }
}

// Numeric parts compare as numbers and rank below alphanumeric ones, so 1.0.0-2 < 1.0.0-10 <
// 1.0.0-alpha. The standard gives build metadata no precedence; here it breaks ties, and a version
// without it comes first.
TEST(SemVer, OrdersReleasesPreReleasesAndBuildMetadata) {
    // Each line is strictly less than the next.
    const char* ascending[] = {
        "0.9.99",        "1.0.0-0",          "1.0.0-1",    "1.0.0-2",       "1.0.0-10",      "1.0.0-alpha",
        "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",  "1.0.0-beta.11", "1.0.0-rc.1",
        "1.0.0",         "1.0.0+0",          "1.0.0+2",    "1.0.0+10",      "1.0.0+10.a",    "1.0.0+A",
        "1.0.0+a",       "1.4.42",           "1.4.42+x",   "1.4.43-beta.1", "1.4.43",        "1.10.0",
        "2.0.0",
    };
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
        auto a = SemVer::parse(ascending[i]);
        auto b = SemVer::parse(ascending[i + 1]);
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_LT(*a, *b);
        EXPECT_GT(*b, *a);
    }
}

TEST(SemVer, EqualOnlyWhenEveryPartIsEqual) {
    EXPECT_EQ(*SemVer::parse("1.4.42"), *SemVer::parse("1.4.42"));
    EXPECT_EQ(*SemVer::parse("1.4.42-rc.1+b.7"), *SemVer::parse("1.4.42-rc.1+b.7"));
    // Build metadata may spell one number two ways; the bytes still decide.
    EXPECT_NE(*SemVer::parse("1.4.42+01"), *SemVer::parse("1.4.42+1"));
}

}  // namespace
}  // namespace pb::shell::updater
