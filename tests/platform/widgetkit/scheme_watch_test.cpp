// Which GTK theme names the widget host takes for a dark desktop.

#include "platform/widgetkit/gtk/scheme_watch.hpp"

#include <gtest/gtest.h>

namespace pb::widgetkit::gtk {
namespace {

TEST(ThemeNameTest, DarkByNameOnlyWhenAWordOfTheNameOrTheVariantIsDark) {
    struct Case {
        const char* name;
        bool dark;
    };
    const Case cases[] = {
        {"Adwaita-dark", true},
        {"Adwaita:dark", true},
        {"Adwaita:DARK", true},
        {"Breeze-Dark", true},
        {"Yaru-blue-dark", true},
        {"Materia-dark-compact", true},
        {"HighContrastInverse", true},
        {"Adwaita", false},
        {"Adwaita:light", false},
        // A dark header bar over light content.
        {"Arc-Darker", false},
        {"Darkroom", false},
        {"Dark", false},
        {"Adwaita-", false},
        {"", false},
        // The variant after the colon decides.
        {"Adwaita-dark:light", false},
    };
    for (const Case& c : cases) EXPECT_EQ(theme_name_says_dark(c.name), c.dark) << c.name;
}

}  // namespace
}  // namespace pb::widgetkit::gtk
