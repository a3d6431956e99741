// The shared visuals: the hex colour, the palette, the ring, the stale badge
// with its texts and the timetable background.

#include <gtest/gtest.h>

#include <numbers>

#include "liveactivity/Shared/timetable_visuals.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/ui/widget_container.hpp"

namespace pb::liveactivity {
namespace {

// Only the colour scheme is set on a fresh environment, so nothing carries over from one layout to
// another.
ui::LayoutResult layOut(const ui::View& view, ui::Size size,
                        ui::ColorScheme scheme = ui::ColorScheme::light) {
    ui::Environment environment;
    environment.color_scheme = scheme;
    ui::FixedAdvanceMeasurer measurer;
    return ui::layout(view, size, environment, measurer);
}

// Resolving turns the colour into plain components that can be compared. A refused text stays
// nullopt, which keeps it distinct from black.
std::optional<ui::Rgba> hex(std::string_view text) {
    auto color = colorFromWidgetHex(text);
    if (!color) return std::nullopt;
    return color->resolve(ui::ColorScheme::light);
}

// Dividing by 255.0 keeps the fraction that integer division would drop: 0x1a is 26, giving about
// 0.102.
ui::Rgba bytes(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1};
}

// Surrounding whitespace and one leading "#" are dropped, then exactly six characters must read as
// a hexadecimal integer that is not negative. A sign takes one of the six places: "+12345" leaves
// five digits, 0x012345, hence the bytes 01, 23 and 45. "-00000" is zero and passes, while
// "-00001" is below zero and fails. In "##12345" the second "#" remains and is no digit.
TEST(TimetableVisuals, ColorFromWidgetHex) {
    struct Case {
        std::string_view text;
        std::optional<ui::Rgba> expected;
    } cases[] = {
        {" #1a2B3c\n", bytes(0x1a, 0x2b, 0x3c)},
        {"1a2B3c", bytes(0x1a, 0x2b, 0x3c)},
        {"\t#FFFFFF \r\n", bytes(255, 255, 255)},
        {"#000000", bytes(0, 0, 0)},
        {"+12345", bytes(0x01, 0x23, 0x45)},
        {"#+12345", bytes(0x01, 0x23, 0x45)},
        {"-00000", bytes(0, 0, 0)},
        {"-00001", std::nullopt},
        {"-abcde", std::nullopt},
        {"+-1234", std::nullopt},
        {"#abc", std::nullopt},
        {"#1a2b3c4d", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"##12345", std::nullopt},
        {"#12345g", std::nullopt},
        {"0x1234", std::nullopt},
        {"12 345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#12345", std::nullopt},
        {"12345\xC3\xA9", std::nullopt},                     // six characters, one not a digit
        {"12345a\xCC\x81", std::nullopt},                    // six characters, one with a combining accent
        {"\xEF\xBC\x91\x32\x33\x34\x35\x36", std::nullopt},  // a full-width digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(c.text), c.expected) << c.text;
    }
}

TEST(TimetableVisuals, Palette) {
    // Components are rounded to bytes: 0.39 * 255 = 99.45 gives 63, 0.40 * 255 = 102 gives 66, and
    // 0.95 * 255 = 242.25 gives f2.
    EXPECT_EQ(ui::to_hex(TimetablePalette::accent.resolve(ui::ColorScheme::light)), "#6366f2ff");
    EXPECT_EQ(TimetablePalette::accent.resolve(ui::ColorScheme::dark), (ui::Rgba{0.39, 0.40, 0.95, 1}));
    // Compared without resolving, so the palette must hold the same green colour value and not
    // merely one that looks alike in a single scheme.
    EXPECT_EQ(TimetablePalette::done, ui::Color::green());
}

TEST(TimetableVisuals, ProgressRing) {
    const ui::Color tint = ui::Color::srgb(1, 0, 0);
    struct Case {
        double progress;
        std::string trim;  // the arc's trim attribute; empty when it is the full circle
    } cases[] = {{0, "0-0"}, {0.25, "0-0.25"}, {1, ""}, {1.5, ""}};
    // Progress above 1 is drawn as the full circle, so 1.5 and 1 give the same empty trim.
    for (const auto& c : cases) {
        auto result = layOut(TimetableProgressRing(c.progress, 6, tint).frame(40, 30), {100, 100});
        auto circles = result.root.find_all("Circle");
        ASSERT_EQ(circles.size(), 2u);
        // The track comes first in the tree and the arc second; the stroke checks below rely on
        // the same order.
        const auto& track = *circles[0];
        const auto& arc = *circles[1];
        // The track is the ring's own tint at 0.18 opacity, so it follows whatever tint the caller
        // passes.
        EXPECT_EQ(track.attribute("stroke"), ui::to_hex({1, 0, 0, 0.18}));
        EXPECT_EQ(track.attribute("lineWidth"), "6");
        EXPECT_EQ(track.attribute("trim"), "");
        EXPECT_EQ(arc.attribute("stroke"), "#ff0000ff");
        EXPECT_EQ(arc.attribute("lineWidth"), "6");
        EXPECT_EQ(arc.attribute("trim"), c.trim) << c.progress;
        // Both fill the frame the caller gives; only the arc is turned.
        EXPECT_EQ(track.frame, (ui::Rect{30, 35, 40, 30}));
        EXPECT_EQ(arc.frame, track.frame);
        auto rotations = result.root.find_all("rotationEffect");
        ASSERT_EQ(rotations.size(), 1u);
        EXPECT_EQ(rotations[0]->attribute("degrees"), "-90");
    }

    // The strokes: butt caps on the track, round caps on the arc, centred on
    // the circle of diameter 30 (the shorter side).
    auto draws = layOut(TimetableProgressRing(0.25, 6, tint).frame(40, 30), {100, 100}).draws;
    // These pointers refer to elements of draws, so draws must stay alive and unchanged while they
    // are used.
    std::vector<const ui::StrokeCommand*> strokes;
    bool rotated = false;
    for (const auto& command : draws) {
        if (const auto* s = std::get_if<ui::StrokeCommand>(&command)) strokes.push_back(s);
        // A group may carry no rotation, so the optional is tested before its angle is read.
        if (const auto* g = std::get_if<ui::BeginGroupCommand>(&command); g && g->rotation) {
            rotated = true;
            // The draw command holds radians where the layout node holds degrees; -90 degrees is
            // -pi / 2.
            EXPECT_DOUBLE_EQ(g->rotation->radians, -std::numbers::pi / 2);
        }
    }
    EXPECT_TRUE(rotated);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0]->style, (ui::StrokeStyle{.line_width = 6}));
    EXPECT_EQ(strokes[1]->style, (ui::StrokeStyle{.line_width = 6,
                                                  .line_cap = ui::LineCap::round,
                                                  .line_join = ui::LineJoin::miter,
                                                  .miter_limit = 10}));
    // The bounds are those of the path, without the line width. A stroke of 6 adds 3 on each side,
    // so the painted ring is 36 across.
    const ui::Rect bounds = strokes[0]->path.bounds();
    EXPECT_NEAR(bounds.width, 30, 1e-6);
    EXPECT_NEAR(bounds.height, 30, 1e-6);
}

// Without a day key the title and the spoken text are the same words. With one, the title shows
// only the date phrase, and the spoken text puts the out-of-date words in front of it.
TEST(TimetableVisuals, StaleBadge) {
    struct Case {
        TimetableLocale locale;
        std::optional<std::string_view> key;
        std::string title;
        std::string spoken;
    } cases[] = {
        {TimetableLocale::en, "2026-09-10", "as of 9/10", "Out of date, as of 9/10"},
        {TimetableLocale::en, std::nullopt, "Out of date", "Out of date"},
        {TimetableLocale::ko, "2026-09-10", "9/10 기준", "오래된 정보, 9/10 기준"},
        {TimetableLocale::ko, std::nullopt, "오래된 정보", "오래된 정보"},
    };
    for (const auto& c : cases) {
        auto result = layOut(TimetableStaleBadge(c.locale, c.key), {300, 100});
        auto texts = result.root.find_all("Text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->attribute("text"), c.title);
        EXPECT_EQ(texts[0]->attribute("color"), "#ff9500ff");
        EXPECT_EQ(texts[0]->attribute("lineLimit"), "1");
        EXPECT_NE(texts[0]->attribute("font").find("semibold"), std::string::npos);
        auto images = result.root.find_all("Image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->attribute("name"), "exclamationmark.arrow.circlepath");
        EXPECT_EQ(images[0]->attribute("unknown"), "");
        // The label sits outside the element that ignores the children.
        auto spoken = result.root.find_all("accessibility");
        // The outer node is listed first, so index 0 carries the label and index 1 the element
        // that ignores its children. Swapping the two modifiers in the badge would break these
        // checks.
        ASSERT_EQ(spoken.size(), 2u);
        EXPECT_EQ(spoken[0]->attribute("label"), c.spoken);
        EXPECT_EQ(spoken[1]->attribute("element"), "ignore");
        EXPECT_EQ(spoken[1]->attribute("label"), "");
    }
    // caption2 whatever the language.
    auto ko = layOut(TimetableStaleBadge(TimetableLocale::ko), {300, 100});
    // A reference text goes through the same layout, so the check does not depend on how the font
    // attribute is spelled.
    auto caption2 =
        layOut(ui::Text("x").font(ui::Font::caption2().weight(ui::FontWeight::semibold)), {300, 100});
    EXPECT_EQ(ko.root.find_all("Text")[0]->attribute("font"),
              caption2.root.find_all("Text")[0]->attribute("font"));
    // The dark scheme gives ff9f0a where the light one gave ff9500, so the badge colour has to be
    // resolved per scheme and not fixed.
    auto dark = layOut(TimetableStaleBadge(TimetableLocale::en), {300, 100}, ui::ColorScheme::dark);
    EXPECT_EQ(dark.root.find_all("Text")[0]->attribute("color"), "#ff9f0aff");
}

// The colours of the Color nodes that fill the whole widget.
std::vector<std::string> fullFills(const ui::LayoutResult& result, ui::Size size) {
    std::vector<std::string> out;
    for (const auto* node : result.root.find_all("Color")) {
        // Only an exact match with the widget's rectangle counts, so a colour behind an inset or
        // smaller part is left out.
        if (node->frame == ui::Rect{0, 0, size.width, size.height}) out.push_back(node->attribute("color"));
    }
    return out;
}

// The first half expects the system version to be 14 or later on entry; the second half lowers it
// to 13 for the rest of the test.
TEST(TimetableVisuals, BackgroundFollowsTheSchemeAndTheSystem) {
    const ui::Size size{170, 170};
    const ui::View content = ui::Text("x");
    // From macOS 14: the window background is the container background, and
    // the modifier adds no inset of its own.
    auto light = layOut(ui::widget_container(timetableWidgetBackground(content, false)), size);
    auto dark =
        layOut(ui::widget_container(timetableWidgetBackground(content, false)), size, ui::ColorScheme::dark);
    EXPECT_EQ(fullFills(light, size), (std::vector<std::string>{"#ecececff"}));
    EXPECT_EQ(fullFills(dark, size), (std::vector<std::string>{"#323232ff"}));
    // An accessory widget still gets a full-size colour node, but with zero alpha, so nothing is
    // painted.
    auto accessory = layOut(ui::widget_container(timetableWidgetBackground(content, true)), size);
    EXPECT_EQ(fullFills(accessory, size), (std::vector<std::string>{"#00000000"}));
    EXPECT_TRUE(light.root.find_all("padding").size() <= 1);  // the container's margins only
    auto background = ui::find_container_background(timetableWidgetBackground(content, false));
    // Stops the test here if there is no background, since the next line dereferences the result.
    ASSERT_TRUE(background);
    EXPECT_EQ(background->second, ui::Alignment::center);

    // Earlier systems: content that fills the widget is inset by 14 points
    // over the backdrop; accessory widgets are unchanged.
    const ui::View filling = ui::Text("x").frame({.max_width = ui::infinity, .max_height = ui::infinity});
    // The version set here outlives the test body, so the destructor puts 14.0 back even when an
    // ASSERT returns early. It restores that fixed value, not the one found on entry.
    struct OlderSystem {
        OlderSystem() { ui::set_os_version_for_testing({13, 0}); }
        ~OlderSystem() { ui::set_os_version_for_testing({14, 0}); }
    } olderSystem;
    // Built after the guard above, so that the background is chosen under version 13.
    auto older = timetableWidgetBackground(filling, false);
    EXPECT_FALSE(ui::find_container_background(older));
    auto olderLaidOut = layOut(older, size, ui::ColorScheme::dark);
    EXPECT_EQ(fullFills(olderLaidOut, size), (std::vector<std::string>{"#323232ff"}));
    auto frames = olderLaidOut.root.find_all("frame");
    ASSERT_EQ(frames.size(), 1u);
    // The inset is taken from both sides: 170 - 2 * 14 = 142.
    EXPECT_EQ(frames[0]->frame, (ui::Rect{14, 14, 142, 142}));
    auto accessoryOlder = timetableWidgetBackground(filling, true);
    EXPECT_FALSE(ui::find_container_background(accessoryOlder));
    // Comparing whole dumps means that even a wrapper node which leaves the frames alone would
    // fail the check.
    EXPECT_EQ(ui::dump(layOut(accessoryOlder, size).root), ui::dump(layOut(filling, size).root));
}

// The key is split at dashes, empty pieces are dropped, and exactly three pieces must remain. The
// second and third are read as integers, which drops leading zeros, and must lie in 1 to 12 and 1
// to 31. So "x-012-031" gives 12 and 31, while "2026-09" has too few pieces and a number too large
// to read gives no result.
TEST(TimetableFormat, ShortDay) {
    struct Case {
        std::optional<std::string_view> key;
        std::optional<std::string> expected;
    } cases[] = {
        {"2026-09-10", "9/10"},
        {"2026-9-1", "9/1"},
        {"2026--09-10", "9/10"},  // a doubled dash leaves no piece
        {"-2026-09-10", "9/10"},  // nor does a leading one
        {"2026-09-10-", "9/10"},  // nor a trailing one
        {"2026-02-31", "2/31"},   // the day is not checked against the month
        {"2026-+9-+10", "9/10"},  // a signed decimal integer
        {"x-012-031", "12/31"},   // the year is not read
        {"2026-12-01", "12/1"},
        {"2026-01-31", "1/31"},
        {"2026-13-10", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"2026-09-32", std::nullopt},
        {"2026-09-00", std::nullopt},
        {"2026--1-10", "1/10"},  // dashes split, so "-1" reads as 1
        {"2026-09", std::nullopt},
        {"2026-09-10-x", std::nullopt},
        {"2026-09- 10", std::nullopt},
        {"2026-09-1O", std::nullopt},
        {"2026-+-10", std::nullopt},
        {"2026-99999999999999999999-10", std::nullopt},
        {"", std::nullopt},
        {"---", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimetableFormat::shortDay(c.key), c.expected) << c.key.value_or("<none>");
    }
}

// A key that cannot be read as a day acts like no key: "2026-13-01" has month 13, so both
// functions fall back to the plain words. The spoken text then says them once, with no date phrase
// after them.
TEST(TimetableCopy, StaleTexts) {
    struct Case {
        TimetableLocale locale;
        std::optional<std::string_view> key;
        std::string asOf;
        std::string spoken;
    } cases[] = {
        {TimetableLocale::ko, "2026-09-10", "9/10 기준", "오래된 정보, 9/10 기준"},
        {TimetableLocale::en, "2026-09-10", "as of 9/10", "Out of date, as of 9/10"},
        {TimetableLocale::ko, std::nullopt, "오래된 정보", "오래된 정보"},
        {TimetableLocale::en, std::nullopt, "Out of date", "Out of date"},
        {TimetableLocale::ko, "2026-13-01", "오래된 정보", "오래된 정보"},
        {TimetableLocale::en, "yesterday", "Out of date", "Out of date"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(staleAsOf(c.locale, c.key), c.asOf);
        EXPECT_EQ(staleSpoken(c.locale, c.key), c.spoken);
    }
}

}  // namespace
}  // namespace pb::liveactivity
