// The calendar's views laid out with the fixed-advance measurer: disc
// measures, grid sizing, the strip, header, rows, layouts and the entry view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Widget/PlumeboardCalendarViews.hpp"
#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"
#include "liveactivity/Widget/host_layout.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/text_measurer.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace pb::liveactivity {
namespace {

using ui::LayoutNode;
using MonthCalendar = PlumeboardWidgetSnapshot::MonthCalendar;

// Builds the calendar views from sample or hand-made data, lays them out and checks the node tree
// that comes back: frames, texts, colours, links and spoken labels. A month goes through month,
// snapshotWith and the adapter in summaryOf, while sample gives a ready summary and dayRecord a
// single day. layOut draws one view in a given size; hostLayout draws an entry through the whole
// widget. The search helpers find nodes by their shape in the tree, so nesting a view differently
// can break them with nothing changed on screen. The tests share no mutable state and can run in
// any order.
constexpr double kTen = 1790038800.0;  // 2026-09-22 10:00 in Seoul

// Resolves in the light scheme, so an expected value made here fits a layout drawn in light. The
// dark check further down compares with a literal instead.
std::string hex(const ui::Color& c) {
    return ui::to_hex(c.resolve(ui::ColorScheme::light));
}

// The family goes into the environment but does not pick the view; the caller passes that, along
// with the space it is offered. The fixed-advance measurer keeps text widths independent of
// installed fonts.
ui::LayoutResult layOut(const ui::View& view, ui::Size size,
                        ui::WidgetFamily family = ui::WidgetFamily::system_medium) {
    ui::Environment environment;
    environment.widget_family = family;
    ui::FixedAdvanceMeasurer measurer;
    return ui::layout(view, size, environment, measurer);
}

// Keeps the order in which find_all meets the nodes. The row and needs-app tests rely on it when
// they compare the whole list with an expected one.
std::vector<std::string> texts(const LayoutNode& root) {
    std::vector<std::string> out;
    for (const auto* node : root.find_all("Text")) out.push_back(node->attribute("text"));
    return out;
}

bool hasText(const LayoutNode& root, std::string_view text) {
    return root.find("Text", "text", text) != nullptr;
}

// Circles filled with `color`.
std::vector<const LayoutNode*> filled(const LayoutNode& root, const ui::Color& color) {
    // The pointers lead into root's own nodes, so the LayoutResult has to outlive the list. Rings
    // do not match, as they carry strokeBorder and no fill: a cell for today with three open items
    // yields just its three dots.
    std::vector<const LayoutNode*> out;
    for (const auto* node : root.find_all("Circle"))
        if (node->attribute("fill") == hex(color)) out.push_back(node);
    return out;
}

// The disc squares: the fixed frames around the day cells' layers.
std::vector<const LayoutNode*> discs(const LayoutNode& root) {
    // Found by shape: a frame whose one child is a ZStack. Another view built that way would be
    // counted too, and a modifier placed between the frame and the ZStack would hide the discs
    // from this search.
    std::vector<const LayoutNode*> out;
    for (const auto* frame : root.find_all("frame"))
        if (frame->children.size() == 1 && frame->children[0].kind == "ZStack") out.push_back(frame);
    return out;
}

// How an element labelled `label` treats its children ("" when not set).
std::string elementOf(const LayoutNode& root, std::string_view label) {
    // The label and the element can sit on two nested accessibility nodes, so the labelled node is
    // tried first and then its first direct accessibility child. "missing" tells a label that was
    // not found from an element that is not set.
    const auto* node = root.find("accessibility", "label", label);
    if (!node) return "missing";
    if (!node->attribute("element").empty()) return node->attribute("element");
    for (const auto& child : node->children)
        if (child.kind == "accessibility") return child.attribute("element");
    return "";
}

// Makes a day without the adapter, so the counts, isToday and isPast can be combined freely and
// nothing derives them from the number. Weekday 0 is Sunday; the default 3 keeps a cell clear of
// the Sunday tint.
CalendarWidgetDay dayRecord(std::int64_t number, std::int64_t open, std::int64_t done, bool isToday = false,
                            bool isPast = false, int weekdayIndex = 3) {
    // A one or two digit number needs 11 bytes with the terminator. The padding turns 4 into
    // 2026-09-04, the form the snapshot's day keys have.
    char key[16];
    std::snprintf(key, sizeof key, "2026-09-%02lld", static_cast<long long>(number));
    return {number, key, open, done, isToday, isPast, weekdayIndex};
}

// dayKey decides which day counts as today, so a test can move today without changing the month;
// the strip test passes the 1st.
PlumeboardWidgetSnapshot snapshotWith(MonthCalendar calendar, std::string dayKey = "2026-09-22") {
    PlumeboardWidgetSnapshot s;
    s.version = 1;
    // One hour before kTen, in milliseconds: 1790038800 - 3600 = 1790035200 seconds.
    s.generatedAtMs = 1790035200000;
    s.dayKey = std::move(dayKey);
    s.locale = "en";
    s.calendar = std::move(calendar);
    return s;
}

// firstWeekday is the number of blank cells before the 1st, so together with daysInMonth it sets
// the row count: 6 + 31 = 37 cells need six rows, 0 + 28 exactly four. Days left out of the list
// have nothing due but are still drawn.
MonthCalendar month(std::int64_t firstWeekday, std::int64_t daysInMonth,
                    std::vector<MonthCalendar::Day> days = {}) {
    MonthCalendar c;
    c.monthKey = "2026-09";
    c.firstWeekday = firstWeekday;
    c.daysInMonth = daysInMonth;
    c.days = std::move(days);
    c.deepLink = "plumeboard://calendar?view=calendar&day=2026-09-22";
    return c;
}

// Takes the path through the adapter, so today, past days and totals are worked out from the day
// keys instead of being set by hand. value() throws if the adapter gives no summary, which ends
// the test there.
CalendarWidgetSummary summaryOf(const MonthCalendar& calendar, std::string dayKey = "2026-09-22") {
    return CalendarSnapshotAdapter::summary(snapshotWith(calendar, std::move(dayKey)), kTen).value();
}

// The month many expectations below lean on: 30 days in five rows, one item overdue on the 10th,
// and 3, 2 and 1 open on the 22nd, 25th and 29th, which make up the 6 due.
CalendarWidgetSummary sample(TimetableLocale locale = TimetableLocale::en, bool stale = false) {
    return CalendarSampleData::summary(locale, stale);
}

// Checks that the cell scales from its side argument. A dot is 0.12 of the side, held between 2
// and 3.5: 11 gives 1.32 and is raised to 2, 22 gives 2.64, 28 gives 3.36, and 40 gives 4.8 and is
// cut to 3.5.
TEST(CalendarDayCellView, MeasuresFollowTheSide) {
    struct Case {
        double side;
        double dot;
    } cases[] = {{11, 2}, {22, 2.64}, {28, 3.36}, {40, 3.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        // The 60 by 60 space is larger than the largest side, so a disc that stretched to the
        // space offered would fail the width check.
        auto result = layOut(
            CalendarDayCell(dayRecord(22, 3, 1, true, false, 2), c.side, TimetableLocale::en), {60, 60});
        auto squares = discs(result.root);
        // Asserted, not just expected, since the lines below index into the list.
        ASSERT_EQ(squares.size(), 1u);
        EXPECT_DOUBLE_EQ(squares[0]->frame.width, c.side);
        EXPECT_DOUBLE_EQ(squares[0]->frame.height, c.side);
        // Today's ring is drawn inside the square.
        const auto* ring = result.root.find("Circle", "strokeBorder", hex(DashboardPalette::today));
        ASSERT_TRUE(ring) << ui::dump(result.root);
        EXPECT_EQ(ring->frame, squares[0]->frame);
        EXPECT_EQ(ring->attribute("lineWidth"), "1.5");
        auto dots = filled(result.root, DashboardPalette::today);
        ASSERT_EQ(dots.size(), 3u);
        for (const auto* dot : dots) {
            EXPECT_NEAR(dot->frame.width, c.dot, 1e-9);
            // The dot row starts one point under the square, so a cell is side + 1 + dot points
            // high.
            EXPECT_NEAR(dot->frame.y, squares[0]->frame.y + c.side + 1, 1e-9);
        }
        // The number's font: 0.44 of the side within 7...13, semibold, rounded.
        const auto* number = result.root.find("Text", "text", "22");
        ASSERT_TRUE(number);
        EXPECT_NE(number->attribute("font").find("semibold rounded tnum"), std::string::npos)
            << number->attribute("font");
    }
}

// Four states of one cell, chosen from open, done, isToday and isPast. Open items in the past fill
// the disc, later ones leave it unfilled, a finished day swaps its number for a check mark, and a
// day without items shows a plain number.
TEST(CalendarDayCellView, States) {
    // A past day with open items: the overdue disc, a white number, overdue dots.
    auto overdue =
        layOut(CalendarDayCell(dayRecord(10, 2, 0, false, true, 4), 28, TimetableLocale::en), {60, 60});
    auto fills = filled(overdue.root, DashboardPalette::overdue);
    // One disc and two dots share the colour. The disc comes before the dot row in the tree, which
    // is why fills[0] is the 28-point one.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_DOUBLE_EQ(fills[0]->frame.width, 28);
    EXPECT_EQ(overdue.root.find("Text", "text", "10")->attribute("color"), "#ffffffff");
    // With ignore, the cell speaks its own label and the number beneath it is not read out a
    // second time.
    EXPECT_EQ(elementOf(overdue.root, "10, 2 due"), "ignore");

    // A future day with seven open: three soon dots.
    auto busy = layOut(CalendarDayCell(dayRecord(25, 7, 0), 28, TimetableLocale::en), {60, 60});
    EXPECT_EQ(filled(busy.root, DashboardPalette::soon).size(), 3u);
    // Three circles in total, and the three dots account for them, so a future day has neither a
    // filled disc nor a ring.
    EXPECT_TRUE(busy.root.find_all("Circle").size() == 3u);

    // Today, all done: the ring and the done check mark, no dots, no number.
    auto done =
        layOut(CalendarDayCell(dayRecord(22, 0, 4, true, false, 2), 28, TimetableLocale::ko), {60, 60});
    const auto* check = done.root.find("Image", "name", "checkmark");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->attribute("color"), hex(DashboardPalette::done));
    EXPECT_NE(check->attribute("font").find("bold"), std::string::npos);
    EXPECT_TRUE(texts(done.root).empty());
    // The one circle is the ring. Four done items add no dots, because dots stand for open items.
    EXPECT_EQ(done.root.find_all("Circle").size(), 1u);
    EXPECT_TRUE(done.root.find("accessibility", "label", "22일, 모두 완료"));

    // Nothing due on a Sunday: a regular number in the 0.7 tint, and the
    // empty dot row still keeps its height.
    auto empty =
        layOut(CalendarDayCell(dayRecord(20, 0, 0, false, false, 0), 28, TimetableLocale::en), {60, 60});
    const auto* number = empty.root.find("Text", "text", "20");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->attribute("color"), hex(DashboardPalette::overdue.opacity(0.7)));
    EXPECT_NE(number->attribute("font").find("regular"), std::string::npos);
    EXPECT_TRUE(empty.root.find_all("Circle").empty());
    // 28 + 1 + 3.36 = 32.36, as high as a cell with dots, so the numbers in a row line up whether
    // or not their days have items.
    EXPECT_NEAR(empty.root.find_all("VStack").at(0)->frame.height, 28 + 1 + 3.36, 1e-9);
}

// Seven titles share 140 points, 20 each, starting at exact multiples of 20. The strip test below
// places its days by sevenths of the width too, which is what keeps a day under its title.
TEST(CalendarWeekdayHeaderView, ColoursAndEqualColumns) {
    auto result = layOut(CalendarWeekdayHeader(sample().weekdaySymbols()), {140, 11});
    auto titles = result.root.find_all("Text");
    ASSERT_EQ(titles.size(), 7u);
    // Column 0 is Sunday and column 6 Saturday, each with a colour of its own; the five between
    // them take the secondary colour.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string expected = i == 0   ? hex(DashboardPalette::overdue.opacity(0.8))
                                     : i == 6 ? hex(DashboardPalette::progress)
                                              : hex(ui::Color::secondary());
        EXPECT_EQ(titles[i]->attribute("color"), expected) << i;
        EXPECT_NE(titles[i]->attribute("font").find("system 9 semibold"), std::string::npos);
    }
    auto columns = result.root.find_all("frame");
    ASSERT_EQ(columns.size(), 7u);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_DOUBLE_EQ(columns[i]->frame.width, 20);
        EXPECT_DOUBLE_EQ(columns[i]->frame.x, 20.0 * static_cast<double>(i));
    }
    // at(0) throws when there is no accessibility node, so a header that lost the modifier fails
    // here instead of slipping through.
    EXPECT_EQ(result.root.find_all("accessibility").at(0)->attribute("hidden"), "true");
}

// The side follows from the height left for each row, held between 11 and maxCellSize. 19.8 is the
// case between the bounds: five discs take 99 of the 140 points and the other 41 go to the rest of
// the grid. With 0 rows the result stays in range as well, 11 for no height and the maximum for
// 200, so a month without cells needs no special care from the caller.
TEST(CalendarMonthGridView, DiscSide) {
    struct Case {
        double height;
        std::size_t rows;
        bool compact;
        double maxCellSize;
        double side;
    } cases[] = {
        {80, 6, true, 28, 11},    {400, 4, false, 28, 28}, {400, 4, false, 40, 40},
        {140, 5, true, 28, 19.8}, {0, 0, false, 28, 11},   {200, 0, false, 28, 28},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(calendarGridCellSize(c.height, c.rows, c.compact, c.maxCellSize), c.side)
            << c.height;

    // Six rows in a short space keep discs of 11 and overflow; four rows in a
    // tall one stop at the maximum.
    auto six = layOut(CalendarMonthGrid(summaryOf(month(6, 31)), true, 28), {300, 80});
    auto sixDiscs = discs(six.root);
    // 31 discs for 37 cells: the six blanks before the 1st have none.
    ASSERT_EQ(sixDiscs.size(), 31u);
    for (const auto* d : sixDiscs) EXPECT_DOUBLE_EQ(d->frame.width, 11);
    // A column is 300 / 7, about 42.9 points, so the width does not hold the discs back and the
    // height and the maximum decide alone.
    auto four = layOut(CalendarMonthGrid(summaryOf(month(0, 28)), false, 28), {300, 400});
    auto fourDiscs = discs(four.root);
    ASSERT_EQ(fourDiscs.size(), 28u);
    for (const auto* d : fourDiscs) EXPECT_DOUBLE_EQ(d->frame.width, 28);
}

TEST(CalendarMonthGridView, RowsLinksAndSpokenSummary) {
    auto s = sample();
    auto result = layOut(CalendarMonthGrid(s, true, 28), {336, 140});
    // Two blanks and 30 days make five rows, so this is the 19.8 case from the table above.
    const double side = calendarGridCellSize(140, 5, true, 28);
    // Blank cells have no height: every row is as tall as its discs and dots.
    auto stacks = result.root.find_all("HStack");
    std::vector<const LayoutNode*> rows;
    // The y bound passes over the 11 points of the weekday titles, and the width test drops stacks
    // that do not span the grid. What remains is one stack per week.
    for (const auto* stack : stacks)
        if (stack->attribute("spacing") == "0" && stack->frame.width == 336 && stack->frame.y >= 11)
            rows.push_back(stack);
    ASSERT_EQ(rows.size(), 5u) << ui::dump(result.root);
    // 19.8 + 1 + 2.376 = 23.176. Plain 0.12 of the side will do here because 2.376 lies inside the
    // dot's range of 2 to 3.5.
    for (const auto* row : rows) EXPECT_NEAR(row->frame.height, side + 1 + side * 0.12, 1e-9);
    for (const auto* blank : result.root.find_all("Color")) EXPECT_DOUBLE_EQ(blank->frame.height, 0);

    auto links = result.root.find_all("Link");
    // One link for each day and none for the blanks, in day order, so index 29 is the 30th.
    ASSERT_EQ(links.size(), 30u);
    EXPECT_EQ(links[0]->attribute("url"), "plumeboard://calendar?view=calendar&day=2026-09-01");
    EXPECT_EQ(links[29]->attribute("url"), "plumeboard://calendar?view=calendar&day=2026-09-30");
    EXPECT_TRUE(result.root.find("accessibility", "label", "22, 3 due"));
    // contain groups the month under one spoken summary while the day cells stay elements of their
    // own. The 6 due leave out the overdue item: 3 + 2 + 1 from the 22nd on.
    EXPECT_EQ(elementOf(result.root, "September deadlines, 6 due, 1 overdue"), "contain");

    // The 10th: the overdue disc, a white number, one dot; the 22nd: the
    // ring and three today dots; the 4th and 16th: check marks.
    EXPECT_EQ(filled(result.root, DashboardPalette::overdue).size(), 2u);
    EXPECT_EQ(filled(result.root, DashboardPalette::today).size(), 3u);
    EXPECT_EQ(result.root.find_all("Image").size(), 2u);
    EXPECT_EQ(result.root.find("Text", "text", "10")->attribute("color"), "#ffffffff");

    // Without cells: the titles alone, sized for one row.
    CalendarWidgetSummary none = s;
    none.cells.clear();
    auto bare = layOut(CalendarMonthGrid(none, true, 28), {336, 140});
    EXPECT_EQ(texts(bare.root).size(), 7u);
    EXPECT_TRUE(bare.root.find_all("Link").empty());
}

// firstWeekday alone puts the 1st in column 3. The slots before it stay empty instead of showing
// the last days of August.
TEST(CalendarWeekStripView, Slots) {
    // Today on the 1st in column 3: three empty 26-point slots, then 1 to 4.
    auto s = summaryOf(month(3, 30, {{"2026-09-02", 2, 0}}), "2026-09-01");
    auto result = layOut(CalendarWeekStrip(s), {182, 60});
    auto empties = result.root.find_all("Color");
    // 182 / 7 = 26 points a slot. Unlike the grid's blanks, which have no height, an empty slot
    // here keeps its full square.
    ASSERT_EQ(empties.size(), 3u);
    for (const auto* slot : empties) {
        EXPECT_DOUBLE_EQ(slot->frame.height, 26);
        EXPECT_DOUBLE_EQ(slot->frame.width, 26);
    }
    auto squares = discs(result.root);
    ASSERT_EQ(squares.size(), 4u);
    for (std::size_t i = 0; i < squares.size(); ++i) {
        // 22 is narrower than the 26-point slot, so a centred disc starts 2 points in: the 1st at
        // 26 * 3 + 2 = 80, with its centre at 91.
        EXPECT_DOUBLE_EQ(squares[i]->frame.width, 22);
        // Each day stays under its weekday title.
        EXPECT_DOUBLE_EQ(squares[i]->frame.x + 11, 26.0 * static_cast<double>(i + 3) + 13);
    }
    // Days in the strip carry no links, in contrast to the grid's cells, but they keep their
    // spoken labels.
    EXPECT_TRUE(result.root.find_all("Link").empty());
    EXPECT_TRUE(result.root.find("accessibility", "label", "2, 2 due"));
}

// A stale summary shows the badge and drops both counts, even with showCounts on. Otherwise an
// overdue count of zero is left out, while a due count of zero is still drawn as "0 due".
TEST(CalendarHeaderView, RightSide) {
    struct Case {
        const char* name;
        bool stale;
        bool showCounts;
        std::int64_t overdue;
        std::int64_t open;
        std::vector<std::string> texts;
        bool badge;
    } cases[] = {
        {"stale", true, true, 4, 6, {"September 2026"}, true},
        {"with counts", false, true, 1, 6, {"September 2026", "1 overdue", "6 due"}, false},
        {"nothing overdue or due", false, true, 0, 0, {"September 2026", "0 due"}, false},
        {"without counts", false, false, 1, 6, {"September 2026"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sample();
        // Set on the summary without touching its cells, so the header has to take these fields as
        // they are and not count again.
        s.stale = c.stale;
        s.overdue = c.overdue;
        s.openThisMonth = c.open;
        auto result = layOut(CalendarHeader(s, c.showCounts), {336, 30});
        // The badge brings a text of its own, which the expected lists leave out. Taking one off
        // makes the sizes comparable, so an unexpected extra text is caught.
        EXPECT_EQ(texts(result.root).size() - (c.badge ? 1 : 0), c.texts.size());
        for (const auto& text : c.texts) EXPECT_TRUE(hasText(result.root, text)) << text;
        EXPECT_EQ(result.root.find("Image", "name", "exclamationmark.arrow.circlepath") != nullptr, c.badge);
        EXPECT_EQ(hasText(result.root, "as of 9/22"), c.badge);
        // Picks the header's outer stack by position; a new HStack wrapped around it would be
        // checked in its place.
        const auto* stack = result.root.find_all("HStack").at(0);
        EXPECT_EQ(stack->attribute("alignment"), "firstTextBaseline");
        EXPECT_EQ(stack->attribute("spacing"), "6");
    }
    auto s = sample();
    // Uses the sample's untouched totals, 1 overdue and 6 due, so that both counts are drawn and
    // their colours can be told apart.
    auto counts = layOut(CalendarHeader(s, true), {336, 30});
    EXPECT_EQ(counts.root.find("Text", "text", "1 overdue")->attribute("color"),
              hex(DashboardPalette::overdue));
    EXPECT_EQ(counts.root.find("Text", "text", "6 due")->attribute("color"),
              hex(DashboardPalette::sectionLabel));
}

// A non-zero overdueCount turns the row into the overdue row and replaces the label, the colours
// and the number of dots, even for today. The third case shows it: 4 dots from the count, although
// the day has 1 open. Dots stop at five, so nine open items draw 5 while the label still says "9
// due".
TEST(CalendarUpcomingRowView, Cases) {
    struct Case {
        const char* name;
        CalendarWidgetDay day;
        std::int64_t overdueCount;
        TimetableLocale locale;
        const char* number;
        const char* label;
        ui::Color numberColor;
        ui::Color labelColor;
        std::size_t dots;
        ui::Color dotColor;
    } cases[] = {
        {"today with three open", dayRecord(22, 3, 1, true), 0, TimetableLocale::en, "22", "Today",
         DashboardPalette::today, DashboardPalette::sectionLabel, 3, DashboardPalette::today},
        {"today in Korean", dayRecord(22, 3, 1, true), 0, TimetableLocale::ko, "22일", "오늘",
         DashboardPalette::today, DashboardPalette::sectionLabel, 3, DashboardPalette::today},
        {"the overdue row on today", dayRecord(22, 1, 0, true), 4, TimetableLocale::en, "22", "4 overdue",
         DashboardPalette::overdue, DashboardPalette::overdue, 4, DashboardPalette::overdue},
        {"nine open", dayRecord(25, 9, 0), 0, TimetableLocale::en, "25", "9 due", ui::Color::primary(),
         DashboardPalette::sectionLabel, 5, DashboardPalette::soon},
        {"nothing open", dayRecord(25, 0, 0), 0, TimetableLocale::ko, "25일", "마감 0", ui::Color::primary(),
         DashboardPalette::sectionLabel, 0, DashboardPalette::soon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = layOut(CalendarUpcomingRow(c.day, c.locale, c.overdueCount), {300, 20});
        // Comparing the whole list also checks the order, number before label, and rules out
        // further texts.
        EXPECT_EQ(texts(result.root), (std::vector<std::string>{c.number, c.label}));
        EXPECT_EQ(result.root.find("Text", "text", c.number)->attribute("color"), hex(c.numberColor));
        EXPECT_EQ(result.root.find("Text", "text", c.label)->attribute("color"), hex(c.labelColor));
        auto dots = result.root.find_all("Circle");
        EXPECT_EQ(dots.size(), c.dots);
        for (const auto* dot : dots) {
            EXPECT_EQ(dot->attribute("fill"), hex(c.dotColor));
            EXPECT_DOUBLE_EQ(dot->frame.width, 5);
        }
        const auto* number = result.root.find("Text", "text", c.number);
        EXPECT_DOUBLE_EQ(number->frame.x, 0);
        // Compared by address: the combining node has to be the root's own first child, so that it
        // wraps the whole row and the number and label are read as one.
        EXPECT_EQ(result.root.find("accessibility", "element", "combine"), &result.root.children.at(0));
    }
}

// A stale summary swaps the overdue text for the badge but keeps the due count. With nothing due,
// one sentence replaces both the number and its caption, so no bare 0 is drawn.
TEST(CalendarSmallLayout, HeaderAndFooter) {
    struct Case {
        const char* name;
        bool stale;
        std::int64_t overdue;
        std::int64_t open;
        TimetableLocale locale;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        bool badge;
    } cases[] = {
        {"stale with overdue 4",
         true,
         4,
         6,
         TimetableLocale::en,
         {"September", "6", "Due this month"},
         {"4 overdue"},
         true},
        {"overdue 1",
         false,
         1,
         6,
         TimetableLocale::en,
         {"September", "1 overdue", "6", "Due this month"},
         {},
         false},
        {"nothing due",
         false,
         0,
         0,
         TimetableLocale::en,
         {"Nothing due this month"},
         {"0", "Due this month"},
         false},
        {"twelve due in Korean",
         false,
         0,
         12,
         TimetableLocale::ko,
         {"9월", "12", "이번 달 마감"},
         {"지남 0"},
         false},
        {"nothing due in Korean", false, 0, 0, TimetableLocale::ko, {"이번 달 마감이 없어요"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The locale enters through the sample, so the month name, the counts and the badge change
        // language together.
        auto s = sample(c.locale, c.stale);
        s.overdue = c.overdue;
        s.openThisMonth = c.open;
        auto result = layOut(CalendarSmallView(s), {142, 142}, ui::WidgetFamily::system_small);
        for (const auto& text : c.present) EXPECT_TRUE(hasText(result.root, text)) << text;
        for (const auto& text : c.absent) EXPECT_FALSE(hasText(result.root, text)) << text;
        EXPECT_EQ(result.root.find("Image", "name", "exclamationmark.arrow.circlepath") != nullptr, c.badge);
        EXPECT_EQ(hasText(result.root, c.locale == TimetableLocale::ko ? "9/22 기준" : "as of 9/22"),
                  c.badge);
        // The week, the 20th to the 26th: discs of 22 at most, and no wider
        // than a seventh of the 142-point row.
        auto squares = discs(result.root);
        ASSERT_EQ(squares.size(), 7u);
        // 142 / 7 is about 20.29, below 22, so in this size the width sets the disc.
        for (const auto* d : squares) EXPECT_DOUBLE_EQ(d->frame.width, 142.0 / 7);
    }
    auto s = sample();
    s.openThisMonth = 12;
    auto result = layOut(CalendarSmallView(s), {142, 142}, ui::WidgetFamily::system_small);
    const auto* count = result.root.find("Text", "text", "12");
    EXPECT_NE(count->attribute("font").find("system 22 semibold rounded tnum"), std::string::npos)
        << count->attribute("font");
    // The footer sits at the bottom.
    EXPECT_NEAR(count->frame.y + count->frame.height, 142, 1e-9);
    // The family stays at medium here. The view is built directly, so it still draws its own short
    // title, without the year.
    auto plain = layOut(CalendarSmallView(sample()), {142, 142});
    EXPECT_NE(plain.root.find("Text", "text", "September")->attribute("font").find("semibold"),
              std::string::npos);
}

// Tells the list's rows from the grid's days, which are links too: a day cell holds the ZStack of
// its disc, a row an HStack and no ZStack.
std::vector<const LayoutNode*> rowLinks(const LayoutNode& root) {
    std::vector<const LayoutNode*> out;
    for (const auto* link : root.find_all("Link"))
        if (!link->find_all("HStack").empty() && link->find_all("ZStack").empty()) out.push_back(link);
    return out;
}

// The list is an optional overdue row followed by the coming days, each row linking to a day. The
// overdue row depends on there being coming days: with none, the empty text stands alone however
// many items are overdue.
TEST(CalendarLargeLayout, ComingUpList) {
    // No coming days but three overdue: only the empty text, no overdue row.
    auto quiet = sample();
    quiet.upcoming.clear();
    quiet.overdue = 3;
    auto q = layOut(CalendarLargeView(quiet, false), {336, 354}, ui::WidgetFamily::system_large);
    EXPECT_TRUE(hasText(q.root, "Coming up"));
    EXPECT_TRUE(hasText(q.root, "Nothing due this month"));
    // The header's count is the only overdue text.
    auto quietTexts = texts(q.root);
    // Counted and not just looked for, since an overdue row in the list would bear the same text
    // as the header.
    EXPECT_EQ(std::count(quietTexts.begin(), quietTexts.end(), "3 overdue"), 1);
    EXPECT_TRUE(rowLinks(q.root).empty());

    // Two overdue with five coming days: six rows, the overdue row first.
    auto busy = summaryOf(month(2, 30,
                                {{"2026-09-10", 2, 0},
                                 {"2026-09-22", 1, 0},
                                 {"2026-09-23", 1, 0},
                                 {"2026-09-24", 2, 0},
                                 {"2026-09-25", 1, 0},
                                 {"2026-09-26", 4, 0}}));
    // Counts items, not days: the 10th alone, before today, has 2 open.
    ASSERT_EQ(busy.overdue, 2);
    auto b = layOut(CalendarLargeView(busy, false), {336, 354}, ui::WidgetFamily::system_large);
    auto rows = rowLinks(b.root);
    ASSERT_EQ(rows.size(), 6u) << ui::dump(b.root);
    const char* urls[] = {"10", "22", "23", "24", "25", "26"};
    // The overdue row links to the 10th, the day its items were due, and the others follow in date
    // order from today.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->attribute("url"),
                  std::string("plumeboard://calendar?view=calendar&day=2026-09-") + urls[i]);
    EXPECT_TRUE(rows[0]->find("Text", "text", "2 overdue"));
    EXPECT_TRUE(rows[1]->find("Text", "text", "Today"));
    EXPECT_TRUE(rows[2]->find("Text", "text", "1 due"));
    // The dots follow the overdue count, one for each of the two items.
    EXPECT_EQ(rows[0]->find_all("Circle").size(), 2u);

    // The sample's rows in Korean.
    auto ko = layOut(CalendarLargeView(sample(TimetableLocale::ko), false), {336, 354},
                     ui::WidgetFamily::system_large);
    std::vector<std::string> rowTexts;
    // Each row adds its number and then its label, so four rows make eight texts. The 10th is
    // there as the overdue row; the coming days begin with the 22nd.
    for (const auto* row : rowLinks(ko.root))
        for (const auto& text : texts(*row)) rowTexts.push_back(text);
    EXPECT_EQ(rowTexts, (std::vector<std::string>{"10일", "지남 1", "22일", "오늘", "25일", "마감 2", "29일",
                                                  "마감 1"}));
    EXPECT_TRUE(hasText(ko.root, "다가오는 마감"));
}

// The entry view through the host, as the widget draws it.
ui::LayoutResult hostLayout(const CalendarWidgetEntry& entry, ui::WidgetFamily family,
                            ui::ColorScheme scheme = ui::ColorScheme::light) {
    // Unlike layOut, this goes through the widget's own configuration. The size follows from the
    // family, and the content sits inside the margins.
    return testing::hostLayout<PlumeboardCalendarWidget>(entry, family, scheme);
}

// The month grid's frame is the one with a finite maxHeight around a GeometryReader; an unset
// height and "inf" are passed over. The result is null when there is none, so check it before use.
const LayoutNode* gridFrame(const LayoutNode& root) {
    for (const auto* frame : root.find_all("frame"))
        if (!frame->attribute("maxHeight").empty() && frame->attribute("maxHeight") != "inf" &&
            !frame->find_all("GeometryReader").empty())
            return frame;
    return nullptr;
}

// Large and extra large both draw the month with the coming-up list and differ in two bounds:
// discs of 28 or 40 points, and a grid of at most 200 or 300.
TEST(CalendarEntryView, FamiliesAndLimits) {
    CalendarWidgetEntry entry{kTen, CalendarWidgetContent::summaryOf(sample()), false};
    struct Case {
        ui::WidgetFamily family;
        double maxSide;
        double maxGrid;
    } cases[] = {
        {ui::WidgetFamily::system_large, 28, 200},
        {ui::WidgetFamily::system_extra_large, 40, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ui::to_string(c.family));
        auto result = hostLayout(entry, c.family);
        const auto* grid = gridFrame(result.root);
        ASSERT_TRUE(grid) << ui::dump(result.root);
        EXPECT_EQ(grid->attribute("maxHeight"), std::to_string(static_cast<int>(c.maxGrid)));
        EXPECT_LE(grid->frame.height, c.maxGrid);
        auto squares = discs(result.root);
        ASSERT_EQ(squares.size(), 30u);
        // Worked out from the height the grid was really given, so the check does not depend on
        // the host's sizes. 5 is the sample's row count.
        const double side = calendarGridCellSize(grid->frame.height, 5, false, c.maxSide);
        for (const auto* d : squares) EXPECT_DOUBLE_EQ(d->frame.width, side);
        EXPECT_LE(side, c.maxSide);
        EXPECT_TRUE(hasText(result.root, "Coming up"));
    }
    // Extra large grows the discs past the large family's bound.
    EXPECT_GT(discs(hostLayout(entry, ui::WidgetFamily::system_extra_large).root).at(0)->frame.width, 28);

    // Medium and a family outside the table draw the same layout.
    auto other = hostLayout(entry, ui::WidgetFamily::accessory_rectangular);
    EXPECT_TRUE(hasText(other.root, "September 2026"));
    EXPECT_FALSE(hasText(other.root, "Coming up"));
    auto mediumLaidOut = hostLayout(entry, ui::WidgetFamily::system_medium);
    // 30 discs: medium shows the whole month, where the small layout shows one week.
    EXPECT_EQ(discs(mediumLaidOut.root).size(), 30u);
    EXPECT_FALSE(hasText(mediumLaidOut.root, "Coming up"));
}

TEST(CalendarEntryView, OtherFamiliesAndTextSizes) {
    CalendarWidgetEntry entry{kTen, CalendarWidgetContent::summaryOf(sample()), false};
    // Leaves out the host so that the text size can be set. Two dumps are equal when the whole
    // trees agree, and the fixed 364 by 170 leaves the family and the text size as the only
    // differences.
    auto laidOut = [&](ui::WidgetFamily family, ui::DynamicTypeSize size) {
        ui::Environment environment;
        environment.widget_family = family;
        environment.dynamic_type_size = size;
        ui::FixedAdvanceMeasurer measurer;
        return ui::dump(ui::layout(CalendarWidgetEntryView(entry), {364, 170}, environment, measurer).root);
    };
    // A family outside the table draws the medium layout.
    EXPECT_EQ(laidOut(ui::WidgetFamily::accessory_circular, ui::DynamicTypeSize::large),
              laidOut(ui::WidgetFamily::system_medium, ui::DynamicTypeSize::large));
    // Text sizes above xxLarge draw as xxLarge, and xxLarge itself is larger
    // than the default.
    EXPECT_EQ(laidOut(ui::WidgetFamily::system_medium, ui::DynamicTypeSize::xxx_large),
              laidOut(ui::WidgetFamily::system_medium, ui::DynamicTypeSize::xx_large));
    // Without this check, the one above would also pass if the text size had no effect at all.
    EXPECT_NE(laidOut(ui::WidgetFamily::system_medium, ui::DynamicTypeSize::xx_large),
              laidOut(ui::WidgetFamily::system_medium, ui::DynamicTypeSize::large));
}

TEST(CalendarEntryView, LinksBackgroundAndRedaction) {
    CalendarWidgetEntry summary{kTen, CalendarWidgetContent::summaryOf(sample()), false};
    auto light = hostLayout(summary, ui::WidgetFamily::system_medium);
    // The tap target of the widget as a whole is the summary's deepLink, apart from the links on
    // single days.
    EXPECT_EQ(light.root.find_all("widgetURL").at(0)->attribute("url"),
              "plumeboard://calendar?view=calendar&day=2026-09-22");
    // The backdrop fills the whole widget, behind the content margins.
    const auto* backdrop = light.root.find("Color", "color", "#f6f5f3ff");
    ASSERT_TRUE(backdrop);
    // Starts at 0, 0 and covers the full medium size, while content inside the margins starts 14
    // points in.
    EXPECT_EQ(backdrop->frame, (ui::Rect{0, 0, 364, 170}));
    auto dark = hostLayout(summary, ui::WidgetFamily::system_medium, ui::ColorScheme::dark);
    EXPECT_TRUE(dark.root.find("Color", "color", "#18181bff"));

    auto unlinked = sample();
    // With no deep link, the URL falls back to the calendar without a day, so a tap still has
    // somewhere to go.
    unlinked.deepLink.reset();
    CalendarWidgetEntry noLink{kTen, CalendarWidgetContent::sample(unlinked), false};
    EXPECT_EQ(
        hostLayout(noLink, ui::WidgetFamily::system_small).root.find_all("widgetURL").at(0)->attribute("url"),
        "plumeboard://calendar?view=calendar");

    // The placeholder: the sample's layout, every text redacted.
    CalendarWidgetEntry placeholder{kTen, CalendarWidgetContent::sample(sample()), true};
    auto redacted = hostLayout(placeholder, ui::WidgetFamily::system_medium);
    auto all = redacted.root.find_all("Text");
    // The loop below would pass on an empty list, so this makes sure there is something to check.
    ASSERT_FALSE(all.empty());
    for (const auto* text : all) EXPECT_EQ(text->attribute("redacted"), "true") << text->attribute("text");
    // Redaction marks the texts and leaves the shapes: the sample's 30 discs are still laid out.
    EXPECT_EQ(discs(redacted.root).size(), 30u);
}

// This state has no summary to take a language from, so the locale travels in the content itself.
// Small and large draw the same symbol and single message.
TEST(CalendarEntryView, NeedsApp) {
    struct Case {
        TimetableLocale locale;
        const char* text;
    } cases[] = {
        {TimetableLocale::ko, "앱을 열어 달력을 갱신하세요"},
        {TimetableLocale::en, "Open the app to refresh the calendar"},
    };
    for (const auto& c : cases) {
        CalendarWidgetEntry entry{kTen, CalendarWidgetContent::needsApp(c.locale), false};
        for (auto family : {ui::WidgetFamily::system_small, ui::WidgetFamily::system_large}) {
            auto result = hostLayout(entry, family);
            EXPECT_EQ(texts(result.root), (std::vector<std::string>{c.text}));
            const auto* text = result.root.find("Text", "text", c.text);
            EXPECT_EQ(text->attribute("color"), hex(DashboardPalette::sectionLabel));
            const auto* symbol = result.root.find("Image", "name", "calendar");
            ASSERT_TRUE(symbol);
            EXPECT_EQ(symbol->attribute("color"), hex(DashboardPalette::today));
            // Top-left inside the content margins.
            EXPECT_DOUBLE_EQ(symbol->frame.x, 14);
            EXPECT_DOUBLE_EQ(symbol->frame.y, 14);
            // There is no deep link in this state either, so the URL is the one without a day.
            EXPECT_EQ(result.root.find_all("widgetURL").at(0)->attribute("url"),
                      "plumeboard://calendar?view=calendar");
        }
    }
}

}  // namespace
}  // namespace pb::liveactivity
