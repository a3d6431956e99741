#include "platform/appkit/headless/headless_screens.hpp"

#include <gtest/gtest.h>

namespace pb::appkit::headless {
namespace {

TEST(HeadlessScreensTest, ReportsScriptedScreensInOrder) {
    HeadlessScreens system({builtin_display_with_camera_housing(),
                            external_display({1512, 0, 2560, 1440}, "Office Monitor 27", 7)});
    const auto screens = system.screens();
    ASSERT_EQ(screens.size(), 2U);

    const Screen& builtin = *screens[0];
    EXPECT_EQ(builtin.frame(), (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(builtin.backing_scale_factor(), 2);
    EXPECT_EQ(builtin.safe_area_insets().top, 32);
    ASSERT_TRUE(builtin.auxiliary_top_left_area().has_value());
    ASSERT_TRUE(builtin.auxiliary_top_right_area().has_value());
    EXPECT_GT(builtin.auxiliary_top_left_area()->width, 0);
    // The housing lies between the two areas in the top strip of the screen.
    EXPECT_LT(builtin.auxiliary_top_left_area()->max_x(), builtin.auxiliary_top_right_area()->min_x());
    // The y axis grows upward, so the top edge of the screen is max_y, 982 here.
    EXPECT_EQ(builtin.auxiliary_top_left_area()->max_y(), builtin.frame().max_y());

    const Screen& external = *screens[1];
    EXPECT_EQ(external.localized_name(), "Office Monitor 27");
    // The visible frame keeps its origin and loses 25 points at the top: 1440 becomes 1415.
    EXPECT_EQ(external.visible_frame(), (Rect{1512, 0, 2560, 1415}));
    EXPECT_EQ(external.safe_area_insets(), EdgeInsets{});
    EXPECT_FALSE(external.auxiliary_top_left_area().has_value());

    EXPECT_TRUE(system.display_is_builtin(1));
    EXPECT_FALSE(system.display_is_builtin(7));
    // An id that belongs to no screen answers false rather than failing.
    EXPECT_FALSE(system.display_is_builtin(99));
}

TEST(HeadlessScreensTest, MainScreenFallsBackToFirst) {
    HeadlessScreens system;
    EXPECT_EQ(system.main_screen(), nullptr);

    system.set_screens({builtin_display(), external_display({1440, 0, 1920, 1080}, "Side Monitor", 2)});
    EXPECT_EQ(system.main_screen(), system.screens()[0]);
    system.set_main_screen(1);
    EXPECT_EQ(system.main_screen(), system.screens()[1]);
    // Index 5 is past the two screens, so the main screen is the first again, not the last valid
    // choice.
    system.set_main_screen(5);
    EXPECT_EQ(system.main_screen(), system.screens()[0]);
}

TEST(HeadlessScreensTest, ObserversHearEveryChangeUntilRemoved) {
    HeadlessScreens system({builtin_display()});
    int first = 0;
    int second = 0;
    const auto a = system.add_screen_parameters_observer([&] { ++first; });
    system.add_screen_parameters_observer([&] { ++second; });

    // An empty list is a change too, so both observers hear it; only the second hears the next
    // one.
    system.set_screens({});
    system.remove_screen_parameters_observer(a);
    system.set_screens({builtin_display()});

    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(HeadlessScreensTest, ReportsTheScriptedSystemVersion) {
    HeadlessScreens system;
    EXPECT_GE(system.operating_system_version(), (OsVersion{12, 0, 0}));
    system.set_operating_system_version({11, 7, 10});
    EXPECT_LT(system.operating_system_version(), (OsVersion{12, 0, 0}));
}

TEST(HeadlessScreensTest, InstallsAsTheProcessScreenSystem) {
    // Static, because the installed system is handed back by address and stays installed after
    // this test body ends.
    static HeadlessScreens system({builtin_display()});
    install_screen_system(system);
    ASSERT_TRUE(has_screen_system());
    EXPECT_EQ(&screen_system(), &system);
}

}  // namespace
}  // namespace pb::appkit::headless
