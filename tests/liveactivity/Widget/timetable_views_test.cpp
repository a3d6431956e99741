// The timetable's views laid out with the fixed-advance measurer: rows in
// each state, the focus line, the day rail, the needs-app view, the three
// layouts and the entry view's modifiers and links.

#include <gtest/gtest.h>

#include <algorithm>

#include "liveactivity/Shared/timetable_visuals.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "liveactivity/Widget/TimetableViews.hpp"
#include "liveactivity/Widget/TimetableWidget.hpp"
#include "liveactivity/Widget/host_layout.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/widget_container.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::liveactivity {
namespace {

using ui::LayoutNode;
using ui::LayoutResult;

// Short names for the two locales, used throughout the tables below.
constexpr auto en = TimetableLocale::en;
constexpr auto ko = TimetableLocale::ko;

// Lays a view out directly, without the widget host, so neither host margins nor a widget family
// apply. The fixed-advance measurer keeps text widths the same on every machine, which lets tests
// compare frames exactly.
LayoutResult layOut(const ui::View& view, ui::Size size, ui::ColorScheme scheme = ui::ColorScheme::light) {
    ui::Environment environment;
    environment.color_scheme = scheme;
    ui::FixedAdvanceMeasurer measurer;
    return ui::layout(view, size, environment, measurer);
}

// Returns the texts in tree order. Comparing the whole list catches an extra, missing or misplaced
// text, where a search for a single one would not.
std::vector<std::string> textsOf(const LayoutNode& root) {
    std::vector<std::string> out;
    for (const auto* node : root.find_all("Text")) out.push_back(node->attribute("text"));
    return out;
}

// Matches the whole string, not a part of it: "1/7 done" does not match a longer text that
// contains it.
bool hasText(const LayoutNode& root, std::string_view text) {
    return root.find("Text", "text", text) != nullptr;
}

// The font attribute a text in `font` gets.
std::string fontText(const ui::Font& font) {
    return layOut(ui::Text("x").font(font), {100, 100}).root.find_all("Text")[0]->attribute("font");
}

// Resolves the colour for a scheme first, as a dynamic colour has no single value. The result has
// eight digits with alpha last, so opacity takes part in the comparison.
std::string hex(ui::Color color, ui::ColorScheme scheme = ui::ColorScheme::light) {
    return ui::to_hex(color.resolve(scheme));
}

// The note title and colour are left unset, so a row made from this block draws its bar in the
// accent colour unless a test sets one.
TimetableWidgetBlock block(std::string id, std::int64_t start, std::int64_t end, bool done = false) {
    TimetableWidgetBlock b;
    b.id = id;
    b.noteId = "n-" + id;
    b.taskId = "t-" + id;
    b.title = "Task " + id;
    b.startMinute = start;
    b.endMinute = end;
    b.done = done;
    return b;
}

// Covers how the state and the in-progress flag combine. A running block has a dot whatever its
// flag says. A done one has a checkmark, unless it is still flagged in progress, when the dot
// takes its place. Past and upcoming blocks have a mark only when in progress.
TEST(TimetableRowView, EachStateDrawsItsOwnWay) {
    const std::string secondary = hex(ui::Color::secondary());
    const std::string primary = hex(ui::Color::primary());
    // The same colour as the "#0ea5e9" given to the block below, written as components so that the
    // expected bar does not depend on the hex parser.
    const ui::Color tint = ui::Color::srgb(0x0e / 255.0, 0xa5 / 255.0, 0xe9 / 255.0);
    // The expected drawing of one state. The bar's opacity is separate from the row's: a done row
    // has a bar at 0.35 and is then dimmed as a whole to 0.7.
    struct Case {
        TimetableBlockState state;
        bool inProgress;
        double barOpacity;
        std::string time;
        std::string titleFont;
        std::string title;
        bool struck;
        std::string mark;  // "dot", "checkmark" or ""
        bool highlight;
        std::string opacity;
    } cases[] = {
        {TimetableBlockState::done, false, 0.35, secondary, fontText(ui::Font::subheadline()), secondary,
         true, "checkmark", false, "0.7"},
        {TimetableBlockState::done, true, 0.35, secondary, fontText(ui::Font::subheadline()), secondary, true,
         "dot", false, "0.7"},
        {TimetableBlockState::current, false, 1, primary,
         fontText(ui::Font::subheadline().weight(ui::FontWeight::semibold)), primary, false, "dot", true,
         "1"},
        {TimetableBlockState::past, false, 0.35, secondary, fontText(ui::Font::subheadline()), secondary,
         false, "", false, "0.7"},
        {TimetableBlockState::past, true, 0.35, secondary, fontText(ui::Font::subheadline()), secondary,
         false, "dot", false, "0.7"},
        {TimetableBlockState::upcoming, false, 1, secondary, fontText(ui::Font::subheadline()), primary,
         false, "", false, "1"},
        {TimetableBlockState::upcoming, true, 1, secondary, fontText(ui::Font::subheadline()), primary, false,
         "dot", false, "1"},
    };
    for (const auto& c : cases) {
        // The done flag follows the state so that the two never contradict each other.
        auto b = block("a", 540, 600, c.state == TimetableBlockState::done);
        b.inProgress = c.inProgress;
        b.colorHex = "#0ea5e9";
        const auto result = layOut(TimetableRow(b, c.state, false), {320, 40});
        // Names the failing case by the state's number and flag, because the loop gives no other
        // hint.
        const std::string label =
            std::to_string(static_cast<int>(c.state)) + (c.inProgress ? " in progress" : "");
        const auto& root = result.root;

        // The bar and the highlight are both rounded rectangles; the corner radius tells them
        // apart, 2 for the bar and 7 for the highlight.
        const auto* bar = root.find("RoundedRectangle", "radius", "2");
        ASSERT_TRUE(bar) << label;
        EXPECT_EQ(bar->attribute("fill"), hex(tint.opacity(c.barOpacity))) << label;
        EXPECT_EQ(bar->frame.width, 3) << label;

        const auto* time = root.find("Text", "text", "9:00–10:00");
        ASSERT_TRUE(time) << label;
        EXPECT_EQ(time->attribute("color"), c.time) << label;
        EXPECT_EQ(time->attribute("font"), fontText(ui::Font::caption().monospaced_digit())) << label;
        EXPECT_EQ(time->attribute("lineLimit"), "1");
        // The time keeps its ideal size; the row keeps the height of its texts.
        const auto fixed = root.find_all("fixedSize");
        // The order is outer before inner: first the whole row, fixed vertically, then the time
        // text, fixed on both axes.
        ASSERT_EQ(fixed.size(), 2u);
        EXPECT_EQ(fixed[0]->attribute("axes"), "vertical");
        EXPECT_EQ(fixed[1]->attribute("axes"), "both");

        const auto* title = root.find("Text", "text", "Task a");
        ASSERT_TRUE(title) << label;
        EXPECT_EQ(title->attribute("font"), c.titleFont) << label;
        EXPECT_EQ(title->attribute("color"), c.title) << label;
        // The attribute holds the colour of the line, which must equal the title's own colour. It
        // is empty when the title is not struck through.
        EXPECT_EQ(title->attribute("strikethrough"), c.struck ? c.title : "") << label;
        EXPECT_EQ(title->attribute("privacySensitive"), "true");
        EXPECT_EQ(title->attribute("lineLimit"), "1");

        const auto circles = root.find_all("Circle");
        const auto* check = root.find("Image", "name", "checkmark");
        // Dot and checkmark exclude each other, so a row has at most one mark.
        EXPECT_EQ(circles.size(), c.mark == "dot" ? 1u : 0u) << label;
        EXPECT_EQ(check != nullptr, c.mark == "checkmark") << label;
        if (!circles.empty()) {
            EXPECT_EQ(circles[0]->attribute("fill"), hex(TimetablePalette::accent));
            EXPECT_EQ(circles[0]->frame.width, 6);
        }
        if (check) {
            EXPECT_EQ(check->attribute("color"), "#28cd41ff");
            EXPECT_EQ(check->attribute("font"), fontText(ui::Font::caption2().bold()));
        }
        // The mark is hidden from accessibility; the row is one element.
        EXPECT_EQ(root.find("accessibility", "hidden", "true") != nullptr, !c.mark.empty()) << label;
        EXPECT_TRUE(root.find("accessibility", "element", "combine"));

        // The highlight shape is present in each state and merely turns transparent when unused,
        // so the test looks at its fill rather than its existence.
        const auto* highlight = root.find("RoundedRectangle", "radius", "7");
        ASSERT_TRUE(highlight);
        EXPECT_EQ(highlight->attribute("fill"),
                  c.highlight ? hex(TimetablePalette::accent.opacity(0.12)) : "#00000000")
            << label;
        // Only the highlighted row is inset, which adds exactly two padding nodes.
        EXPECT_EQ(root.find_all("padding").size(), c.highlight ? 2u : 0u) << label;
        if (c.highlight) {
            // The bar's width of 3 plus a spacing of 8 puts the time 11 points right of the bar's
            // left edge.
            EXPECT_EQ(time->frame.x - bar->frame.x, 3 + 8) << label;
        }
        const auto opacities = root.find_all("opacity");
        // One opacity node exists even for a fully opaque row, whose value is then "1".
        ASSERT_EQ(opacities.size(), 1u);
        EXPECT_EQ(opacities[0]->attribute("value"), c.opacity) << label;
    }
}

// When space runs out the title gives way. Two hundred characters cannot fit in 200 points, yet
// the time beside them must remain whole.
TEST(TimetableRowView, LongTitlesTruncateButTheTimeNever) {
    auto b = block("a", 540, 600);
    b.title = std::string(200, 'x');
    const auto result = layOut(TimetableRow(b, TimetableBlockState::upcoming, false), {200, 40});
    const auto* time = result.root.find("Text", "text", "9:00–10:00");
    ASSERT_TRUE(time);
    EXPECT_EQ(time->attribute("truncated"), "");
    // Index 1 is the title, because the time is drawn before it.
    EXPECT_EQ(result.root.find_all("Text")[1]->attribute("truncated"), "true");
    // Compact rows use the smaller styles and spacing.
    const auto compact =
        layOut(TimetableRow(block("a", 540, 600), TimetableBlockState::upcoming, true), {300, 40});
    EXPECT_EQ(compact.root.find_all("HStack")[0]->attribute("spacing"), "6");
    EXPECT_EQ(compact.root.find_all("Text")[0]->attribute("font"),
              fontText(ui::Font::caption2().monospaced_digit()));
    EXPECT_EQ(compact.root.find_all("Text")[1]->attribute("font"), fontText(ui::Font::caption()));
}

// No colour, too few digits and a colour name all lead to the accent instead of an error. The
// row's bar and the focus line's bar must both use the same fallback.
TEST(TimetableRowView, ColourFallsBackToTheAccent) {
    for (std::optional<std::string> color : {std::optional<std::string>(), std::optional<std::string>("#12"),
                                             std::optional<std::string>("red")}) {
        auto b = block("a", 540, 600);
        b.colorHex = color;
        // The literal is the accent. It lies one step of blue away from the sample block colour
        // #6366f1, so the two are not interchangeable.
        EXPECT_EQ(hex(timetableBlockColor(b)), "#6366f2ff");
        const auto row = layOut(TimetableRow(b, TimetableBlockState::upcoming, false), {300, 40});
        EXPECT_EQ(row.root.find("RoundedRectangle", "radius", "2")->attribute("fill"), "#6366f2ff");
        const auto focus = layOut(TimetableFocusLine(b, true, en, 570), {300, 60});
        EXPECT_EQ(focus.root.find("RoundedRectangle", "radius", "2")->attribute("fill"), "#6366f2ff");
    }
}

// The done flag beats the clock, even at minute 0. For the rest the interval is half-open: 540 is
// current, 599 still is, and 600 is past. An unknown minute of -1 makes an undone block upcoming.
TEST(TimetableBlockStates, ChosenFromTheMinute) {
    struct Case {
        bool done;
        std::int64_t now;
        TimetableBlockState state;
    } cases[] = {
        {true, 570, TimetableBlockState::done},      {true, 0, TimetableBlockState::done},
        {false, 600, TimetableBlockState::past},     {false, 700, TimetableBlockState::past},
        {false, 539, TimetableBlockState::upcoming}, {false, -1, TimetableBlockState::upcoming},
        {false, 540, TimetableBlockState::current},  {false, 599, TimetableBlockState::current},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timetableBlockState(block("a", 540, 600, c.done), c.now), c.state) << c.now;
}

// The caller decides between "Now" and "Next"; the minute affects only the relative phrase. The
// phrase is left out more than twelve hours ahead and also when the minute is unknown. At -1 the
// start would be just 541 minutes away, so the 720-minute limit alone would not suppress it.
TEST(TimetableFocusLineView, TagTimeAndRelativePhrase) {
    struct Case {
        TimetableWidgetBlock block;
        bool isCurrent;
        TimetableLocale locale;
        std::int64_t now;
        std::vector<std::string> texts;
    } cases[] = {
        {block("a", 540, 600), true, en, 570, {"Now", "9:00–10:00", "· 30m left", "Task a"}},
        {block("a", 540, 600), true, ko, 570, {"지금", "9:00–10:00", "· 30분 남음", "Task a"}},
        {block("a", 540, 600), false, en, 450, {"Next", "9:00–10:00", "· in 1h 30m", "Task a"}},
        {block("a", 540, 600), false, ko, 450, {"다음", "9:00–10:00", "· 1시간 30분 후", "Task a"}},
        {block("a", 540, 600), false, en, -1, {"Next", "9:00–10:00", "Task a"}},
        {block("a", 1000, 1060), false, en, 100, {"Next", "16:40–17:40", "Task a"}},  // 900 minutes ahead
    };
    for (const auto& c : cases) {
        const auto result = layOut(TimetableFocusLine(c.block, c.isCurrent, c.locale, c.now), {320, 60});
        EXPECT_EQ(textsOf(result.root), c.texts);
        const auto* tag = result.root.find_all("Text")[0];
        EXPECT_EQ(tag->attribute("color"), c.isCurrent ? "#6366f2ff" : hex(ui::Color::secondary()));
        EXPECT_EQ(tag->attribute("font"), fontText(ui::Font::caption2().bold()));
        // Four texts mean that the phrase is present, and it then sits at index 2, between time
        // and title.
        if (c.texts.size() == 4) {
            const auto* relative = result.root.find_all("Text")[2];
            EXPECT_EQ(relative->attribute("color"), tag->attribute("color"));
            EXPECT_EQ(relative->attribute("font"),
                      fontText(ui::Font::caption2().weight(ui::FontWeight::medium)));
        }
        // The title comes last in both forms and is marked private, as in the rows.
        EXPECT_EQ(result.root.find_all("Text").back()->attribute("privacySensitive"), "true");
        const auto* bar = result.root.find("RoundedRectangle", "radius", "2");
        EXPECT_EQ(bar->frame.width, 3);
        EXPECT_EQ(bar->frame.height, 24);
    }
    // A long title shrinks to 0.8 before it is cut.
    auto longTitle = block("a", 540, 600);
    // Sixty characters exceed the 200 points even after shrinking, so both the minimum scale and
    // the cut can be seen at once.
    longTitle.title = std::string(60, 'x');
    const auto result = layOut(TimetableFocusLine(longTitle, true, en, 570), {200, 60});
    const auto* title = result.root.find_all("Text").back();
    EXPECT_EQ(title->attribute("scale"), "0.8");
    EXPECT_EQ(title->attribute("truncated"), "true");
}

// The frames of the rail's layers relative to its geometry reader.
struct RailFrames {
    // In the order of the day's blocks, without the track.
    std::vector<ui::Rect> segments;
    // Empty when the current minute is unknown.
    std::optional<ui::Rect> tick;
    ui::Rect track;
    std::string label;
};

// The rail gets a fixed width inside a frame 40 points wider, so its origin is not that of the
// layout. All frames are therefore converted to the geometry reader's coordinates, in which the
// expected positions are written.
RailFrames railFrames(const TimetableWidgetDay& day, std::int64_t now, double width) {
    const auto result = layOut(TimetableDayRail(day, now, 8).frame({.width = width}), {width + 40, 60});
    const auto* reader = result.root.find_all("GeometryReader").at(0);
    auto relative = [&](ui::Rect r) {
        return ui::Rect{r.x - reader->frame.x, r.y - reader->frame.y, r.width, r.height};
    };
    RailFrames out;
    // The first capsule is the track and the others are the blocks. Drawing another capsule before
    // them would shift each index here.
    const auto capsules = result.root.find_all("Capsule");
    out.track = relative(capsules.at(0)->frame);
    for (std::size_t i = 1; i < capsules.size(); ++i) out.segments.push_back(relative(capsules[i]->frame));
    // The tick is the only shape looked up by radius 1, which keeps it apart from the capsules.
    if (const auto* tick = result.root.find("RoundedRectangle", "radius", "1"))
        out.tick = relative(tick->frame);
    out.label = result.root.find_all("accessibility").at(0)->attribute("label");
    // The height is that of the tick. The 8-point bar is centred in it, which gives the segments y
    // = (14 - 8) / 2 = 3.
    EXPECT_EQ(reader->frame.height, 14);
    return out;
}

// The span is 540-1080, so 540 minutes share 270 points at half a point each. Block a fills 30
// points from 0, and b starts at 265 with width 5. Block c would be half a point wide at 269.5; it
// is raised to the minimum of 3 and pulled back to 267 so that it ends at the rail's edge.
TEST(TimetableDayRailView, SegmentsAndTick) {
    TimetableWidgetDay day;
    day.locale = en;
    day.blocks = {block("a", 540, 600, true), block("b", 1070, 1080), block("c", 1079, 1080)};
    day.blocks[1].colorHex = "#e35d70";
    struct Case {
        std::int64_t now;
        double tick;
    } ticks[] = {{810, 134}, {540, 0}, {1080, 268}};
    // The tick is 2 points wide and centred on the minute, then kept within the rail. 810 lies at
    // 135, so x is 134. 540 would give -1 and becomes 0, and 1080 would give 269 and becomes 268.
    for (const auto& c : ticks) {
        auto frames = railFrames(day, c.now, 270);
        ASSERT_EQ(frames.segments.size(), 3u);
        EXPECT_EQ(frames.segments[0], (ui::Rect{0, 3, 30, 8}));
        EXPECT_EQ(frames.segments[1], (ui::Rect{265, 3, 5, 8}));
        EXPECT_EQ(frames.segments[2], (ui::Rect{267, 3, 3, 8}));
        ASSERT_TRUE(frames.tick);
        EXPECT_EQ(*frames.tick, (ui::Rect{c.tick, 0, 2, 14})) << c.now;
        EXPECT_EQ(frames.track, (ui::Rect{0, 3, 270, 8}));
    }
    EXPECT_EQ(railFrames(day, 810, 270).label, "Day 9:00–18:00, now 13:30");
    // No tick without a minute; the span then comes from the blocks alone.
    auto unknown = railFrames(day, -1, 270);
    EXPECT_FALSE(unknown.tick);
    // The span is unchanged because -1 does not take part in it. The spoken text still names a
    // time, as it clamps -1 to 0:00.
    EXPECT_EQ(unknown.label, "Day 9:00–18:00, now 0:00");

    // Colours: done blocks at 0.35, others at 0.95; the track in secondary.
    const auto result = layOut(TimetableDayRail(day, 810, 8).frame({.width = 270}), {300, 60});
    // Index 0 is the track, so the blocks start at index 1.
    const auto capsules = result.root.find_all("Capsule");
    EXPECT_EQ(capsules[0]->attribute("fill"), hex(ui::Color::secondary().opacity(0.18)));
    EXPECT_EQ(capsules[1]->attribute("fill"), hex(TimetablePalette::accent.opacity(0.35)));
    EXPECT_EQ(capsules[2]->attribute("fill"),
              hex(ui::Color::srgb(0xe3 / 255.0, 0x5d / 255.0, 0x70 / 255.0, 0.95)));
    // The drawn shapes are ignored by accessibility and the spoken label stands in for them.
    EXPECT_TRUE(result.root.find("accessibility", "element", "ignore"));

    // A rail narrower than three points keeps its segments at x 0.
    auto narrow = railFrames(day, 810, 2);
    // A minimum width of 3 on a rail of 2 would push the segments to -1 when they are aligned to
    // the right edge; the lower limit of 0 has to win.
    for (const auto& segment : narrow.segments) EXPECT_EQ(segment.x, 0);
    EXPECT_EQ(narrow.tick->x, 0);
}

// Checks the text of both languages and that the content starts in the top left corner, with the
// symbol above the message.
TEST(TimetableNeedsAppViewTest, InvitesToOpenTheApp) {
    for (auto [locale, text] : {std::pair{en, "Open the app to load today's timetable"},
                                std::pair{ko, "앱을 열어 오늘 시간표를 불러오세요"}}) {
        const auto result = layOut(TimetableNeedsAppView(locale), {300, 200});
        const auto* symbol = result.root.find("Image", "name", "calendar.badge.clock");
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->attribute("unknown"), "");
        EXPECT_EQ(symbol->attribute("color"), "#6366f2ff");
        EXPECT_EQ(symbol->frame.x, 0);
        EXPECT_EQ(symbol->frame.y, 0);
        const auto* message = result.root.find("Text", "text", text);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->frame.x, 0);
        // No line limit, so the message may wrap when the widget is narrow.
        EXPECT_EQ(message->attribute("lineLimit"), "");
        EXPECT_GT(message->frame.y, symbol->frame.y);
    }
}

// ---- layouts ----------------------------------------------------------------

TimetableWidgetDay sampleDay(TimetableLocale locale) {
    // Not stale, so the layouts show the done count. Tests that want the "as of" note set the flag
    // on their own copy.
    return TimetableSampleData::day(locale, false);
}

// At 620 the block from 600 to 690 is running, which leaves 70 minutes, "1h 10m left". The lone
// "1" is the done count inside the ring, and the footer spells out the same counts.
TEST(TimetableSmallViewTest, FocusRingAndFooter) {
    const auto result = layOut(TimetableSmallView(sampleDay(en), 620), {142, 142});
    EXPECT_EQ(textsOf(result.root), (std::vector<std::string>{"Wed, Sep 10", "1", "Now", "Run PCR",
                                                              "10:00–11:30", "1h 10m left", "1/7 done"}));
    // The spoken form replaces the terse "1/7", which would be unclear when read aloud.
    EXPECT_TRUE(result.root.find("accessibility", "label", "1 of 7 completed"));
    // The focus dot takes the block's own colour, whereas the dot in a list row uses the accent.
    EXPECT_EQ(result.root.find("Circle", "fill", "#0ea5e9ff")->frame.width, 6);
    const auto rings = result.root.find_all("Circle");
    ASSERT_EQ(rings.size(), 3u);  // track, arc, then the focus dot
    // One of seven is 0.1428..., written with two decimals.
    EXPECT_EQ(rings[1]->attribute("trim"), "0-0.14");
    EXPECT_EQ(rings[1]->attribute("lineWidth"), "4");
    EXPECT_EQ(rings[1]->frame.width, 28);

    const auto korean = layOut(TimetableSmallView(sampleDay(TimetableLocale::ko), 620), {142, 142});
    EXPECT_EQ(textsOf(korean.root), (std::vector<std::string>{"9월 10일 (수)", "1", "지금", "PCR 돌리기",
                                                              "10:00–11:30", "1시간 10분 남음", "완료 1/7"}));
    EXPECT_TRUE(korean.root.find("accessibility", "label", "전체 7개 중 1개 완료"));
}

// Walks through the small layout's fallbacks: no blocks, nothing left today, no date label, a
// stale day, a distant next block, and counts that do not add up.
TEST(TimetableSmallViewTest, EmptyAllDoneStaleAndFarAhead) {
    TimetableWidgetDay empty;
    empty.locale = en;
    auto result = layOut(TimetableSmallView(empty, 600), {142, 142});
    // Without a date label the heading falls back to "Today". With a total of 0 the footer is
    // dropped, unlike in the medium and large layouts, which print "0/0 done".
    EXPECT_EQ(textsOf(result.root), (std::vector<std::string>{"Today", "0", "Nothing scheduled today"}));
    EXPECT_EQ(result.root.find_all("Circle")[1]->attribute("trim"), "0-0");

    auto allDone = sampleDay(TimetableLocale::ko);
    auto late = layOut(TimetableSmallView(allDone, 1100), {142, 142});
    // At 1100 the last block, ending at 1050, is over, so there is neither a current nor a next
    // one. Because the day does have blocks, this text appears and not the one for an empty day.
    EXPECT_TRUE(hasText(late.root, "오늘 할 일을 모두 끝냈어요"));
    allDone.dateLabel = "";
    EXPECT_TRUE(hasText(layOut(TimetableSmallView(allDone, 1100), {142, 142}).root, "오늘 시간표"));

    auto stale = sampleDay(en);
    stale.stale = true;
    auto staleResult = layOut(TimetableSmallView(stale, 620), {142, 142});
    // The note about the snapshot's day takes the place of the done count, so the two are never
    // shown together here.
    EXPECT_TRUE(hasText(staleResult.root, "as of 9/10"));
    EXPECT_FALSE(hasText(staleResult.root, "1/7 done"));

    // The next block more than twelve hours ahead: three focus elements.
    TimetableWidgetDay far;
    far.locale = en;
    // From minute 100 the start is 900 minutes away, beyond the limit of 720, so the focus has no
    // relative phrase.
    far.blocks = {block("a", 1000, 1060)};
    far.counts = {1, 3, 0, 0};
    auto farResult = layOut(TimetableSmallView(far, 100), {142, 142});
    EXPECT_EQ(textsOf(farResult.root),
              (std::vector<std::string>{"Today", "3", "Next", "Task a", "16:40–17:40", "3/1 done"}));
    // completed over total: a full ring.
    EXPECT_EQ(farResult.root.find_all("Circle")[1]->attribute("trim"), "");
    // total 0 with 3 done: an empty ring reading 3.
    far.counts = {0, 3, 0, 0};
    auto zero = layOut(TimetableSmallView(far, 100), {142, 142});
    // A total of 0 cannot be divided by, so the ring stays empty while the number in it still
    // shows the stored count.
    EXPECT_EQ(zero.root.find_all("Circle")[1]->attribute("trim"), "0-0");
    EXPECT_TRUE(hasText(zero.root, "3"));
    EXPECT_FALSE(hasText(zero.root, "3/0 done"));
}

// The focus is the current block or else the next one, and the rows below show its neighbours
// without repeating it. With a focus there are up to two rows; without one there are three, so the
// amount of content stays about the same.
TEST(TimetableMediumViewTest, FocusAndRowsAroundNow) {
    struct Case {
        std::int64_t now;
        std::vector<std::string> texts;
    } cases[] = {
        // In progress: the focus and the next two.
        {620,
         {"Today · Wed, Sep 10", "1/7 done", "Now", "10:00–11:30", "· 1h 10m left", "Run PCR", "13:00–14:00",
          "Lab meeting", "15:00–16:00", "Gel electrophoresis", "2 unscheduled"}},
        // Between blocks: the next block is the focus, the window starts at it.
        {700,
         {"Today · Wed, Sep 10", "1/7 done", "Next", "13:00–14:00", "· in 1h 20m", "Lab meeting",
          "15:00–16:00", "Gel electrophoresis", "16:30–17:30", "Revise abstract", "2 unscheduled"}},
        // Past the last block: no focus, the last three.
        {1100,
         {"Today · Wed, Sep 10", "1/7 done", "13:00–14:00", "Lab meeting", "15:00–16:00",
          "Gel electrophoresis", "16:30–17:30", "Revise abstract", "2 unscheduled"}},
    };
    for (const auto& c : cases) {
        const auto result = layOut(TimetableMediumView(sampleDay(en), c.now), {329, 142});
        EXPECT_EQ(textsOf(result.root), c.texts) << c.now;
        // The tray symbol goes with the "2 unscheduled" line and is missing when no task is
        // pending.
        EXPECT_TRUE(result.root.find("Image", "name", "tray"));
    }
    // The focus is not in the window: the window's first two.
    TimetableWidgetDay day;
    day.locale = en;
    // Block a is done and over, b is still to come. As the focus, b is drawn once, and the
    // finished a fills the rows below. At 600 the start at 700 is 100 minutes away, "in 1h 40m".
    day.blocks = {block("a", 500, 520, true), block("b", 700, 720)};
    auto result = layOut(TimetableMediumView(day, 600), {329, 142});
    EXPECT_EQ(textsOf(result.root),
              (std::vector<std::string>{"Today", "0/0 done", "Next", "11:40–12:00", "· in 1h 40m", "Task b",
                                        "8:20–8:40", "Task a"}));
    EXPECT_FALSE(result.root.find("Image", "name", "tray"));
}

// The medium heading joins "Today" and the date label. A stale day swaps only the done count for
// the note and keeps the unscheduled line.
TEST(TimetableMediumViewTest, EmptyAndStale) {
    TimetableWidgetDay empty;
    empty.locale = TimetableLocale::ko;
    empty.dateLabel = "9월 10일 (수)";
    auto result = layOut(TimetableMediumView(empty, 600), {329, 142});
    EXPECT_EQ(textsOf(result.root), (std::vector<std::string>{"오늘 시간표 · 9월 10일 (수)", "완료 0/0",
                                                              "오늘 배정된 일정이 없어요"}));
    auto stale = sampleDay(TimetableLocale::ko);
    stale.stale = true;
    auto staleResult = layOut(TimetableMediumView(stale, 620), {329, 142});
    EXPECT_TRUE(hasText(staleResult.root, "9/10 기준"));
    EXPECT_FALSE(hasText(staleResult.root, "완료 1/7"));
    EXPECT_TRUE(hasText(staleResult.root, "미배정 2"));
}

// Half-hour blocks on each hour from 8:00 to 16:30. Only block 0 is done, and block 2 runs from
// 600 to 630, so it is the current one at 620.
std::vector<TimetableWidgetBlock> nineBlocks() {
    std::vector<TimetableWidgetBlock> out;
    for (int i = 0; i < 9; ++i) out.push_back(block(std::to_string(i), 480 + 60 * i, 510 + 60 * i, i == 0));
    return out;
}

// The large layout lists the whole sample day, the finished block included, and each row is a link
// to its own task.
TEST(TimetableLargeViewTest, SampleDay) {
    const auto result = layOut(TimetableLargeView(sampleDay(en), 620, false), {329, 354});
    const auto links = result.root.find_all("Link");
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0]->attribute("url"), "plumeboard://task?note=n1&task=t1");
    EXPECT_EQ(links[4]->attribute("url"), "plumeboard://task?note=n3&task=t5");
    // The blocks run from 540 to 1050 and 620 lies between them, so the rail ends at 17:30 and not
    // at the 18:00 used for a day without blocks.
    EXPECT_TRUE(result.root.find("accessibility", "label", "Day 9:00–17:30, now 10:20"));
    EXPECT_TRUE(hasText(result.root, "Today · Wed, Sep 10"));
    EXPECT_TRUE(hasText(result.root, "Unscheduled"));
    EXPECT_TRUE(hasText(result.root, "Order reagents"));
    EXPECT_TRUE(hasText(result.root, "1/7 done"));
    // The scheduled total of 330 minutes, taken from the day's counts.
    EXPECT_TRUE(hasText(result.root, "· 5h 30m"));
    EXPECT_TRUE(result.root.find("Text", "text", "Prep experiment")->attribute("strikethrough") != "");
    EXPECT_TRUE(result.root.find("Image", "name", "checkmark"));
    EXPECT_EQ(result.root.find_all("Divider").size(), 1u);
    // The large layout's ring is found by its line width of 3. It is smaller than the small
    // widget's, which is 28 points wide with a line of 4.
    EXPECT_EQ(result.root.find("Circle", "lineWidth", "3")->frame.width, 18);
}

// The large family shows seven of the nine blocks and four of the five pending tasks, so "+2 more"
// comes before "+1 more". The extra large family has room for all of both and prints neither.
TEST(TimetableLargeViewTest, ListsAreCutByFamily) {
    TimetableWidgetDay day;
    day.locale = en;
    day.blocks = nineBlocks();
    for (int i = 0; i < 5; ++i)
        day.unscheduled.push_back({"u" + std::to_string(i), "", "", "U" + std::to_string(i), false});
    // A sixth, done task. It must neither be drawn nor counted, otherwise the second line would
    // read "+2 more".
    day.unscheduled.push_back({"done", "", "", "finished", true});
    struct Case {
        bool extraLarge;
        std::size_t rows;
        std::vector<std::string> more;
        std::size_t tasks;
    } cases[] = {{false, 7, {"+2 more", "+1 more"}, 4}, {true, 9, {}, 5}};
    for (const auto& c : cases) {
        // The area is far larger than needed, so the flag sets the limits and not a lack of space.
        const auto result = layOut(TimetableLargeView(day, 620, c.extraLarge), {700, 700});
        EXPECT_EQ(result.root.find_all("Link").size(), c.rows);
        std::vector<std::string> more;
        for (const auto& text : textsOf(result.root))
            if (text.starts_with("+")) more.push_back(text);
        EXPECT_EQ(more, c.more);
        // Each listed task draws one image. Subtracting one holds only while block 0, the done
        // block with the checkmark, is among the rows.
        EXPECT_EQ(result.root.find_all("Image").size() - 1 /* checkmark */, c.tasks);
        EXPECT_FALSE(hasText(result.root, "finished"));
    }
}

// Two blocks are too few for a rail; the third brings it in. The geometry reader stands for the
// rail, as in the frame helper above.
TEST(TimetableLargeViewTest, RailFromThreeBlocksAndEmptyDays) {
    TimetableWidgetDay day;
    day.locale = en;
    day.blocks = {block("a", 540, 600), block("b", 600, 660)};
    EXPECT_TRUE(
        layOut(TimetableLargeView(day, 620, false), {329, 354}).root.find_all("GeometryReader").empty());
    day.blocks.push_back(block("c", 700, 760));
    EXPECT_EQ(layOut(TimetableLargeView(day, 620, false), {329, 354}).root.find_all("GeometryReader").size(),
              1u);

    TimetableWidgetDay empty;
    empty.locale = en;
    const auto result = layOut(TimetableLargeView(empty, 620, false), {329, 354});
    // The done count is still shown at the end, but the divider, the rail and the unscheduled list
    // are gone.
    EXPECT_EQ(textsOf(result.root),
              (std::vector<std::string>{"Today", "Nothing scheduled today", "0/0 done"}));
    EXPECT_TRUE(result.root.find_all("Divider").empty());
    EXPECT_EQ(result.root.find_all("Circle")[1]->attribute("trim"), "0-0");

    auto stale = sampleDay(TimetableLocale::ko);
    stale.stale = true;
    EXPECT_TRUE(hasText(layOut(TimetableLargeView(stale, 620, false), {329, 354}).root, "9/10 기준"));
}

// ---- the entry view -----------------------------------------------------------

class TimetableEntryView : public ::testing::Test {
protected:
    // The entry view turns its date into a minute with the device's calendar, so the zone must be
    // fixed: the moment used below is minute 620 only in Seoul.
    void SetUp() override { foundation::install_device_time_zone("Asia/Seoul"); }
    // The version is reset here as well as in the test that lowers it. A failed assertion leaves
    // that test early, and the lower version would otherwise reach the tests after it.
    void TearDown() override {
        foundation::install_device_time_zone(std::nullopt);
        ui::set_os_version_for_testing({14, 0});
    }

    // Unlike layOut, this goes through the widget host, so the family, the content margins and the
    // widget's own configuration apply.
    static LayoutResult entryLayout(const TimetableWidgetEntry& entry, ui::WidgetFamily family) {
        return testing::hostLayout<TimetableWidget>(entry, family);
    }
};

constexpr double kTenTwenty = 1789003200.0;  // 10:20 in Seoul

// Links appear only in the two large families, one for each listed block: seven of nine in large,
// all nine in extra large. Those two are also the only ones here with a rail.
TEST_F(TimetableEntryView, FamiliesPickTheirLayouts) {
    TimetableWidgetDay day;
    day.locale = en;
    day.blocks = nineBlocks();
    const TimetableWidgetEntry entry{kTenTwenty, TimetableWidgetContent::ofDay(day), false};
    struct Case {
        ui::WidgetFamily family;
        std::size_t links;
        bool rail;
    } cases[] = {
        {ui::WidgetFamily::system_small, 0, false},          {ui::WidgetFamily::system_medium, 0, false},
        {ui::WidgetFamily::system_large, 7, true},           {ui::WidgetFamily::system_extra_large, 9, true},
        {ui::WidgetFamily::accessory_rectangular, 0, false},
    };
    for (const auto& c : cases) {
        const auto result = entryLayout(entry, c.family);
        EXPECT_EQ(result.root.find_all("Link").size(), c.links) << ui::to_string(c.family);
        EXPECT_EQ(!result.root.find_all("GeometryReader").empty(), c.rail) << ui::to_string(c.family);
    }
    // Families without a layout of their own draw the medium layout.
    ui::FixedAdvanceMeasurer measurer;
    // Bypasses the host and gives each family the same size, so a difference between two dumps can
    // come only from the layout that was chosen.
    auto inFamily = [&](ui::WidgetFamily family) {
        ui::Environment environment;
        environment.widget_family = family;
        return ui::dump(ui::layout(TimetableWidgetEntryView(entry), {329, 142}, environment, measurer));
    };
    EXPECT_EQ(inFamily(ui::WidgetFamily::accessory_rectangular), inFamily(ui::WidgetFamily::system_medium));
    EXPECT_EQ(inFamily(ui::WidgetFamily::accessory_inline), inFamily(ui::WidgetFamily::system_medium));
    // Guards the two comparisons above: if dumps were equal whatever the family, they would prove
    // nothing.
    EXPECT_NE(inFamily(ui::WidgetFamily::system_small), inFamily(ui::WidgetFamily::system_medium));
    // The minute comes from the entry's date: 10:20 is block 4's time.
    const auto small = entryLayout(entry, ui::WidgetFamily::system_small);
    // Block 2 runs from 600 to 630 and the date gives minute 620, so it is in focus under the tag
    // "Now".
    EXPECT_TRUE(hasText(small.root, "Now"));
    EXPECT_TRUE(hasText(small.root, "Task 2"));
}

// Hit tests points of the laid out widget. A point in a row opens that row's task; one outside the
// rows opens the URL of the widget as a whole.
TEST_F(TimetableEntryView, LinksOfTheWidgetAndItsRows) {
    const auto sample = TimetableSampleData::day(en, false);
    const TimetableWidgetEntry entry{kTenTwenty, TimetableWidgetContent::ofDay(sample), false};
    const auto result = entryLayout(entry, ui::WidgetFamily::system_large);
    const auto links = result.root.find_all("Link");
    ASSERT_EQ(links.size(), 5u);
    // The third row, tested at its centre so that spacing at the edges does not matter.
    const ui::Rect row = links[2]->frame;
    EXPECT_EQ(ui::url_at(result, {row.x + row.width / 2, row.y + row.height / 2}),
              "plumeboard://task?note=n2&task=t3");
    // The header is not a link of its own: the widget's URL.
    const auto* header = result.root.find("Text", "text", "Today · Wed, Sep 10");
    EXPECT_EQ(ui::url_at(result, {header->frame.x + 1, header->frame.y + 1}),
              "plumeboard://calendar?view=timegrid&day=2026-09-10");

    // A day without a link and the needs-app content open the time grid.
    auto unlinked = sample;
    // Only the link is removed, so the day itself is still drawn and just the target changes to
    // the time grid without a date.
    unlinked.deepLink.reset();
    const auto fallback = entryLayout({kTenTwenty, TimetableWidgetContent::ofDay(unlinked), false},
                                      ui::WidgetFamily::system_small);
    EXPECT_EQ(ui::url_at(fallback, {85, 85}), "plumeboard://calendar?view=timegrid");
    const auto needsApp = entryLayout({kTenTwenty, TimetableWidgetContent::needsApp(ko), false},
                                      ui::WidgetFamily::system_medium);
    EXPECT_EQ(ui::url_at(needsApp, {182, 85}), "plumeboard://calendar?view=timegrid");
    EXPECT_TRUE(hasText(needsApp.root, "앱을 열어 오늘 시간표를 불러오세요"));
}

TEST_F(TimetableEntryView, BackgroundRedactionAndTypeCap) {
    const auto sample = TimetableSampleData::day(en, false);
    const TimetableWidgetEntry entry{kTenTwenty, TimetableWidgetContent::sample(sample), false};
    // From macOS 14 the window background fills the widget, behind the
    // host's content margins.
    const auto modern = entryLayout(entry, ui::WidgetFamily::system_small);
    const auto* fill = modern.root.find("Color", "color", "#ecececff");
    ASSERT_TRUE(fill);
    // The fill starts at the origin and covers the full 170 points, which shows that the margins
    // inset the content and not the background.
    EXPECT_EQ(fill->frame, (ui::Rect{0, 0, 170, 170}));
    EXPECT_TRUE(ui::find_container_background(TimetableWidgetEntryView(entry)));

    // Before: the view insets itself by 14 points over the same colour.
    ui::set_os_version_for_testing({13, 0});
    const auto view = TimetableWidgetEntryView(entry);
    EXPECT_FALSE(ui::find_container_background(view));
    // Laid out without the host, so the 14 points found below are the view's own and not margins
    // added from outside.
    const auto older = layOut(view, {170, 170});
    const auto* olderFill = older.root.find("Color", "color", "#ecececff");
    ASSERT_TRUE(olderFill);
    EXPECT_EQ(olderFill->frame, (ui::Rect{0, 0, 170, 170}));
    EXPECT_EQ(older.root.find_all("padding").at(0)->attribute("insets"), "14,14,14,14");
    // Back to 14 before the remaining checks, which compare against the layout made under that
    // version.
    ui::set_os_version_for_testing({14, 0});

    // The placeholder draws its texts as bars.
    TimetableWidgetEntry placeholder = entry;
    placeholder.redacted = true;
    const auto redacted = entryLayout(placeholder, ui::WidgetFamily::system_small);
    EXPECT_EQ(redacted.root.find_all("Text")[0]->attribute("redacted"), "true");
    // The counterpart: the same entry without the flag keeps its texts, so the bars come from the
    // flag and not from the sample content.
    EXPECT_EQ(modern.root.find_all("Text")[0]->attribute("redacted"), "");

    // Text styles stop growing at the xxLarge type size.
    ui::Environment huge;
    // One step above the cap. Both layouts share the container, size and measurer, so equal dumps
    // mean that the larger type size had no effect at all.
    huge.dynamic_type_size = ui::DynamicTypeSize::xxx_large;
    ui::FixedAdvanceMeasurer measurer;
    const auto capped =
        ui::layout(ui::widget_container(TimetableWidgetEntryView(entry)), {170, 170}, huge, measurer);
    ui::Environment xxLarge;
    xxLarge.dynamic_type_size = ui::DynamicTypeSize::xx_large;
    const auto reference =
        ui::layout(ui::widget_container(TimetableWidgetEntryView(entry)), {170, 170}, xxLarge, measurer);
    EXPECT_EQ(ui::dump(capped), ui::dump(reference));
}

}  // namespace
}  // namespace pb::liveactivity
