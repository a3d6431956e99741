#pragma once
// The small visuals the timetable widget defines and the other widgets
// borrow: a colour read from a hex text, the timetable's two fixed colours,
// the progress ring, the out-of-date badge with its texts, and the
// timetable's background.
// None of them keeps state or reads anything but its arguments.

#include <optional>
#include <string>
#include <string_view>

#include "liveactivity/Shared/timetable_locale.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

// Constants need no first-use set-up and are safe from any thread.
struct TimetablePalette {
    static constexpr ui::Color accent = ui::Color::srgb(0.39, 0.40, 0.95);
    static constexpr ui::Color done = ui::Color::green();
};

// The opaque sRGB colour of a six-digit hex text: white space and line breaks
// trimmed, one leading "#" dropped, then exactly six characters read as an
// unsigned 32-bit base-16 numeral (so a leading "+" passes, and "-" only
// before zeros). Three- and eight-digit forms give none.
std::optional<ui::Color> colorFromWidgetHex(std::string_view text);

// A track circle at 18% of the tint under an arc from twelve o'clock,
// clockwise, over `progress` of the circle; both strokes `lineWidth` wide and
// centred on the circle. `progress` is used as given (callers clamp it). The
// ring fills the frame its caller gives and has no content of its own.
ui::View TimetableProgressRing(double progress, double lineWidth, ui::Color tint);

// The one-line orange out-of-date label, spoken as one element. It does not
// test staleness: callers show it only for a stale day.
ui::View TimetableStaleBadge(TimetableLocale locale, std::optional<std::string_view> dayKey = std::nullopt);

namespace TimetableFormat {

// "M/D" of a "year-month-day" key (pieces split at "-", empty pieces dropped,
// exactly three; month 1...12 and day 1...31, the day not checked against the
// month's length); none for an absent key or one that does not read.
std::optional<std::string> shortDay(std::optional<std::string_view> dayKey);

}  // namespace TimetableFormat

// The stale badge's title: "9/10 기준" / "as of 9/10", or "오래된 정보" /
// "Out of date" when the key gives no short day.
std::string staleAsOf(TimetableLocale locale, std::optional<std::string_view> dayKey);
// The badge's spoken label: "오래된 정보, 9/10 기준" / "Out of date, as of
// 9/10", or the plain out-of-date text.
std::string staleSpoken(TimetableLocale locale, std::optional<std::string_view> dayKey);

// The system window background colour, following the colour scheme.
ui::View TimetableWidgetBackdrop();

// From macOS 14 the backdrop (clear for accessory widgets) is the widget's
// container background; earlier systems inset the view by 14 points over the
// backdrop, and leave accessory widgets unchanged.
ui::View timetableWidgetBackground(const ui::View& view, bool accessory);

}  // namespace pb::liveactivity
