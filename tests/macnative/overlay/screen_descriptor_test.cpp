/*
 * Checks how a platform screen becomes a plain value that can be compared, using scripted screens
 * in place of real displays. Some tests go through descriptor(), which reads a screen together
 * with its system, and cover the version gate and the built-in lookup. The others call the
 * constructor directly to check how it corrects its numbers and what equality takes into account.
 */
#include "macnative/overlay/screen_descriptor.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/appkit/headless/headless_screens.hpp"

namespace pb::macnative {
namespace {

using appkit::headless::builtin_display;
using appkit::headless::builtin_display_with_camera_housing;
using appkit::headless::external_display;
using appkit::headless::HeadlessScreens;

// Fixes both frames and the built-in flag, so two results can differ only in the arguments passed.
// With no arguments it is the baseline for the equality checks.
PBNotchScreenDescriptor plain(double safeTop = 0, double backingScale = 2,
                              std::optional<Rect> left = std::nullopt,
                              std::optional<Rect> right = std::nullopt,
                              std::optional<std::string> name = "Display") {
    return PBNotchScreenDescriptor({0, 0, 1440, 900}, {0, 0, 1440, 875}, safeTop, backingScale, left, right,
                                   std::move(name), false);
}

TEST(ScreenDescriptorTest, DescribesAScreenWithACameraHousing) {
    HeadlessScreens system({builtin_display_with_camera_housing(),
                            external_display({1512, 0, 2560, 1440}, "Office Monitor 27", 7)});
    const auto screens = system.screens();

    const auto builtin = descriptor(*screens[0], system);
    EXPECT_EQ(builtin.frame(), (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(builtin.visibleFrame(), (Rect{0, 0, 1512, 944}));
    EXPECT_EQ(builtin.safeTop(), 32);
    EXPECT_EQ(builtin.backingScale(), 2);
    // The side areas sit in the top 32 points of the 982-point frame, hence y = 950. The left one
    // ends at 658 and the right one starts at 854, leaving 196 points between them for the
    // housing.
    EXPECT_EQ(builtin.auxiliaryLeft(), (Rect{0, 950, 658, 32}));
    EXPECT_EQ(builtin.auxiliaryRight(), (Rect{854, 950, 658, 32}));
    EXPECT_EQ(builtin.name(), "Built-in Display with Camera Housing");
    EXPECT_TRUE(builtin.isBuiltin());

    const auto external = descriptor(*screens[1], system);
    EXPECT_EQ(external.safeTop(), 0);
    EXPECT_EQ(external.auxiliaryLeft(), std::nullopt);
    EXPECT_EQ(external.name(), "Office Monitor 27");
    EXPECT_FALSE(external.isBuiltin());

    // Built twice from unchanged screens, the descriptors are equal.
    EXPECT_EQ(descriptor(*system.screens()[0], system), builtin);
}

TEST(ScreenDescriptorTest, OlderSystemsReportNoSafeAreaAndAreNotAsked) {
    HeadlessScreens system({builtin_display_with_camera_housing()}, {11, 7, 0});
    const auto d = descriptor(*system.screens()[0], system);
    EXPECT_EQ(d.safeTop(), 0);
    EXPECT_EQ(d.auxiliaryLeft(), std::nullopt);
    EXPECT_EQ(d.auxiliaryRight(), std::nullopt);
    // A zero inset alone could also come from asking and getting nothing; the counter shows that
    // the newer members were not touched.
    EXPECT_EQ(system.newer_member_queries(), 0U);

    system.set_operating_system_version({12, 0, 0});
    EXPECT_EQ(descriptor(*system.screens()[0], system).safeTop(), 32);
    // One descriptor costs three queries, matching its three version-dependent values: the top
    // inset and the two side areas.
    EXPECT_EQ(system.newer_member_queries(), 3U);
}

// Only an unsigned 32-bit value under the screen-number key counts as a display id. The same 1
// held as a signed integer, a text or a double is not converted, and the screen is then reported
// as not built in.
TEST(ScreenDescriptorTest, BuiltinNeedsADisplayIdUnderTheScreenNumber) {
    struct Case {
        const char* name;
        appkit::DeviceDescription description;
        bool builtin;
    };
    const std::string key(appkit::kScreenNumberKey);
    const Case cases[] = {
        {"display id", {{key, appkit::DeviceValue{std::uint32_t{1}}}}, true},
        {"missing entry", {{"NSDeviceSize", appkit::DeviceValue{std::int64_t{1}}}}, false},
        {"a signed integer", {{key, appkit::DeviceValue{std::int64_t{1}}}}, false},
        {"a text", {{key, appkit::DeviceValue{std::string("1")}}}, false},
        {"a double", {{key, appkit::DeviceValue{1.0}}}, false},
    };
    for (const auto& c : cases) {
        // The display table knows id 1 as built in.
        auto probe = builtin_display();
        // Starts as a copy of the built-in display and changes only its description and position,
        // so the outcome depends on the description alone.
        auto screen = builtin_display();
        screen.device_description = c.description;
        screen.frame = {1440, 0, 1440, 900};
        // The first screen stays intact so that id 1 can be looked up whatever the second one's
        // description holds.
        HeadlessScreens system({probe, screen});
        EXPECT_EQ(descriptor(*system.screens()[1], system).isBuiltin(), c.builtin) << c.name;
    }
}

// The top inset is raised to at least 0 and the scale to at least 1, so -3 and 0.5 are stored as 0
// and 1. NaN falls to the same floors, while larger values such as 37 pass unchanged.
TEST(ScreenDescriptorTest, InitialiserFloors) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double safeTop;
        double backingScale;
        double storedSafeTop;
        double storedScale;
    };
    const Case cases[] = {
        {-3, 0.5, 0, 1},  {kNaN, kNaN, 0, 1}, {2, 2, 2, 2},
        {37, 37, 37, 37}, {0, 1, 0, 1},       {-std::numeric_limits<double>::infinity(), -1, 0, 1},
    };
    for (const auto& c : cases) {
        const auto d = plain(c.safeTop, c.backingScale);
        EXPECT_EQ(d.safeTop(), c.storedSafeTop) << c.safeTop;
        EXPECT_EQ(d.backingScale(), c.storedScale) << c.backingScale;
    }
}

TEST(ScreenDescriptorTest, EqualityComparesEveryMember) {
    const Rect area{0, 870, 600, 30};
    EXPECT_EQ(plain(), plain());
    // A NaN safe-area top is stored as 0, so it compares equal to 0.
    EXPECT_EQ(plain(std::nan(""), 2), plain(0, 2));
    EXPECT_NE(plain(24), plain(0));
    EXPECT_NE(plain(0, 2, area), plain(0, 2));
    EXPECT_NE(plain(0, 2, std::nullopt, area), plain(0, 2));
    // Both sides have a left area and differ only by one point of width, so the rectangles
    // themselves are compared, not just their presence.
    EXPECT_NE(plain(0, 2, area), plain(0, 2, Rect{0, 870, 601, 30}));
    EXPECT_NE(plain(0, 2, std::nullopt, std::nullopt, "Other"), plain());
    // A missing name is different from any given name.
    EXPECT_NE(plain(0, 2, std::nullopt, std::nullopt, std::nullopt), plain());
    EXPECT_NE(plain(0, 1), plain(0, 2));
    // Built by hand because plain() always passes false for the last argument; everything else
    // here equals the baseline.
    EXPECT_NE(PBNotchScreenDescriptor({0, 0, 1440, 900}, {0, 0, 1440, 875}, 0, 2, std::nullopt, std::nullopt,
                                      "Display", true),
              plain());
}

}  // namespace
}  // namespace pb::macnative
