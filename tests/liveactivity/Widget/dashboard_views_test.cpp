// The dashboard's views laid out with the fixed-advance measurer: the
// components, the three layouts through the widget host, the needs-app view,
// the entry view's link and backdrop, and what privacy redaction hides.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Widget/PlumeboardDashboardViews.hpp"
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "liveactivity/Widget/host_layout.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/widget_container.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::liveactivity {
namespace {

using State = DashboardSpotlightState;
using ui::LayoutNode;
using ui::WidgetFamily;

constexpr auto ko = TimetableLocale::ko;
constexpr auto en = TimetableLocale::en;

// Layout attributes hold resolved colours as text, such as "#18181bff", so an expected palette
// colour has to be resolved for the scheme the layout was drawn in. The default here matches that
// of host().
std::string hex(ui::Color color, ui::ColorScheme scheme = ui::ColorScheme::light) {
    return ui::to_hex(color.resolve(scheme));
}

// Lays out one component by itself in a default environment. Tests of the whole widget go through
// host() instead, which needs a family.
ui::LayoutResult lay(const ui::View& view, ui::Size size) {
    ui::FixedAdvanceMeasurer measurer;
    return ui::layout(view, size, ui::Environment{}, measurer);
}

// The entry as the host draws it in the family.
ui::LayoutResult host(const DashboardWidgetEntry& entry, WidgetFamily family,
                      ui::ColorScheme scheme = ui::ColorScheme::light) {
    return testing::hostLayout<PlumeboardDashboardWidget>(entry, family, scheme);
}

// Wraps the summary as ordinary content. The last field of the entry asks for the placeholder's
// redaction when true, so it is false here.
ui::LayoutResult host(const DashboardWidgetSummary& summary, WidgetFamily family) {
    return host(DashboardWidgetEntry{0, DashboardWidgetContent::summaryOf(summary), false}, family);
}

// Keeps the order of the tree, which the tests below index into; a chip's count, for example,
// comes right before its label. The strings are copies, so the list may outlive the layout it was
// taken from.
std::vector<std::string> texts(const LayoutNode& root) {
    std::vector<std::string> out;
    for (const auto* t : root.find_all("Text")) out.push_back(t->attribute("text"));
    return out;
}

bool hasText(const LayoutNode& root, const std::string& text) {
    return root.find("Text", "text", text) != nullptr;
}

// Returns a message instead of reading through a null pointer, so a missing text shows up as a
// failed comparison that names it.
std::string textColor(const LayoutNode& root, const std::string& text) {
    const auto* t = root.find("Text", "text", text);
    return t ? t->attribute("color") : "(no text " + text + ")";
}

// Collects Link nodes. The link of the widget as a whole is a separate widgetURL node and does not
// show up here, which is why the small layout gives an empty list.
std::vector<std::string> linkURLs(const LayoutNode& root) {
    std::vector<std::string> out;
    for (const auto* l : root.find_all("Link")) out.push_back(l->attribute("url"));
    return out;
}

std::vector<double> heights(const std::vector<const LayoutNode*>& nodes) {
    std::vector<double> out;
    for (const auto* n : nodes) out.push_back(n->frame.height);
    return out;
}

// The id "n:1" differs from the note id "n1" and the task id "t1", so a link built from the wrong
// field would not match the expected URL.
DashboardWidgetSpotlight spot(const std::string& n, State state, bool inProgress,
                              std::optional<std::string> due = std::nullopt, std::string note = "") {
    return {"n:" + n, "n" + n, "t" + n, "Task " + n, std::move(note), std::move(due), state, inProgress};
}

// ---- bars -----------------------------------------------------------------------

TEST(DashboardBars, HeightsScaleToThePeakAndNeverDropBelowTwo) {
    // A bar is value / peak × height with a floor of 2: for {1, 2, 4} at 26 the peak is 4, which
    // gives 6.5, 13 and 26. With zeros alone the peak is zero and must not be divided by; those
    // bars stay at 2. A negative value gets the floor as well.
    struct Case {
        std::vector<std::int64_t> values;
        std::vector<double> heights;
    } cases[] = {
        {{}, {}}, {{0, 0, 0}, {2, 2, 2}}, {{0, 5}, {2, 26}}, {{-4, 2}, {2, 26}}, {{1, 2, 4}, {6.5, 13, 26}},
    };
    for (const auto& c : cases) {
        for (bool forecast : {false, true}) {
            auto r = lay(forecast ? DashboardForecastBars(c.values, 26, en)
                                  : DashboardHistoryBars(c.values, 26, true, en),
                         {140, 60});
            EXPECT_EQ(heights(r.root.find_all("RoundedRectangle")), c.heights);
            // The row keeps its height, also when it holds no bar.
            const auto* row = r.root.find("frame", "height", "26");
            ASSERT_TRUE(row);
            EXPECT_EQ(row->frame.height, 26);
        }
    }
}

TEST(DashboardBars, ColoursAndSpokenValues) {
    const std::vector<std::int64_t> values = {1, 4, 0};
    auto fills = [](const ui::LayoutResult& r) {
        std::vector<std::string> out;
        for (const auto* b : r.root.find_all("RoundedRectangle")) out.push_back(b->attribute("fill"));
        return out;
    };
    const std::string live = hex(DashboardPalette::live);
    const std::string quiet = hex(DashboardPalette::quiet);
    // Position decides the colour, not the value: the last history bar is the live one although
    // its value is 0, and it turns quiet when the flag is false. The forecast marks its first bar
    // instead.
    EXPECT_EQ(fills(lay(DashboardHistoryBars(values, 26, true, en), {100, 30})),
              (std::vector<std::string>{quiet, quiet, live}));
    EXPECT_EQ(fills(lay(DashboardHistoryBars(values, 26, false, en), {100, 30})),
              (std::vector<std::string>{quiet, quiet, quiet}));
    const std::string today = hex(DashboardPalette::today);
    const std::string soon = hex(DashboardPalette::soon.opacity(0.55));
    EXPECT_EQ(fills(lay(DashboardForecastBars(values, 22, en), {100, 30})),
              (std::vector<std::string>{today, soon, soon}));
    EXPECT_EQ(fills(lay(DashboardForecastBars({0}, 22, en), {100, 30})), (std::vector<std::string>{today}));

    // The same three values are read from opposite ends: the history says today 0, the forecast
    // today 1, and both add up to 5. The labels name 14 and 7 days however many values are passed.
    // With the child elements ignored, this label and value are what stands for the bars.
    auto history = lay(DashboardHistoryBars(values, 26, true, ko), {100, 30});
    EXPECT_TRUE(history.root.find("accessibility", "label", "최근 14일 완료"));
    EXPECT_TRUE(history.root.find("accessibility", "value", "14일 동안 5개 완료, 오늘 0개"));
    EXPECT_TRUE(history.root.find("accessibility", "element", "ignore"));
    auto forecast = lay(DashboardForecastBars(values, 22, en), {100, 30});
    EXPECT_TRUE(forecast.root.find("accessibility", "label", "Due, next 7 days"));
    EXPECT_TRUE(forecast.root.find("accessibility", "value", "5 due in 7 days, 1 today"));
    // Bars share the width equally.
    auto bars = history.root.find_all("RoundedRectangle");
    EXPECT_EQ(bars[0]->frame.width, bars[2]->frame.width);
}

// ---- chip -----------------------------------------------------------------------

TEST(DashboardChip, CompactAndRegularPaddings) {
    // The insets run top, left, bottom, right, so "0,6,0,6" pads the sides. The two directions are
    // separate nested paddings, and the vertical one is met first in the tree.
    struct Case {
        bool compact;
        const char* horizontal;
        const char* vertical;
    } cases[] = {{true, "0,6,0,6", "3,0,3,0"}, {false, "0,8,0,8", "4,0,4,0"}};
    for (const auto& c : cases) {
        auto r = lay(DashboardCountChip("Overdue", 0, DashboardPalette::overdue, c.compact), {200, 40});
        auto paddings = r.root.find_all("padding");
        ASSERT_EQ(paddings.size(), 2u);
        EXPECT_EQ(paddings[0]->attribute("insets"), c.vertical);
        EXPECT_EQ(paddings[1]->attribute("insets"), c.horizontal);
        EXPECT_EQ(texts(r.root), (std::vector<std::string>{"0", "Overdue"}));
        EXPECT_EQ(r.root.find("Text", "text", "0")->attribute("font"), "system 10 semibold tnum");
        EXPECT_EQ(textColor(r.root, "Overdue"), hex(ui::Color::secondary()));
        ASSERT_TRUE(r.root.find("Capsule", "fill", hex(DashboardPalette::overdue.opacity(0.14))));
        const auto* dot = r.root.find("Circle", "fill", hex(DashboardPalette::overdue));
        ASSERT_TRUE(dot);
        EXPECT_EQ(dot->frame.width, 6);
        EXPECT_TRUE(r.root.find("accessibility", "element", "combine"));
    }
}

// ---- spotlight row ----------------------------------------------------------------

TEST(DashboardRow, IconsAndColoursByState) {
    // Without a due date the row shows the word for its state. Overdue tints that word; the other
    // three leave it in the secondary colour. For soon the word is empty, yet its Text node is
    // still there, or textColor() would return its message instead of a colour.
    struct Case {
        State state;
        const char* symbol;
        ui::Color tint;
        ui::Color dueColor;
        const char* dueWord;
    } cases[] = {
        {State::overdue, "hourglass", DashboardPalette::overdue, DashboardPalette::overdue, "Overdue"},
        {State::today, "sun.max", DashboardPalette::today, ui::Color::secondary(), "Today"},
        {State::soon, "calendar.badge.clock", DashboardPalette::soon, ui::Color::secondary(), ""},
        {State::progress, "circle.lefthalf.filled", DashboardPalette::progress, ui::Color::secondary(),
         "In progress"},
    };
    for (const auto& c : cases) {
        auto r = lay(DashboardSpotlightRow(spot("1", c.state, false), en, false, false), {300, 30});
        const auto* icon = r.root.find("Image", "name", c.symbol);
        ASSERT_TRUE(icon) << c.symbol;
        EXPECT_EQ(icon->attribute("color"), hex(c.tint));
        // The badge hangs on the in-progress flag, which is false here, so even the progress state
        // draws no circle.
        EXPECT_EQ(r.root.find_all("Circle").size(), 0u);
        EXPECT_EQ(textColor(r.root, c.dueWord), hex(c.dueColor)) << c.symbol;
        EXPECT_EQ(r.root.find("Text", "text", "Task 1")->attribute("font"), "system 11 regular");
        EXPECT_TRUE(r.root.find("accessibility", "hidden", "true"));
    }
}

TEST(DashboardRow, InProgressBadgeNoteAndCompactFonts) {
    // The last two arguments choose the compact form and whether the note shows. The flag adds the
    // badge and the semibold title but leaves the symbol to the state, so an overdue task in
    // progress keeps its hourglass. The compact form takes the title from 11 to 10 points.
    auto r =
        lay(DashboardSpotlightRow(spot("1", State::overdue, true, "2026-09-05", "Prep"), ko, false, true),
            {300, 40});
    ASSERT_TRUE(r.root.find("Image", "name", "hourglass"));
    const auto* badge = r.root.find("Circle", "fill", hex(DashboardPalette::progress));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->frame.width, 5);
    EXPECT_TRUE(r.root.find("offset", "by", "6,-6"));
    EXPECT_EQ(r.root.find("Text", "text", "Task 1")->attribute("font"), "system 11 semibold");
    EXPECT_EQ(texts(r.root), (std::vector<std::string>{"Task 1", "Prep", "9/5"}));
    EXPECT_EQ(textColor(r.root, "9/5"), hex(DashboardPalette::overdue));

    // No note without showsNote, nor for an empty note title.
    auto hidden =
        lay(DashboardSpotlightRow(spot("1", State::today, true, std::nullopt, "Prep"), en, true, false),
            {300, 40});
    EXPECT_EQ(texts(hidden.root), (std::vector<std::string>{"Task 1", "Today"}));
    auto empty = lay(DashboardSpotlightRow(spot("1", State::today, true), en, true, true), {300, 40});
    EXPECT_EQ(texts(empty.root), (std::vector<std::string>{"Task 1", "Today"}));
    EXPECT_EQ(hidden.root.find("Text", "text", "Task 1")->attribute("font"), "system 10 semibold");
}

TEST(DashboardRow, DueLabels) {
    // A due text of exactly ten characters is read by position: characters 6 and 7 are the month,
    // 9 and 10 the day. A part that is no number becomes 0, while a sign is accepted, so
    // "2026-+1--2" gives 1/-2. With nine or eleven characters, or no date, the state's word is
    // used. Characters are counted, not bytes: "2026-월1-05" has 12 bytes and still counts as ten.
    struct Case {
        std::optional<std::string> due;
        State state;
        const char* ko;
        const char* en;
    } cases[] = {
        {"2026-09-05", State::soon, "9/5", "9/5"},
        {"2026-12-31", State::overdue, "12/31", "12/31"},
        {"2026-ab-07", State::soon, "0/7", "0/7"},
        {"2026-11-x1", State::soon, "11/0", "11/0"},
        {"2026-+1--2", State::soon, "1/-2", "1/-2"},
        {"2026-0 -05", State::soon, "0/5", "0/5"},
        {"2026-9-05", State::overdue, "지남", "Overdue"},
        {"2026-09-051", State::today, "오늘", "Today"},
        {std::nullopt, State::overdue, "지남", "Overdue"},
        {std::nullopt, State::today, "오늘", "Today"},
        {std::nullopt, State::soon, "", ""},
        {std::nullopt, State::progress, "진행 중", "In progress"},
        // Ten characters, one of them Korean (three bytes): still a day.
        {"2026-월1-05", State::soon, "0/5", "0/5"},
        {"2026-09-오5", State::soon, "9/0", "9/0"},
    };
    for (const auto& c : cases) {
        auto item = spot("1", c.state, false, c.due);
        EXPECT_EQ(dashboardDueLabel(item, ko), c.ko) << c.due.value_or("(none)");
        EXPECT_EQ(dashboardDueLabel(item, en), c.en) << c.due.value_or("(none)");
    }
}

// ---- small ----------------------------------------------------------------------

DashboardWidgetSummary plain(std::int64_t total, std::int64_t completed, double rate = 0) {
    // A base for the layout tests. The charts hold 14 and 7 zeros, so their bars are drawn and can
    // be counted. The rate is passed apart from the counts, so a test can make the two disagree
    // and see which one a text uses.
    DashboardWidgetSummary s;
    s.locale = en;
    s.total = total;
    s.completed = completed;
    s.completionRate = rate;
    s.history = std::vector<std::int64_t>(14, 0);
    s.forecast = std::vector<std::int64_t>(7, 0);
    s.deepLink = WidgetURL{"plumeboard://dashboard"};
    s.dayKey = "2026-09-22";
    return s;
}

TEST(DashboardSmall, RingAndRemainingCount) {
    // The ring takes its number from the rate and its arc from the counts: 13 of 26 with a rate of
    // 99.5 shows 100 beside an arc of 0-0.5. 7 of 5 is capped at the full circle, whose trim is
    // empty. Halves round away from zero in the number, so -0.5 shows -1.
    struct Case {
        std::int64_t total, completed;
        double rate;
        const char* remaining;
        const char* ringNumber;
        const char* trim;  // "" for a full circle
    } cases[] = {
        {0, 0, 0, "0", "0", "0-0"},           {5, 7, 0, "0", "0", ""},
        {26, 13, 99.5, "13", "100", "0-0.5"}, {26, 13, 12.4, "13", "12", "0-0.5"},
        {-2, 3, -0.5, "0", "-1", "0-0"},
    };
    for (const auto& c : cases) {
        auto r = host(plain(c.total, c.completed, c.rate), WidgetFamily::system_small);
        const auto t = r.root.find_all("Text");
        ASSERT_GE(t.size(), 3u);
        EXPECT_EQ(t[0]->attribute("text"), "Remaining");
        EXPECT_EQ(t[1]->attribute("text"), c.ringNumber);
        EXPECT_EQ(t[1]->attribute("font"), "system 9 bold rounded tnum");
        EXPECT_EQ(t[2]->attribute("text"), c.remaining);
        EXPECT_EQ(t[2]->attribute("font"), "system 40 semibold rounded tnum");
        EXPECT_EQ(t[2]->attribute("tracking"), "-1");
        // The arc over the track: the last circle stroked in the full tint.
        std::vector<const LayoutNode*> arcs;
        for (const auto* circle : r.root.find_all("Circle"))
            if (circle->attribute("stroke") == hex(DashboardPalette::live)) arcs.push_back(circle);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0]->attribute("trim"), c.trim);
        EXPECT_EQ(arcs[0]->attribute("lineWidth"), "4");
    }
}

TEST(DashboardSmall, TheSampleInEnglish) {
    auto r = host(DashboardSampleData::summary(en, false), WidgetFamily::system_small);
    EXPECT_EQ(texts(r.root), (std::vector<std::string>{"Remaining", "50", "13", "+3 vs last week", "2",
                                                       "Overdue", "3", "Today"}));
    // A gain stays in the secondary colour here, while the medium layout gives it the done colour.
    EXPECT_EQ(textColor(r.root, "+3 vs last week"), hex(ui::Color::secondary()));
    EXPECT_TRUE(r.root.find("accessibility", "label", "13 of 26 completed, 50 percent"));
    // The small layout has no links of its own.
    EXPECT_TRUE(linkURLs(r.root).empty());
}

TEST(DashboardSmall, StatusLine) {
    // One line shows one of three things, in this order: the stale badge, the working title, the
    // week's delta. The same summary is changed step by step, so the order of the blocks matters.
    // In the last one the counter is 0, and the delta shows although entry 2 is still flagged.
    auto s = plain(10, 4);
    s.inProgress = 1;
    s.completedThisWeek = 2;
    s.completedLastWeek = 2;
    s.spotlight = {spot("1", State::today, false), spot("2", State::overdue, true)};
    auto working = host(s, WidgetFamily::system_small);
    EXPECT_TRUE(hasText(working.root, "Task 2"));
    // The screen shows the bare title; the spoken label adds that it is being worked on.
    EXPECT_TRUE(working.root.find("accessibility", "label", "Working on: Task 2"));
    EXPECT_FALSE(hasText(working.root, "Same as last week"));

    s.stale = true;
    auto stale = host(s, WidgetFamily::system_small);
    EXPECT_TRUE(hasText(stale.root, "as of 9/22"));
    EXPECT_FALSE(hasText(stale.root, "Task 2"));

    s.stale = false;
    s.inProgress = 0;
    auto idle = host(s, WidgetFamily::system_small);
    EXPECT_FALSE(hasText(idle.root, "Task 2"));
    EXPECT_TRUE(hasText(idle.root, "Same as last week"));
}

// ---- medium ---------------------------------------------------------------------

TEST(DashboardMedium, CountRowAndRate) {
    // The percentage comes from the rate, not from the counts (7 of 5 shows 67%), and halves go to
    // the even neighbour: 12.5 gives 12%, 13.5 gives 14%. The remaining count is floored at 0,
    // while the total is printed as given.
    struct Case {
        std::int64_t total, completed;
        double rate;
        const char* remaining;
        const char* totalText;
        const char* percent;
    } cases[] = {
        {0, 0, 0, "0", "/ 0", "0%"},
        {5, 7, 66.666, "0", "/ 5", "67%"},
        {26, 13, 12.5, "13", "/ 26", "12%"},
        {26, 13, 13.5, "13", "/ 26", "14%"},
    };
    for (const auto& c : cases) {
        auto r = host(plain(c.total, c.completed, c.rate), WidgetFamily::system_medium);
        const auto t = texts(r.root);
        ASSERT_GE(t.size(), 5u);
        EXPECT_EQ(t[0], "Remaining");
        EXPECT_EQ(t[1], c.remaining);
        EXPECT_EQ(t[2], c.totalText);
        EXPECT_EQ(t[3], c.percent);
        EXPECT_EQ(t[4], "Completion");
        EXPECT_EQ(r.root.find("Text", "text", c.remaining)->attribute("font"),
                  "system 36 semibold rounded tnum");
    }
}

TEST(DashboardMedium, TwoRowsAtMostEachLinkedToItsTask) {
    auto s = plain(10, 1);
    for (int i = 1; i <= 5; ++i) s.spotlight.push_back(spot(std::to_string(i), State::soon, false));
    auto r = host(s, WidgetFamily::system_medium);
    // Five entries give two rows. The list has to match exactly, so nothing else in this layout
    // may add a Link node.
    EXPECT_EQ(linkURLs(r.root), (std::vector<std::string>{"plumeboard://task?note=n1&task=t1",
                                                          "plumeboard://task?note=n2&task=t2"}));
    EXPECT_TRUE(hasText(r.root, "Task 2"));
    EXPECT_FALSE(hasText(r.root, "Task 3"));
    EXPECT_FALSE(hasText(r.root, "Nothing left to do"));

    s.spotlight.clear();
    auto none = host(s, WidgetFamily::system_medium);
    EXPECT_TRUE(hasText(none.root, "Nothing left to do"));
    // These are the 14 history bars. A forecast chart would add 7 more, so the medium layout has
    // none.
    EXPECT_EQ(none.root.find_all("RoundedRectangle").size(), 14u);
}

TEST(DashboardMedium, SecondChipFollowsTheInProgressCounter) {
    // The second chip shows the in-progress counter when that is above zero, and the tasks due
    // today otherwise. A counter of -1 is treated like zero and is not printed.
    struct Case {
        std::int64_t inProgress;
        const char* label;
        const char* count;
        ui::Color tint;
    } cases[] = {
        {0, "Today", "0", DashboardPalette::today},
        {1, "In progress", "1", DashboardPalette::progress},
        {-1, "Today", "0", DashboardPalette::today},
    };
    for (const auto& c : cases) {
        auto s = plain(10, 1);
        s.overdue = 4;
        s.inProgress = c.inProgress;
        auto t = texts(host(s, WidgetFamily::system_medium).root);
        // A chip writes its count before its label, so the two texts after "Overdue" are the
        // second chip's count and label.
        auto at = std::find(t.begin(), t.end(), "Overdue");
        ASSERT_LE(at + 3, t.end());
        EXPECT_EQ(*(at - 1), "4");
        EXPECT_EQ(*(at + 1), c.count);
        EXPECT_EQ(*(at + 2), c.label);
        auto r = host(s, WidgetFamily::system_medium);
        EXPECT_TRUE(r.root.find("Capsule", "fill", hex(c.tint.opacity(0.14)))) << c.label;
    }
}

TEST(DashboardMedium, WeekDeltaColourAndTheStaleBadge) {
    // A gain gets the done colour; no change and a loss stay secondary. In this layout the stale
    // badge takes the place of the delta in all three cases.
    struct Case {
        std::int64_t thisWeek, lastWeek;
        const char* text;
        ui::Color color;
    } cases[] = {
        {8, 5, "+3 vs last week", DashboardPalette::done},
        {5, 5, "Same as last week", ui::Color::secondary()},
        {3, 5, "\u22122 vs last week", ui::Color::secondary()},
    };
    for (const auto& c : cases) {
        auto s = plain(10, 1);
        s.completedThisWeek = c.thisWeek;
        s.completedLastWeek = c.lastWeek;
        auto r = host(s, WidgetFamily::system_medium);
        EXPECT_EQ(textColor(r.root, c.text), hex(c.color));
        s.stale = true;
        auto stale = host(s, WidgetFamily::system_medium);
        EXPECT_FALSE(hasText(stale.root, c.text));
        EXPECT_TRUE(hasText(stale.root, "as of 9/22"));
    }
    // Compared with a literal, because the checks above take their expected colour from the
    // palette too and would pass whatever value it held.
    EXPECT_EQ(hex(DashboardPalette::done), "#647a46ff");
}

TEST(DashboardMedium, AHugeCountShrinksOnOneLine) {
    auto medium = host(plain(123456789012345, 0), WidgetFamily::system_medium);
    // Both texts stay on one line and may shrink to 0.7 of their size. The small layout lets its
    // count go down to 0.6, and fifteen digits are cut off there even so.
    for (const char* text : {"123456789012345", "/ 123456789012345"}) {
        const auto* node = medium.root.find("Text", "text", text);
        ASSERT_TRUE(node) << text;
        EXPECT_EQ(node->attribute("lineLimit"), "1") << text;
        EXPECT_EQ(node->attribute("scale"), "0.7") << text;
    }
    auto small = host(plain(123456789012345, 0), WidgetFamily::system_small);
    const auto* count = small.root.find("Text", "text", "123456789012345");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->attribute("scale"), "0.6");
    EXPECT_EQ(count->attribute("truncated"), "true");
}

// ---- large ----------------------------------------------------------------------

DashboardWidgetSummary crowded(int entries, int assignees) {
    // No entry is overdue or in progress, so the gauges of the large layout have no task to link
    // to, and rowCount() depends on that. The names p1, p2 and so on are what assigneeCount()
    // looks for.
    auto s = plain(10, 2);
    for (int i = 1; i <= entries; ++i) s.spotlight.push_back(spot(std::to_string(i), State::soon, false));
    for (int i = 1; i <= assignees; ++i) s.assignees.push_back({"p" + std::to_string(i), 4, 1});
    return s;
}

// Counts rows by their task links. With an overdue or in-progress entry a gauge carries such a
// link too and would be counted, so this suits summaries like those from crowded().
std::size_t rowCount(const LayoutNode& root) {
    std::size_t n = 0;
    for (const auto& url : linkURLs(root)) n += url.starts_with("plumeboard://task?") ? 1 : 0;
    return n;
}

// Names are drawn with a leading @, which tells them from the task titles "Task 1", "Task 2" and
// so on.
std::size_t assigneeCount(const LayoutNode& root) {
    std::size_t n = 0;
    for (const auto& t : texts(root)) n += t.starts_with("@p") ? 1 : 0;
    return n;
}

TEST(DashboardLarge, RowsAndAssigneesByFamily) {
    struct Case {
        // The limits are 3 rows and 2 people in large, 7 and 5 in extra large. A shorter list is
        // shown whole: 5 entries give 5 rows in extra large, and 2 give 2 in large.
        int entries, assignees;
        WidgetFamily family;
        std::size_t rows, people;
    } cases[] = {
        {5, 4, WidgetFamily::system_large, 3, 2},
        {5, 4, WidgetFamily::system_extra_large, 5, 4},
        {9, 6, WidgetFamily::system_extra_large, 7, 5},
        {2, 1, WidgetFamily::system_large, 2, 1},
    };
    for (const auto& c : cases) {
        auto r = host(crowded(c.entries, c.assignees), c.family);
        EXPECT_EQ(rowCount(r.root), c.rows) << c.entries << " in " << ui::to_string(c.family);
        EXPECT_EQ(assigneeCount(r.root), c.people) << c.assignees << " in " << ui::to_string(c.family);
    }
}

TEST(DashboardLarge, NoAssigneesNoSecondDivider) {
    auto r = host(crowded(1, 0), WidgetFamily::system_large);
    EXPECT_FALSE(hasText(r.root, "Assignees"));
    // The second divider belongs to the assignees and goes with them; the first stays. A task list
    // without entries keeps its title and shows a line in place of the rows.
    EXPECT_EQ(r.root.find_all("Divider").size(), 1u);
    auto with = host(crowded(0, 1), WidgetFamily::system_large);
    EXPECT_TRUE(hasText(with.root, "Assignees"));
    EXPECT_EQ(with.root.find_all("Divider").size(), 2u);
    EXPECT_TRUE(hasText(with.root, "Up next"));
    EXPECT_TRUE(hasText(with.root, "Nothing left to do"));
}

TEST(DashboardLarge, OnlyShownEntriesDecideTheTitle) {
    auto s = crowded(4, 0);
    // The flagged entry is the fourth: one past the three rows of large, but within the seven of
    // extra large. The title has to be decided after the list is cut, or large would say "Working
    // on" above rows that are not in progress.
    s.spotlight[3].inProgress = true;
    s.spotlight[3].noteTitle = "Prep";
    auto large = host(s, WidgetFamily::system_large);
    EXPECT_TRUE(hasText(large.root, "Up next"));
    EXPECT_FALSE(hasText(large.root, "Prep"));
    auto extra = host(s, WidgetFamily::system_extra_large);
    EXPECT_TRUE(hasText(extra.root, "Working on"));
    // The in-progress row shows its note; the others do not.
    EXPECT_TRUE(hasText(extra.root, "Prep"));
    s.spotlight[0].noteTitle = "Other";
    EXPECT_FALSE(hasText(host(s, WidgetFamily::system_extra_large).root, "Other"));
}

TEST(DashboardLarge, Gauges) {
    struct Case {
        std::int64_t total, completed, overdue;
        const char* remaining;
        ui::Color overdueTint;
    } cases[] = {
        {10, 2, 0, "8", ui::Color::secondary()},
        {4, 9, 2, "0", DashboardPalette::overdue},
    };
    for (const auto& c : cases) {
        auto s = plain(c.total, c.completed, 12.5);
        s.overdue = c.overdue;
        s.inProgress = 3;
        auto r = host(s, WidgetFamily::system_large);
        auto t = texts(r.root);
        // Gauge texts come in pairs with the value first: remaining count, "Remaining", 12%,
        // "Completion", overdue count, its label, in-progress count. That is why at + 4, a label,
        // is skipped.
        auto at = std::find(t.begin(), t.end(), "Remaining");
        ASSERT_NE(at, t.end());
        EXPECT_EQ(*(at - 1), c.remaining);
        EXPECT_EQ(*(at + 1), "12%");
        EXPECT_EQ(*(at + 2), "Completion");
        EXPECT_EQ(*(at + 3), std::to_string(c.overdue));
        EXPECT_EQ(*(at + 5), "3");
        // The number is looked up by its text, which works because the remaining and overdue
        // counts differ in both cases: 8 and 0, then 0 and 2. An overdue count of 0 loses its
        // tint.
        EXPECT_EQ(r.root.find("Text", "text", std::to_string(c.overdue))->attribute("color"),
                  hex(c.overdueTint));
        EXPECT_EQ(textColor(r.root, "12%"), hex(DashboardPalette::done));
        EXPECT_EQ(textColor(r.root, "3"), hex(DashboardPalette::progress));
        EXPECT_EQ(r.root.find("Text", "text", "12%")->attribute("font"), "system 20 semibold rounded tnum");
    }
}

TEST(DashboardLarge, GaugeLinks) {
    auto s = plain(10, 2);
    s.spotlight = {spot("1", State::overdue, false), spot("4", State::soon, true)};
    // Four gauges come first, then two rows. Remaining and completion link to the dashboard,
    // overdue to the first overdue task and in progress to the flagged one, so the last two gauge
    // links repeat those of the rows.
    EXPECT_EQ(
        linkURLs(host(s, WidgetFamily::system_large).root),
        (std::vector<std::string>{"plumeboard://dashboard", "plumeboard://dashboard",
                                  "plumeboard://task?note=n1&task=t1", "plumeboard://task?note=n4&task=t4",
                                  "plumeboard://task?note=n1&task=t1", "plumeboard://task?note=n4&task=t4"}));
    // Without the dashboard link the first two gauges lose theirs; the
    // others still follow their entries.
    s.deepLink.reset();
    EXPECT_EQ(
        linkURLs(host(s, WidgetFamily::system_large).root),
        (std::vector<std::string>{"plumeboard://task?note=n1&task=t1", "plumeboard://task?note=n4&task=t4",
                                  "plumeboard://task?note=n1&task=t1", "plumeboard://task?note=n4&task=t4"}));
    s.spotlight.clear();
    // With neither entries nor a deep link the gauges go without a link. The widget's own link
    // differs here: it falls back to the default dashboard address.
    EXPECT_TRUE(linkURLs(host(s, WidgetFamily::system_large).root).empty());
}

TEST(DashboardLarge, AssigneeRows) {
    auto s = plain(10, 2);
    // The fields are name, total and completed, while the text puts completed first, so the second
    // row reads 12/10. The text keeps the real numbers; the bar is capped at the width of its
    // track. An empty name is replaced by a word, without the @.
    s.assignees = {{"", 0, 0}, {"Jiwoo", 10, 12}};
    auto r = host(s, WidgetFamily::system_large);
    EXPECT_TRUE(hasText(r.root, "Unassigned"));
    EXPECT_TRUE(hasText(r.root, "@Jiwoo"));
    EXPECT_FALSE(hasText(r.root, "Jiwoo"));
    EXPECT_TRUE(hasText(r.root, "0/0"));
    EXPECT_TRUE(hasText(r.root, "12/10"));
    std::vector<const LayoutNode*> tracks, fills;
    for (const auto* c : r.root.find_all("Capsule")) {
        if (c->attribute("fill") == hex(DashboardPalette::quiet)) tracks.push_back(c);
        if (c->attribute("fill") == hex(DashboardPalette::progress)) fills.push_back(c);
    }
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->frame.width, 0);
    // Without this check the next comparison would also hold for two bars of zero width.
    EXPECT_GT(tracks[1]->frame.width, 0);
    EXPECT_EQ(fills[1]->frame.width, tracks[1]->frame.width);
    EXPECT_EQ(tracks[1]->frame.height, 6);
}

TEST(DashboardLarge, StaleBadgeEndsTheTitleAndTheDeltaStays) {
    // Small and medium show the badge in place of the delta. Large shows both, with the badge
    // right after the title.
    auto s = DashboardSampleData::summary(en, true);
    auto r = host(s, WidgetFamily::system_large);
    auto t = texts(r.root);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "Work dashboard");
    EXPECT_EQ(t[1], "as of 9/22");
    EXPECT_TRUE(hasText(r.root, "+3 vs last week"));
    EXPECT_TRUE(hasText(r.root, "7 \u00b7 Next 7 days"));
}

// ---- entry view -------------------------------------------------------------------

TEST(DashboardEntry, NeedsAppInBothLanguages) {
    struct Case {
        TimetableLocale locale;
        const char* text;
    } cases[] = {{ko, "앱을 열어 업무 대시보드를 갱신하세요"},
                 {en, "Open the app to refresh the work dashboard"}};
    for (const auto& c : cases) {
        // The message is the same in the three families. There is no summary to take a deep link
        // from, so the widget's link is the default one.
        for (auto family :
             {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}) {
            auto r = host(DashboardWidgetEntry{0, DashboardWidgetContent::needsApp(c.locale), false}, family);
            EXPECT_EQ(texts(r.root), (std::vector<std::string>{c.text}));
            EXPECT_EQ(textColor(r.root, c.text), hex(ui::Color::secondary()));
            const auto* symbol = r.root.find("Image", "name", "chart.bar.xaxis");
            ASSERT_TRUE(symbol);
            EXPECT_EQ(symbol->attribute("color"), hex(DashboardPalette::today));
            // Top-left inside the content margins.
            EXPECT_EQ(symbol->frame.x, 14);
            EXPECT_EQ(symbol->frame.y, 14);
            EXPECT_TRUE(r.root.find("widgetURL", "url", "plumeboard://dashboard"));
        }
    }
}

TEST(DashboardEntry, ClicksOpenTheRowsTaskElseTheDashboard) {
    auto s = DashboardSampleData::summary(en, false);
    auto r = host(s, WidgetFamily::system_medium);
    const auto* row = r.root.find("Text", "text", "Submit reagent order");
    ASSERT_TRUE(row);
    // Two points in from the corner of the text, so the click lands inside the row, whose link
    // goes before that of the widget. The next point lies outside the rows and gets the widget's
    // link.
    EXPECT_EQ(ui::url_at(r, {row->frame.x + 2, row->frame.y + 2}), "plumeboard://task?note=n1&task=t1");
    EXPECT_EQ(ui::url_at(r, {30, 150}), "plumeboard://dashboard");
    auto needsApp = host(DashboardWidgetEntry{0, DashboardWidgetContent::needsApp(ko), false},
                         WidgetFamily::system_small);
    EXPECT_EQ(ui::url_at(needsApp, {20, 20}), "plumeboard://dashboard");
}

TEST(DashboardEntry, WidgetLinkAndBackdrop) {
    auto s = DashboardSampleData::summary(en, false);
    s.deepLink = WidgetURL{"plumeboard://dashboard?range=week"};
    // The widget's link is the summary's deep link with its query, or the default when that is
    // unset. The backdrop follows the colour scheme: the first entry is drawn dark, the second
    // light.
    auto linked = host(DashboardWidgetEntry{0, DashboardWidgetContent::summaryOf(s), false},
                       WidgetFamily::system_medium, ui::ColorScheme::dark);
    EXPECT_TRUE(linked.root.find("widgetURL", "url", "plumeboard://dashboard?range=week"));
    EXPECT_TRUE(linked.root.find("Color", "color", "#18181bff"));
    s.deepLink.reset();
    auto fallback =
        host(DashboardWidgetEntry{0, DashboardWidgetContent::sample(s), false}, WidgetFamily::system_small);
    EXPECT_TRUE(fallback.root.find("widgetURL", "url", "plumeboard://dashboard"));
    EXPECT_TRUE(fallback.root.find("Color", "color", "#f6f5f3ff"));
}

TEST(DashboardEntry, FamiliesOutsideTheTableDrawTheMediumLayout) {
    auto s = DashboardSampleData::summary(en, false);
    auto medium = texts(host(s, WidgetFamily::system_medium).root);
    EXPECT_EQ(texts(host(s, WidgetFamily::accessory_rectangular).root), medium);
    // Shows that the comparison above can fail, since another layout gives other texts.
    EXPECT_NE(texts(host(s, WidgetFamily::system_large).root), medium);
}

TEST(DashboardEntry, PlaceholderRedactsTheContentNotTheBackdrop) {
    auto r =
        host(DashboardWidgetEntry{0, DashboardWidgetContent::sample(DashboardSampleData::summary(en, false)),
                                  true},
             WidgetFamily::system_large);
    auto all = r.root.find_all("Text");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(all.empty());
    // Counts and labels are redacted here too, unlike with privacy redaction, which leaves them
    // readable.
    for (const auto* t : all) EXPECT_EQ(t->attribute("redacted"), "true") << t->attribute("text");
    EXPECT_TRUE(r.root.find("Color", "color", "#f6f5f3ff"));
}

TEST(DashboardEntry, TextSizeIsCappedAtXxLarge) {
    auto s = DashboardSampleData::summary(en, false);
    // Laid out by hand, since host() takes no text size. The two environments differ in that size
    // alone, so equal fonts show that xxx_large is drawn like xx_large.
    auto capped =
        DashboardWidgetEntryView(DashboardWidgetEntry{0, DashboardWidgetContent::summaryOf(s), false});
    ui::Environment large;
    large.widget_family = WidgetFamily::system_medium;
    large.dynamic_type_size = ui::DynamicTypeSize::xxx_large;
    ui::Environment xxLarge = large;
    xxLarge.dynamic_type_size = ui::DynamicTypeSize::xx_large;
    ui::FixedAdvanceMeasurer measurer;
    auto a = ui::layout(ui::widget_container(capped), {364, 170}, large, measurer);
    auto b = ui::layout(ui::widget_container(capped), {364, 170}, xxLarge, measurer);
    EXPECT_EQ(a.root.find("Text", "text", "Remaining")->attribute("font"),
              b.root.find("Text", "text", "Remaining")->attribute("font"));
}

TEST(DashboardEntry, PrivacyRedactionHidesOnlyTitlesAndNames) {
    auto s = DashboardSampleData::summary(en, false);
    // The counter and the flag are both needed for a working title in the small layout, which
    // otherwise would have nothing to hide. The flag also brings out the first entry's note in
    // large.
    s.inProgress = 1;
    s.spotlight[0].inProgress = true;  // a working title and a shown note
    for (auto family :
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}) {
        auto view =
            DashboardWidgetEntryView(DashboardWidgetEntry{0, DashboardWidgetContent::summaryOf(s), false})
                .redacted(ui::RedactionReason::privacy);
        ui::Environment environment;
        environment.widget_family = family;
        ui::FixedAdvanceMeasurer measurer;
        auto r =
            ui::layout(ui::widget_container(view), widgetkit::family_size(family), environment, measurer);
        std::vector<std::string> hidden;
        for (const auto* t : r.root.find_all("Text"))
            if (t->attribute("redacted") == "true") hidden.push_back(t->attribute("text"));
        // Indexed by the family's numeric value, so small, medium and large have to be 0, 1 and 2.
        // Medium hides its two row titles; large hides three titles, one note and the two names it
        // has room for. Any other redacted text, such as a count, would make the lists differ.
        const std::vector<std::vector<std::string>> expected = {
            {"Submit reagent order"},
            {"Submit reagent order", "Lab meeting slides"},
            {"Submit reagent order", "Prep", "Lab meeting slides", "Revise abstract", "@Jiwoo", "@Minjun"},
        };
        EXPECT_EQ(hidden, expected[static_cast<std::size_t>(family)]) << ui::to_string(family);
    }
}

}  // namespace
}  // namespace pb::liveactivity
