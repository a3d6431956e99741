#pragma once
// The colour set and widget backdrop shared by the agenda, calendar,
// dashboard and today-note widgets, and the two modifiers every entry view
// applies: the placeholder redaction and the dashboard background.

#include "platform/ui/color.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

// Fixed sRGB tints (the same in light and dark mode) and two colours derived
// from the adaptive system colours. Constants need no first-use set-up and
// are safe from any thread.
struct DashboardPalette {
    static constexpr ui::Color overdue = ui::Color::srgb(0.847, 0.141, 0.145);
    static constexpr ui::Color today = ui::Color::srgb(0.098, 0.569, 0.596);
    static constexpr ui::Color soon = ui::Color::srgb(0.925, 0.651, 0.075);
    static constexpr ui::Color progress = ui::Color::srgb(0.373, 0.553, 0.78);
    static constexpr ui::Color done = ui::Color::srgb(0.392, 0.478, 0.275);
    static constexpr ui::Color live = ui::Color::srgb(0.486, 0.835, 0.431);
    static constexpr ui::Color quiet = ui::Color::secondary().opacity(0.38);
    static constexpr ui::Color sectionLabel = ui::Color::primary().opacity(0.62);
};

// The widget background: near-black in dark mode, warm off-white in light
// mode, read from the environment's colour scheme.
ui::View DashboardWidgetBackdrop();

// The view drawn with the placeholder redaction when `redacted` is true,
// unchanged otherwise.
ui::View widgetPlaceholderRedaction(const ui::View& view, bool redacted);

// From macOS 14 the backdrop (clear for accessory widgets) is the widget's
// container background; earlier systems inset the view by 14 points over the
// backdrop, and leave accessory widgets unchanged.
ui::View dashboardWidgetBackground(const ui::View& view, bool accessory);

}  // namespace pb::liveactivity
