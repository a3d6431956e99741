// The agenda's texts and views, laid out with the fixed-advance measurer
// (every character 0.5 × the font size wide, a line one font size high).

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Widget/PlumeboardAgendaViews.hpp"
#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"
#include "liveactivity/Widget/host_layout.hpp"
#include "macwidget/Sources/temp_home.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/layout.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::liveactivity {
namespace {

using ui::LayoutNode;
using ui::LayoutResult;
using widgetkit::WidgetFamily;

constexpr auto en = TimetableLocale::en;
constexpr auto ko = TimetableLocale::ko;

// Environment values other than the colour scheme keep their defaults, so fonts and links in the
// result come from the view itself. The light default matches the default of hex, which lets a
// test compare the two without naming a scheme.
LayoutResult lay(const ui::View& view, ui::Size size, ui::ColorScheme scheme = ui::ColorScheme::light) {
    ui::FixedAdvanceMeasurer measurer;
    ui::Environment environment;
    environment.color_scheme = scheme;
    return ui::layout(view, size, environment, measurer);
}

// The strings come in the order find_all visits the nodes. Tests compare the whole vector, so a
// moved text fails just as a missing one does.
std::vector<std::string> texts(const LayoutNode& root) {
    std::vector<std::string> out;
    for (const auto* n : root.find_all("Text")) out.push_back(n->attribute("text"));
    return out;
}

// The match is on the full string, and the result is null when no text has it. The pointer refers
// into the laid-out tree, so the LayoutResult has to outlive it.
const LayoutNode* text(const LayoutNode& root, std::string_view value) {
    return root.find("Text", "text", value);
}

// Gives the same form as the colour attributes in the dump, with alpha as the last two digits: the
// opaque #0ea5e9 reads #0ea5e9ff.
std::string hex(ui::Color color, ui::ColorScheme scheme = ui::ColorScheme::light) {
    return ui::to_hex(color.resolve(scheme));
}

// The total is set on its own and not counted from any items, so a header can be tested with a
// total of 5 and no entries at hand.
AgendaWidgetDay day(int offset, int weekday, std::int64_t number, std::int64_t total = 0,
                    std::optional<std::string> holiday = std::nullopt, std::int64_t overdue = 0) {
    AgendaWidgetDay d;
    // The number is not padded with a zero, so only days from 10 on give a well-formed date key.
    // The tests use 23 to 30.
    d.key = "2026-09-" + std::to_string(number);
    d.offset = offset;
    d.weekday = weekday;
    d.number = number;
    d.total = total;
    d.holiday = std::move(holiday);
    d.overdue = overdue;
    return d;
}

// The id also makes up the title and the link, so ids have to differ within one test for a lookup
// by title to find the right row.
AgendaWidgetItem entry(std::string id, std::optional<std::int64_t> start, bool done = false) {
    AgendaWidgetItem item;
    item.id = id;
    item.title = "Entry " + id;
    item.startMinute = start;
    item.done = done;
    item.colorHex = "#0ea5e9";
    item.link = WidgetURL{"plumeboard://task?note=n&task=" + id};
    return item;
}

// The hidden count is passed through as given and not derived from the day's total, so a test that
// wants a "+3" has to say 3 here.
AgendaSection section(AgendaWidgetDay d, std::vector<AgendaWidgetItem> items = {}, std::int64_t hidden = 0) {
    return {std::move(d), std::move(items), hidden};
}

// ---- texts ---------------------------------------------------------------------

TEST(AgendaCopy, WeekdaysTitlesSubtitlesAndOverdue) {
    // Weekdays outside 0 to 6 are clamped, not wrapped. Wrapping would turn -1 into Saturday and 7
    // into Sunday, the reverse of what is expected here.
    EXPECT_EQ(agendaWeekday(ko, -1), "일");
    EXPECT_EQ(agendaWeekday(en, -1), "Sun");
    EXPECT_EQ(agendaWeekday(ko, 7), "토");
    EXPECT_EQ(agendaWeekday(en, 7), "Sat");
    EXPECT_EQ(agendaWeekday(en, 3), "Wed");
    // Today and tomorrow are named by a word, so the date moves to the subtitle. From offset 2 on
    // the title itself is the date and there is no subtitle, which would only repeat it.
    struct Case {
        int offset;
        const char* koTitle;
        const char* enTitle;
        std::optional<std::string> koSubtitle;
        std::optional<std::string> enSubtitle;
    } cases[] = {
        {0, "오늘", "Today", "23 수", "Wed 23"},
        {1, "내일", "Tomorrow", "23 수", "Wed 23"},
        {2, "수 23", "Wed 23", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Weekday and number stay the same in each case, so the differences between the rows come
        // from the offset alone.
        auto d = day(c.offset, 3, 23);
        EXPECT_EQ(agendaDayTitle(ko, d), c.koTitle);
        EXPECT_EQ(agendaDayTitle(en, d), c.enTitle);
        EXPECT_EQ(agendaDaySubtitle(ko, d), c.koSubtitle);
        EXPECT_EQ(agendaDaySubtitle(en, d), c.enSubtitle);
    }
    EXPECT_EQ(agendaOverdue(ko, 2), "지남 2");
    EXPECT_EQ(agendaOverdue(en, 2), "2 late");
}

// The label joins the title, the holiday if there is one, and then either the hidden count or the
// "no events" text. The subtitle is not spoken: today reads "Today, No events" without "Wed 23".
TEST(AgendaCopy, SpokenDay) {
    struct Case {
        AgendaSection section;
        TimetableLocale locale;
        const char* spoken;
    } cases[] = {
        {section(day(0, 3, 23)), en, "Today, No events"},
        {section(day(2, 3, 23)), en, "Wed 23, No events"},
        {section(day(2, 3, 23, 5, "Chuseok"), {}, 2), en, "Wed 23, Chuseok, 2 more"},
        {section(day(2, 4, 24, 0, "추석")), ko, "목 24, 추석, 일정 없음"},
        {section(day(1, 4, 24, 3), {}, 3), ko, "내일, 외 3개"},
        {section(day(1, 4, 24, 3), {}, 3), en, "Tomorrow, 3 more"},
    };
    for (const auto& c : cases) EXPECT_EQ(agendaSpokenDay(c.locale, c.section), c.spoken);
}

// ---- headers -------------------------------------------------------------------

TEST(AgendaDayHeader, TextsAndColours) {
    // The expected colours are resolved for the light scheme, the one lay uses unless told
    // otherwise.
    const std::string today = hex(DashboardPalette::today);
    const std::string overdue = hex(DashboardPalette::overdue);
    const std::string primary = hex(ui::Color::primary());
    const std::string label = hex(DashboardPalette::sectionLabel);
    // The rows fix an order of precedence for the title colour: today wins over everything, then a
    // Sunday or a holiday takes the overdue colour, and the rest is primary. A holiday also takes
    // the place of "No events" in the drawn header, although the spoken label has both.
    struct Case {
        const char* name;
        AgendaSection section;
        TimetableLocale locale;
        std::vector<std::string> texts;
        std::string titleColor;
        bool pill;
    } cases[] = {
        {"today with two overdue",
         section(day(0, 3, 23, 7, {}, 2), {}, 1),
         en,
         {"Today", "Wed 23", "2 late", "+1"},
         today,
         false},
        {"today in Korean",
         section(day(0, 3, 23, 7, {}, 2), {}, 1),
         ko,
         {"오늘", "23 수", "지남 2", "+1"},
         today,
         false},
        {"a later day with overdue shows no marker",
         section(day(2, 5, 25, 1, {}, 3)),
         en,
         {"Fri 25"},
         primary,
         false},
        {"no entries, no holiday", section(day(2, 3, 30)), en, {"Wed 30", "No events"}, primary, false},
        {"no entries in Korean", section(day(2, 3, 30)), ko, {"수 30", "일정 없음"}, primary, false},
        {"a holiday without entries",
         section(day(1, 4, 24, 0, "Chuseok")),
         en,
         {"Tomorrow", "Thu 24", "Chuseok"},
         overdue,
         true},
        {"three cut", section(day(2, 1, 28, 5), {}, 3), en, {"Mon 28", "+3"}, primary, false},
        {"a Sunday", section(day(4, 0, 27, 1)), en, {"Sun 27"}, overdue, false},
        {"a Saturday has no colour of its own", section(day(3, 6, 26, 1)), en, {"Sat 26"}, primary, false},
        {"today on a Sunday holiday",
         section(day(0, 0, 27, 0, "Chuseok")),
         en,
         {"Today", "Sun 27", "Chuseok"},
         today,
         true},
    };
    for (const auto& c : cases) {
        // 15 is the height of one agenda line, the unit the list fitting below counts in.
        auto r = lay(AgendaDayHeader(c.section, c.locale), {200, 15});
        EXPECT_EQ(texts(r.root), c.texts) << c.name;
        // This holds every text of the header, not just the title. The title is the first one, and
        // the loop further down picks out the markers by their wording.
        auto titles = r.root.find_all("Text");
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles[0]->attribute("color"), c.titleColor) << c.name;
        EXPECT_EQ(r.root.find_all("Capsule").size(), c.pill ? 1u : 0u) << c.name;
        for (const auto* t : titles) {
            if (t->attribute("text") == "2 late" || t->attribute("text") == "지남 2") {
                EXPECT_EQ(t->attribute("color"), overdue) << c.name;
            } else if (t->attribute("text").starts_with("+")) {
                EXPECT_EQ(t->attribute("color"), label) << c.name;
            }
        }
        // The expected label comes from the function that SpokenDay checks word by word, so this
        // part only proves that the header uses it, and that the labelled area fills the whole
        // line.
        auto spoken = r.root.find_all("accessibility");
        ASSERT_FALSE(spoken.empty()) << c.name;
        EXPECT_EQ(spoken[0]->attribute("label"), agendaSpokenDay(c.locale, c.section)) << c.name;
        EXPECT_EQ(spoken[0]->frame.height, 15) << c.name;
    }
}

TEST(AgendaDayHeader, HolidayPill) {
    // The offered 200 × 40 is much larger than the pill, so the expected 43.25 × 11.5 shows that
    // the capsule hugs its text and does not stretch.
    auto r = lay(AgendaHolidayPill("Chuseok"), {200, 40});
    const auto* name = text(r.root, "Chuseok");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->attribute("font"), "system 9.5 semibold");
    // 7 characters of 4.75 with 5 on each side; one line of 9.5 with 1 above and below.
    auto capsules = r.root.find_all("Capsule");
    ASSERT_EQ(capsules.size(), 1u);
    EXPECT_DOUBLE_EQ(capsules[0]->frame.width, 7 * 4.75 + 10);
    EXPECT_DOUBLE_EQ(capsules[0]->frame.height, 11.5);
    EXPECT_EQ(capsules[0]->attribute("fill"), hex(DashboardPalette::overdue.opacity(0.13)));
}

// ---- rows ----------------------------------------------------------------------

TEST(AgendaItemRow, TimeColumnIsSharedBySection) {
    // The column is as wide as the longest time in the section needs. 570 is 9:30, four
    // characters, and gives 23; 600 is 10:00, five characters, and gives 29. So 599 and 600 mark
    // the border, and a section without any time gets the narrow width.
    struct Case {
        std::vector<std::optional<std::int64_t>> starts;
        double width;
    } cases[] = {
        {{570, 840}, 29}, {{570}, 23}, {{600}, 29}, {{599, std::nullopt}, 23}, {{std::nullopt}, 23}, {{}, 23},
    };
    for (const auto& c : cases) {
        std::vector<AgendaWidgetItem> items;
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            items.push_back(entry(std::to_string(i), c.starts[i]));
        auto s = section(day(0, 3, 23, static_cast<std::int64_t>(items.size())), items);
        EXPECT_EQ(agendaTimeWidth(s), c.width);
        // An empty section still has a width to check, but no titles to measure.
        if (items.empty()) continue;
        auto r = lay(AgendaSectionView(s, en), {200, 100});
        // Every timed title starts after the bar (2.5), the gap, the column and the gap.
        for (const auto& item : items) {
            // With 9:30 and 14:00 in one section both titles start at 2.5 + 4 + 29 + 4 = 39.5,
            // though 9:30 alone would need less. An untimed entry skips the column and its second
            // gap and starts at 6.5.
            const auto* title = text(r.root, item.title);
            ASSERT_TRUE(title);
            double expected = item.startMinute ? 2.5 + 4 + c.width + 4 : 2.5 + 4;
            EXPECT_DOUBLE_EQ(title->frame.x, expected) << item.title;
        }
    }
}

TEST(AgendaItemRow, TimesAndDoneEntries) {
    // Times outside the day are clamped. 1440 stays 24:00 and does not wrap to 0:00, and -30
    // becomes 0:00, not 23:30.
    auto r = lay(AgendaItemRow(entry("a", 1440), 29), {200, 15});
    EXPECT_TRUE(text(r.root, "24:00"));
    r = lay(AgendaItemRow(entry("a", -30), 23), {200, 15});
    EXPECT_TRUE(text(r.root, "0:00"));

    // A finished entry differs in four ways from an open one at the same time: regular weight,
    // secondary colour, a strikethrough and one part faded to 0.35. The open row below checks the
    // first three the other way round.
    auto done = lay(AgendaItemRow(entry("d", 630, true), 29), {200, 15});
    const auto* title = text(done.root, "Entry d");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->attribute("font"), "system 11.5 regular");
    EXPECT_EQ(title->attribute("color"), hex(ui::Color::secondary()));
    EXPECT_FALSE(title->attribute("strikethrough").empty());
    auto opacity = done.root.find_all("opacity");
    ASSERT_EQ(opacity.size(), 1u);
    EXPECT_EQ(opacity[0]->attribute("value"), "0.35");

    auto open = lay(AgendaItemRow(entry("o", 630), 29), {200, 15});
    title = text(open.root, "Entry o");
    EXPECT_EQ(title->attribute("font"), "system 11.5 medium");
    EXPECT_EQ(title->attribute("color"), hex(ui::Color::primary()));
    EXPECT_TRUE(title->attribute("strikethrough").empty());
    // The bar is the only rounded rectangle in a row. It keeps its 10 points in a row of 15, and
    // its 2.5 is the first term of the title position checked in the test above.
    auto bars = open.root.find_all("RoundedRectangle");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->attribute("fill"), "#0ea5e9ff");
    EXPECT_EQ(bars[0]->frame.width, 2.5);
    EXPECT_EQ(bars[0]->frame.height, 10);

    auto plain = entry("p", std::nullopt);
    // Five digits do not form a colour, so the bar falls back to the secondary colour and is still
    // drawn.
    plain.colorHex = "#12345";
    auto fallback = lay(AgendaItemRow(plain, 23), {200, 15});
    EXPECT_EQ(fallback.root.find_all("RoundedRectangle").at(0)->attribute("fill"),
              hex(ui::Color::secondary()));
}

// ---- links ---------------------------------------------------------------------

std::vector<std::string> linkURLs(const LayoutResult& r) {
    // Region order is kept, since the tests index into the result. The widget_url regions are left
    // out here; widgetURL further down reads those.
    std::vector<std::string> out;
    for (const auto& region : r.regions)
        if (region.kind == ui::HitRegion::Kind::link) out.push_back(region.url);
    return out;
}

TEST(AgendaLink, SectionLinksAndTheSwitch) {
    // This entry links to the calendar and not to a task, which shows that a row uses the link it
    // was given and does not build one from its id.
    auto routine = entry("r", 540);
    routine.link = WidgetURL{"plumeboard://calendar?view=timegrid&day=2026-09-23"};
    auto s = section(day(0, 3, 23, 2), {routine, entry("b1", 630)});
    // The day part of the header's link is this key.
    s.day.key = "2026-09-23";
    auto on = lay(AgendaSectionView(s, en), {200, 45});
    // Two entries give three links, because the day's header has one of its own. The routine was
    // given the very URL the header builds, hence the repeated string.
    EXPECT_EQ(linkURLs(on), (std::vector<std::string>{"plumeboard://calendar?view=timegrid&day=2026-09-23",
                                                      "plumeboard://calendar?view=timegrid&day=2026-09-23",
                                                      "plumeboard://task?note=n&task=b1"}));
    // Turning the switch off in the environment removes every link region but must leave the drawn
    // texts as they were.
    auto off =
        lay(AgendaSectionView(s, en).environment(std::string(agendaLinksEnabledKey), false), {200, 45});
    EXPECT_TRUE(linkURLs(off).empty());
    EXPECT_EQ(texts(off.root), texts(on.root));

    auto grid = AgendaSampleData::summary(en);
    auto linked = lay(AgendaMonthGridView(grid, 18, true), {160, 120});
    auto urls = linkURLs(linked);
    // Six weeks of seven days, each cell with its own link. Cell 0 is 30 August, so 23 September
    // is 2 + 22 = 24 cells on. The grid opens the calendar view, whereas the section header opens
    // the time grid.
    ASSERT_EQ(urls.size(), 42u);
    EXPECT_EQ(urls[0], "plumeboard://calendar?view=calendar&day=2026-08-30");
    EXPECT_EQ(urls[24], "plumeboard://calendar?view=calendar&day=2026-09-23");
    // The view's own flag and the environment switch each suffice to drop the links: here the flag
    // is off, and below the flag is on but the switch is off.
    EXPECT_TRUE(linkURLs(lay(AgendaMonthGridView(grid, 18, false), {160, 120})).empty());
    EXPECT_TRUE(
        linkURLs(
            lay(AgendaMonthGridView(grid, 18, true).environment(std::string(agendaLinksEnabledKey), false),
                {160, 120}))
            .empty());
}

// ---- list fitting --------------------------------------------------------------

TEST(AgendaListView, FitsLinesAndGaps) {
    // Three days of two entries each, all of them leading.
    std::vector<AgendaWidgetDay> days;
    for (int i = 0; i < 3; ++i) {
        auto d = day(i, 3 + i, 23 + i, 2);
        // Prefixing the day's index keeps the six titles distinct, and the two items agree with
        // the total of 2 given to day.
        d.items = {entry(std::to_string(i) + "a", 540), entry(std::to_string(i) + "b", 600)};
        days.push_back(d);
    }
    // With no later days allowed, alwaysShow alone decides which days appear. Leaving days unset
    // makes the view take them from the summary.
    AgendaListPlan plan{
        .days = std::nullopt, .alwaysShow = 3, .minLaterDays = 0, .maxLaterDays = 0, .sectionGap = 3};
    // Returns one number for each section shown: the length is the count of days and each value
    // the entries under that header. The heights tried below sit at a tolerance of half a point,
    // so 140.5 still holds a list of 141 and 14.5 a single line of 15.
    auto shownAt = [&](double height) {
        std::vector<std::size_t> shown;
        for (const auto& s : agendaListSections(days, height, plan)) shown.push_back(s.items.size());
        return shown;
    };
    // 15 × 9 + 3 × 2 = 141.
    EXPECT_EQ(shownAt(140.5), (std::vector<std::size_t>{2, 2, 2}));
    // Budget 9 no longer fits with the gaps; budget 8 leaves the last entry out.
    EXPECT_EQ(shownAt(140.4), (std::vector<std::size_t>{2, 2, 1}));
    // Less than one line, or a negative height, yields no sections at all, not a section without
    // entries.
    EXPECT_TRUE(shownAt(14.4).empty());
    EXPECT_TRUE(shownAt(-10).empty());
    // Three headers and their gaps need 51; below that two headers fit.
    EXPECT_EQ(shownAt(50.5), (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(shownAt(50.4), (std::vector<std::size_t>{0, 0}));
    // One line of room goes to the first day's header, with no entry below it.
    EXPECT_EQ(shownAt(14.5), (std::vector<std::size_t>{0}));

    AgendaWidgetSummary summary;
    summary.days = days;
    // 141 is the exact need of nine lines and two gaps, so the view has to draw all six entries,
    // just as the plan above says.
    auto all = lay(AgendaListView(summary, plan), {200, 141});
    std::size_t entries = 0;
    for (const auto& t : texts(all.root))
        if (t.starts_with("Entry ")) ++entries;
    EXPECT_EQ(entries, 6u);
    // The summary still has its three days. An empty list given here must win over them, unlike an
    // unset one, which falls back to the summary.
    plan.days = std::vector<AgendaWidgetDay>{};
    auto none = lay(AgendaListView(summary, plan), {200, 141});
    EXPECT_TRUE(none.root.find_all("Text").empty()) << "a given empty list plans nothing";
}

// ---- month grid ----------------------------------------------------------------

TEST(AgendaGridDay, SizesFollowTheRowHeight) {
    // At 18 the font is 0.62 × 18 = 11.16. The same factor would give 6.82 at 11 and 15.5 at 25,
    // but the expected sizes are 8.5 and 13, so both ends are limited. The capsule is one point
    // lower than the row in each case.
    struct Case {
        double height;
        double fontSize;
        double capsuleWidth;
        double capsuleHeight;
    } cases[] = {
        {11, 8.5, 16.15, 10},
        {18, 11.16, 21.204, 17},
        {25, 13, 28, 24},
    };
    for (const auto& c : cases) {
        AgendaGridCell today;
        today.key = "2026-09-23";
        today.number = 23;
        today.weekday = 3;
        today.inMonth = true;
        today.isToday = true;
        // Open entries would give another day a dot and a raised number. The checks at the end of
        // the loop require that today has neither.
        today.open = 3;
        auto r = lay(AgendaGridDay(today, c.height), {40, c.height});
        auto capsules = r.root.find_all("Capsule");
        ASSERT_EQ(capsules.size(), 1u) << c.height;
        EXPECT_NEAR(capsules[0]->frame.width, c.capsuleWidth, 1e-9) << c.height;
        EXPECT_NEAR(capsules[0]->frame.height, c.capsuleHeight, 1e-9) << c.height;
        const auto* number = text(r.root, "23");
        ASSERT_TRUE(number);
        // The size is formatted in its shortest form, so 13.0 reads "13" as it does in the dumped
        // font.
        EXPECT_EQ(number->attribute("font"), fmt::format("system {} bold tnum", c.fontSize)) << c.height;
        EXPECT_EQ(number->attribute("color"), "#ffffffff");
        EXPECT_TRUE(r.root.find_all("Circle").empty()) << "no dot on today";
        EXPECT_TRUE(r.root.find_all("offset").empty() ||
                    r.root.find_all("offset")[0]->attribute("by") == "0,0");
    }
}

TEST(AgendaGridDay, OpenDaysCarryADot) {
    // The dot and the semibold weight need both open entries and a day of this month; the dot's
    // colour then depends on whether the day is past. The raised number depends on open entries
    // alone, which is why the next-month row is shifted without a dot.
    struct Case {
        const char* name;
        bool inMonth;
        bool isPast;
        std::int64_t open;
        std::string weight;
        std::optional<std::string> dot;
        bool shifted;
    } cases[] = {
        {"past day with open entries", true, true, 2, "semibold", hex(DashboardPalette::overdue), true},
        {"future day", true, false, 1, "semibold", hex(DashboardPalette::soon), true},
        {"next month", false, false, 1, "regular", std::nullopt, true},
        {"nothing open", true, false, 0, "regular", std::nullopt, false},
    };
    for (const auto& c : cases) {
        AgendaGridCell cell;
        cell.key = "2026-09-10";
        cell.number = 10;
        cell.weekday = 4;
        cell.inMonth = c.inMonth;
        cell.isPast = c.isPast;
        cell.open = c.open;
        auto r = lay(AgendaGridDay(cell, 18), {40, 18});
        const auto* number = text(r.root, "10");
        ASSERT_TRUE(number) << c.name;
        EXPECT_EQ(number->attribute("font"), "system 11.16 " + c.weight + " tnum") << c.name;
        auto circles = r.root.find_all("Circle");
        ASSERT_EQ(circles.size(), c.dot ? 1u : 0u) << c.name;
        // The dot is 3 points across, so its frame starts at 14.5 and its centre is at 14.5 + 1.5
        // = 16.
        if (c.dot) {
            EXPECT_EQ(circles[0]->attribute("fill"), *c.dot) << c.name;
            // Centre 7 below the cell's centre (9).
            EXPECT_DOUBLE_EQ(circles[0]->frame.y + 1.5, 16) << c.name;
        }
        // The number sits 1 pt higher when something is open.
        double centred = (18 - 11.16) / 2;
        // The centred position is (18 - 11.16) / 2 = 3.42, which becomes 2.42 when shifted.
        EXPECT_NEAR(number->frame.y, c.shifted ? centred - 1 : centred, 1e-9) << c.name;
    }
}

TEST(AgendaMonthGridView, RowHeights) {
    // The weekday row takes 12 points and the weeks share the rest, between a floor of 11 and the
    // given maximum. (120 - 12) / 6 is exactly 18; with five weeks it would be 21.6 and is cut to
    // 18; (60 - 12) / 6 = 8 is raised to 11.
    EXPECT_DOUBLE_EQ(agendaGridRowHeight(120, 18, 6), 18);
    EXPECT_DOUBLE_EQ(agendaGridRowHeight(120, 18, 5), 18);
    EXPECT_NEAR(agendaGridRowHeight(100, 17, 6), 14.6667, 1e-4);
    EXPECT_DOUBLE_EQ(agendaGridRowHeight(60, 17, 6), 11);
    // Without any weeks there is nothing to divide by, and the maximum is returned.
    EXPECT_DOUBLE_EQ(agendaGridRowHeight(100, 17, 0), 17);

    auto summary = AgendaSampleData::summary(en);
    struct Case {
        double height;
        double maxRowHeight;
        double rowHeight;
    } cases[] = {{120, 18, 18}, {100, 17, 88.0 / 6}, {60, 17, 11}};
    for (const auto& c : cases) {
        auto r = lay(AgendaMonthGridView(summary, c.maxRowHeight, true), {160, c.height});
        // The weekday row, then six week rows.
        auto first = text(r.root, "30");  // 30 August opens the first week
        ASSERT_TRUE(first);
        auto rows = r.root.find_all("HStack");
        ASSERT_EQ(rows.size(), 7u) << c.height;
        // Row 0 is the weekday row, so the weeks start at 1. For the height of 60 the rows need 12
        // + 66 = 78, and only their heights are checked, not their positions.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i]->frame.height, c.rowHeight, 1e-9) << c.height << " row " << i;
            // Rows that overflow the offered height are placed as the layout places any overflow.
            if (12 + 6 * c.rowHeight <= c.height) {
                EXPECT_NEAR(rows[i]->frame.y, 12 + c.rowHeight * static_cast<double>(i - 1), 1e-9)
                    << c.height;
            }
        }
    }
}

TEST(AgendaMonthGridView, WeekdayInitialsAndTheCurrentWeek) {
    const std::string today = hex(DashboardPalette::today);
    const std::string sunday = hex(DashboardPalette::overdue.opacity(0.8));
    const std::string saturday = hex(DashboardPalette::progress.opacity(0.9));
    const std::string other = hex(DashboardPalette::sectionLabel);
    // The column of today takes the today colour even on a Sunday, as the second case shows. The
    // grid starts on 30 August, so the 23rd is cell 24 in row 24 / 7 = 3 and the 27th is cell 28
    // in row 4.
    struct Case {
        const char* todayKey;
        TimetableLocale locale;
        std::vector<std::string> symbols;
        std::vector<std::string> colors;
        int shadedRow;
    } cases[] = {
        {"2026-09-23",
         ko,
         {"일", "월", "화", "수", "목", "금", "토"},
         {sunday, other, other, today, other, other, saturday},
         3},
        {"2026-09-27",
         en,
         {"S", "M", "T", "W", "T", "F", "S"},
         {today, other, other, other, other, other, saturday},
         4},
    };
    for (const auto& c : cases) {
        auto summary = AgendaSampleData::summary(c.locale);
        auto grid = AgendaMonthGrid::make(c.todayKey, {}, {});
        // The cells and the current week have to come from the same grid. Replacing just one would
        // leave the other describing the sample's own day.
        summary.cells = grid->cells;
        summary.currentWeek = grid->currentWeek;
        auto r = lay(AgendaMonthGridView(summary, 18, true), {160, 120});
        auto all = r.root.find_all("Text");
        ASSERT_GE(all.size(), 7u);
        // The initials are the first seven texts of the grid. They are checked by position because
        // S and T each occur twice in English and a lookup by text could not tell them apart.
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(all[i]->attribute("text"), c.symbols[i]) << c.todayKey;
            EXPECT_EQ(all[i]->attribute("color"), c.colors[i]) << c.todayKey << " column " << i;
            EXPECT_EQ(all[i]->attribute("font"), "system 8.5 semibold");
        }
        auto shades = r.root.find_all("RoundedRectangle");
        // Each week row has a shade, and the ones outside the current week are drawn with zero
        // opacity. The current week is therefore found by its fill, not by counting rectangles.
        ASSERT_EQ(shades.size(), 6u);
        for (int row = 0; row < 6; ++row)
            EXPECT_EQ(shades[static_cast<std::size_t>(row)]->attribute("fill"),
                      hex(ui::Color::primary().opacity(row == c.shadedRow ? 0.075 : 0)))
                << c.todayKey << " row " << row;
        auto label = r.root.find_all("accessibility");
        ASSERT_FALSE(label.empty());
        EXPECT_EQ(label[0]->attribute("label"), c.locale == ko ? "2026년 9월" : "2026 Sep");
    }
}

TEST(AgendaMonthHeader, StaleBadgeOnlyWhenStale) {
    auto summary = AgendaSampleData::summary(en);
    auto fresh = lay(AgendaMonthHeader(summary), {160, 20});
    EXPECT_EQ(texts(fresh.root), (std::vector<std::string>{"Sep", "2026"}));
    EXPECT_EQ(text(fresh.root, "Sep")->attribute("font"), "system 13 bold");
    EXPECT_EQ(text(fresh.root, "2026")->attribute("font"), "system 11 medium tnum");
    // Only this flag changes between the two layouts, so the third text must be due to it.
    summary.stale = true;
    auto stale = lay(AgendaMonthHeader(summary), {160, 20});
    auto all = texts(stale.root);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], "as of 9/23");
    // The badge ends the line.
    const auto* badge = text(stale.root, "as of 9/23");
    EXPECT_NEAR(badge->frame.x + badge->frame.width, 160, 1e-9);
}

// ---- widget --------------------------------------------------------------------

class AgendaEntryViewTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object. The clock value equals the date that
    // summaryEntry puts into its entries, and the English device keeps the locale fixed unless a
    // test passes one in the entry.
    void SetUp() override { home.install(1790125200.0, {{"en-US"}, "en-US"}); }

    // Goes through the widget and not a bare view as lay does, so the result also has the
    // backdrop, the redaction and the widget's own URL region.
    LayoutResult layEntry(const AgendaWidgetEntry& entry, WidgetFamily family,
                          ui::ColorScheme scheme = ui::ColorScheme::light) {
        return testing::hostLayout<PlumeboardAgendaWidget>(entry, family, scheme);
    }
    static AgendaWidgetEntry summaryEntry(TimetableLocale locale = en) {
        return {1790125200.0, AgendaWidgetContent::summaryOf(AgendaSampleData::summary(locale)), false};
    }

    macwidget::testing::TempHome home;
};

// Recognises the large layout by the fixed 120 point frame around its month grid. If that height
// changes, this helper and the large layout test have to change with it.
bool isLarge(const LayoutResult& r) {
    return r.root.find("frame", "height", "120") != nullptr;
}

// Returns an empty string when the widget sets no URL, so a missing one shows up as a plain
// mismatch in the caller's comparison.
std::string widgetURL(const LayoutResult& r) {
    for (const auto& region : r.regions)
        if (region.kind == ui::HitRegion::Kind::widget_url) return region.url;
    return "";
}

// The small family shares the medium layout and the extra large one the large layout, though the
// configuration tested at the end offers only medium and large.
TEST_F(AgendaEntryViewTest, FamiliesPickTheLayout) {
    struct Case {
        WidgetFamily family;
        bool large;
    } cases[] = {
        {WidgetFamily::system_small, false},
        {WidgetFamily::system_medium, false},
        {WidgetFamily::system_large, true},
        {WidgetFamily::system_extra_large, true},
    };
    for (const auto& c : cases) {
        auto r = layEntry(summaryEntry(), c.family);
        EXPECT_EQ(isLarge(r), c.large) << ui::to_string(c.family);
        EXPECT_EQ(widgetURL(r), "plumeboard://calendar?view=timegrid&day=2026-09-23");
        EXPECT_TRUE(text(r.root, "Sep")) << ui::to_string(c.family);
    }
}

TEST_F(AgendaEntryViewTest, NeedsAppInEveryFamily) {
    for (auto family :
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}) {
        for (auto locale : {en, ko}) {
            // Without a summary there is no day to point to, so the expected URL opens the time
            // grid without a day part.
            auto r = layEntry({0, AgendaWidgetContent::needsApp(locale), false}, family);
            EXPECT_EQ(texts(r.root),
                      (std::vector<std::string>{locale == ko ? "앱을 열어 일정을 불러오세요"
                                                             : "Open the app to load your agenda"}));
            auto images = r.root.find_all("Image");
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images[0]->attribute("name"), "calendar");
            EXPECT_EQ(images[0]->attribute("color"), hex(DashboardPalette::today));
            EXPECT_EQ(widgetURL(r), "plumeboard://calendar?view=timegrid");
        }
    }
}

TEST_F(AgendaEntryViewTest, MediumLayoutSharesTheWidth) {
    auto r = layEntry(summaryEntry(), WidgetFamily::system_medium);
    auto readers = r.root.find_all("GeometryReader");
    ASSERT_EQ(readers.size(), 2u);  // the grid, then the list
    const auto& grid = *readers[0];
    const auto& list = *readers[1];
    EXPECT_NEAR(grid.frame.width, list.frame.width, 1e-9);
    // The list plans its own height: today and tomorrow lead.
    auto sections = agendaListSections(
        AgendaSampleData::summary(en).days, list.frame.height,
        {.days = std::nullopt, .alwaysShow = 2, .minLaterDays = 1, .maxLaterDays = 5, .sectionGap = 3});
    // The plan values above have to agree with those the medium view uses, otherwise the two lists
    // below differ. Spoken labels serve to identify the sections, since each header has its label
    // on an accessibility node.
    std::vector<std::string> planned;
    for (const auto& s : sections) planned.push_back(agendaSpokenDay(en, s));
    std::vector<std::string> drawn;
    // Nodes whose label is not planned, such as those of entries, are skipped. The order is kept,
    // so the comparison catches a missing, a repeated and a misplaced header.
    for (const auto* n : list.find_all("accessibility"))
        if (std::find(planned.begin(), planned.end(), n->attribute("label")) != planned.end())
            drawn.push_back(n->attribute("label"));
    ASSERT_GE(planned.size(), 2u);
    EXPECT_EQ(drawn, planned);
    // Checks the other direction too: a day that the plan dropped must not have its title anywhere
    // in the list.
    for (const auto& day : AgendaSampleData::summary(en).days) {
        bool shown = std::any_of(sections.begin(), sections.end(),
                                 [&](const auto& s) { return s.day.key == day.key; });
        EXPECT_EQ(text(list, agendaDayTitle(en, day)) != nullptr, shown) << day.key;
    }
    EXPECT_TRUE(text(r.root, "Today"));
    EXPECT_TRUE(text(r.root, "Tomorrow"));
}

TEST_F(AgendaEntryViewTest, LargeLayoutSplitsTheDays) {
    auto r = layEntry(summaryEntry(ko), WidgetFamily::system_large);
    auto readers = r.root.find_all("GeometryReader");
    ASSERT_EQ(readers.size(), 3u);  // the grid, the first day, the others
    EXPECT_DOUBLE_EQ(readers[0]->frame.height, 120);
    EXPECT_NEAR(readers[1]->frame.width, readers[2]->frame.width, 1e-9);
    // Searches below the given reader only, so a title drawn in the wrong column counts as
    // missing.
    auto inside = [&](const LayoutNode& reader, std::string_view title) {
        const auto* t = text(reader, title);
        return t != nullptr;
    };
    EXPECT_TRUE(inside(*readers[1], "오늘"));
    EXPECT_FALSE(inside(*readers[1], "내일"));
    EXPECT_TRUE(inside(*readers[2], "내일"));
    EXPECT_TRUE(inside(*readers[2], "추석 연휴"));
    // Week rows of 18 in the 120 pt grid.
    auto rows = readers[0]->find_all("HStack");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(rows[1]->frame.height, 18);
}

TEST_F(AgendaEntryViewTest, OneDayLeavesTheRightListEmpty) {
    auto summary = AgendaSampleData::summary(en);
    // Only today remains. The right column must keep its reader, and with it its place in the
    // layout, while drawing no text.
    summary.days.resize(1);
    auto r = layEntry({0, AgendaWidgetContent::summaryOf(summary), false}, WidgetFamily::system_large);
    auto readers = r.root.find_all("GeometryReader");
    ASSERT_EQ(readers.size(), 3u);
    EXPECT_TRUE(text(*readers[1], "Today"));
    EXPECT_TRUE(readers[2]->find_all("Text").empty());
}

TEST_F(AgendaEntryViewTest, PlaceholderIsRedacted) {
    AgendaTimelineProvider provider;
    auto placeholder = provider.placeholder({});
    auto r = layEntry(placeholder, WidgetFamily::system_medium);
    auto all = r.root.find_all("Text");
    // Without this an empty tree would pass the loop below without checking anything.
    ASSERT_FALSE(all.empty());
    for (const auto* t : all) EXPECT_FALSE(t->attribute("redacted").empty()) << t->attribute("text");
    // The counterpart: a real entry in the same family must not have a single redacted text.
    auto plain = layEntry(summaryEntry(), WidgetFamily::system_medium);
    for (const auto* t : plain.root.find_all("Text")) EXPECT_TRUE(t->attribute("redacted").empty());
}

TEST_F(AgendaEntryViewTest, TextSizeIsCappedAtXXLarge) {
    auto configuration = PlumeboardAgendaWidget().body();
    // The host entry is put together by hand because the test needs to set the text size itself,
    // which layEntry has no parameter for.
    widgetkit::HostEntry host;
    host.content = "needsApp";
    host.value = AgendaWidgetEntry{0, AgendaWidgetContent::needsApp(en), false};
    ui::FixedAdvanceMeasurer measurer;
    ui::Environment environment;
    environment.widget_family = WidgetFamily::system_medium;
    // One step above the limit. If the size were not capped, the font here would come out larger
    // than the one laid out at xx_large.
    environment.dynamic_type_size = ui::DynamicTypeSize::xxx_large;
    auto capped = ui::layout(configuration.view(host), {364, 170}, environment, measurer);
    environment.dynamic_type_size = ui::DynamicTypeSize::xx_large;
    auto at = ui::layout(configuration.view(host), {364, 170}, environment, measurer);
    const auto* a = text(capped.root, "Open the app to load your agenda");
    const auto* b = text(at.root, "Open the app to load your agenda");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->attribute("font"), b->attribute("font"));
}

TEST_F(AgendaEntryViewTest, BackdropFollowsTheScheme) {
    auto light = layEntry(summaryEntry(), WidgetFamily::system_medium, ui::ColorScheme::light);
    auto dark = layEntry(summaryEntry(), WidgetFamily::system_medium, ui::ColorScheme::dark);
    EXPECT_TRUE(light.root.find("Color", "color", "#f6f5f3ff"));
    EXPECT_TRUE(dark.root.find("Color", "color", "#18181bff"));
    // Only the backdrop changes with the scheme. The today and overdue colours are expected to be
    // identical on light and dark.
    EXPECT_EQ(text(light.root, "Today")->attribute("color"), "#199198ff");
    EXPECT_EQ(text(dark.root, "Today")->attribute("color"), "#199198ff");
    EXPECT_EQ(text(light.root, "2 late")->attribute("color"), "#d82425ff");
    EXPECT_EQ(text(dark.root, "2 late")->attribute("color"), "#d82425ff");
}

TEST(PlumeboardAgendaWidget, Configuration) {
    macwidget::testing::TempHome home;
    struct Case {
        foundation::DeviceLocale device;
        const char* name;
        const char* description;
    } cases[] = {
        {{{"ko-KR"}, "ko-KR"}, "한눈에 보기", "달력과 오늘·내일 일정을 한 칸에"},
        {{{"en-US"}, "en-US"}, "At a glance", "Your month and the next few days' agenda in one widget."},
        {{{"fr-FR"}, "fr-FR"}, "At a glance", "Your month and the next few days' agenda in one widget."},
    };
    for (const auto& c : cases) {
        // The device locale has to be in place before the widget is built, because the name and
        // description follow it. French has no texts of its own and gets the English ones.
        home.install(0, c.device);
        auto configuration = PlumeboardAgendaWidget().body();
        // The kind is the same for each locale, unlike the name and description, so it can serve
        // as the widget's fixed identifier.
        EXPECT_EQ(configuration.kind(), "app.plumeboard.desktop.widget.agenda");
        EXPECT_EQ(configuration.displayName(), c.name);
        EXPECT_EQ(configuration.descriptionText(), c.description);
        EXPECT_EQ(configuration.families(),
                  (std::vector<WidgetFamily>{WidgetFamily::system_medium, WidgetFamily::system_large}));
    }
}

}  // namespace
}  // namespace pb::liveactivity
