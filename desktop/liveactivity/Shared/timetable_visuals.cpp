/*
 * Turns hex texts into colours and day keys into short dates, and builds the ring, badge and
 * background views from such values. The parsers return none for input they cannot read, and the
 * badge texts then fall back to a plain out-of-date wording. The badge takes its visible and
 * spoken texts from the same key, so the two agree on the date.
 */
#include "liveactivity/Shared/timetable_visuals.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "core/unicode.hpp"
#include "platform/ui/widget_container.hpp"

namespace pb::liveactivity {
namespace {

bool isEnglish(TimetableLocale locale) {
    return locale == TimetableLocale::en;
}

// The pieces are views into the text, which must outlive them. Doubled, leading and trailing
// separators add nothing: "2024--9-10" still gives three pieces.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) end = text.size();
        if (end > begin) pieces.push_back(text.substr(begin, end - begin));
        // After the last piece this moves begin past the size, which ends the loop.
        begin = end + 1;
    }
    return pieces;
}

std::string_view outOfDate(TimetableLocale locale) {
    return isEnglish(locale) ? "Out of date" : "오래된 정보";
}

std::optional<std::uint32_t> hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    return std::nullopt;
}

// An unsigned base-16 numeral with an optional sign: "-" is accepted only
// when the value is 0, as an unsigned reading of "-0" is. Six characters
// cannot overflow 32 bits.
std::optional<std::uint32_t> unsignedHex(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Catches a sign with no digits after it as well as an empty text.
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        auto digit = hexDigit(c);
        if (!digit) return std::nullopt;
        // Shifts the earlier digits up one place: "FF" goes from 15 to 15 * 16 + 15 = 255.
        value = value * 16 + *digit;
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

// Picks one byte and scales it to 0...1: 0xFF8000 with a shift of 8 gives 0x80, or 128 / 255,
// about 0.5.
double channel(std::uint32_t value, int shift) {
    return static_cast<double>((value >> shift) & 0xFFu) / 255.0;
}

}  // namespace

std::optional<ui::Color> colorFromWidgetHex(std::string_view text) {
    std::string_view digits = text::trim_whitespace_and_newlines(text);
    if (digits.starts_with('#')) digits.remove_prefix(1);
    // Counts what a reader sees as characters, not bytes. Text outside ASCII can pass here but
    // fails in unsignedHex(), so whatever gets through is six bytes long. A sign counts as one of
    // the six: "+FF800" is read as 0x0FF800.
    if (text::count_graphemes(digits) != 6) return std::nullopt;
    const auto value = unsignedHex(digits);
    if (!value) return std::nullopt;
    return ui::Color::srgb(channel(*value, 16), channel(*value, 8), channel(*value, 0));
}

namespace TimetableFormat {

// The first piece must be present but its content is not read. Printing the parsed numbers drops
// the padding, so "2024-09-05" becomes "9/5".
std::optional<std::string> shortDay(std::optional<std::string_view> dayKey) {
    if (!dayKey) return std::nullopt;
    const auto pieces = nonEmptyPieces(*dayKey, '-');
    if (pieces.size() != 3) return std::nullopt;
    const auto month = num::parse_int64(pieces[1]);
    const auto day = num::parse_int64(pieces[2]);
    if (!month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return std::to_string(*month) + "/" + std::to_string(*day);
}

}  // namespace TimetableFormat

std::string staleAsOf(TimetableLocale locale, std::optional<std::string_view> dayKey) {
    const auto day = TimetableFormat::shortDay(dayKey);
    if (!day) return std::string(outOfDate(locale));
    return isEnglish(locale) ? "as of " + *day : *day + " 기준";
}

std::string staleSpoken(TimetableLocale locale, std::optional<std::string_view> dayKey) {
    const auto day = TimetableFormat::shortDay(dayKey);
    std::string out(outOfDate(locale));
    if (day) out += isEnglish(locale) ? ", as of " + *day : ", " + *day + " 기준";
    return out;
}

// The arc comes after the track so that it lies on top. A trimmed circle starts at three o'clock,
// and the quarter turn back moves the start to twelve.
ui::View TimetableProgressRing(double progress, double lineWidth, ui::Color tint) {
    return ui::ZStack({
        ui::Circle().stroke(tint.opacity(0.18), {.line_width = lineWidth}),
        ui::Circle()
            .trim(0, progress)
            .stroke(tint, {.line_width = lineWidth, .line_cap = ui::LineCap::round})
            .rotation_effect(ui::Angle::degrees(-90)),
    });
}

ui::View TimetableStaleBadge(TimetableLocale locale, std::optional<std::string_view> dayKey) {
    return ui::Label(staleAsOf(locale, dayKey), "exclamationmark.arrow.circlepath")
        .font(ui::Font::caption2().weight(ui::FontWeight::semibold))
        .foreground_style(ui::Color::orange())
        .line_limit(1)
        .accessibility_element(ui::AccessibilityChildBehavior::ignore)
        .accessibility_label(staleSpoken(locale, dayKey));
}

ui::View TimetableWidgetBackdrop() {
    return ui::View(ui::Color::window_background());
}

ui::View timetableWidgetBackground(const ui::View& view, bool accessory) {
    // The system version is tested first because accessory widgets also need a container
    // background there, only a clear one.
    if (ui::os_version_at_least(14))
        return view.container_background(accessory ? ui::View(ui::Color::clear()) : TimetableWidgetBackdrop(),
                                         ui::Alignment::center);
    if (accessory) return view;
    // The padding goes inside the background, so the backdrop also covers the margin.
    return view.padding(ui::widget_content_margin)
        .background(TimetableWidgetBackdrop(), ui::Alignment::center);
}

}  // namespace pb::liveactivity
