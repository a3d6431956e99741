/*
 * Draws a one-line orange label with a warning icon and the day key exactly as given; the locale
 * has no effect.
 */
#include "liveactivity/Widget/calendar_badge_standin.hpp"

#include <string>

namespace pb::liveactivity {

ui::View TimetableStaleBadge(TimetableLocale, std::optional<std::string_view> dayKey) {
    return ui::Label(std::string(dayKey.value_or("")), "exclamationmark.arrow.circlepath")
        .font(ui::Font::caption2().weight(ui::FontWeight::semibold))
        .foreground_style(ui::Color::orange())
        .line_limit(1);
}

}  // namespace pb::liveactivity
