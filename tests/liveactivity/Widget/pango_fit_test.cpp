// The widgets laid out with the Pango measurer on the installed faces, as the
// widget host draws them: rows as tall as their texts, labels and dates
// shown whole, counts on one line, headers inside their columns, the week
// strip inside the margins, and emoji drawn in colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "liveactivity/Widget/PlumeboardAgendaModel.hpp"
#include "liveactivity/Widget/PlumeboardAgendaViews.hpp"
#include "liveactivity/Widget/PlumeboardCalendarModel.hpp"
#include "liveactivity/Widget/PlumeboardCalendarViews.hpp"
#include "liveactivity/Widget/PlumeboardDashboardViews.hpp"
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteViews.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "liveactivity/Widget/TimetableViews.hpp"
#include "liveactivity/Widget/TimetableWidget.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/layout_text.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/ui/widget_container.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace pb::liveactivity {
namespace {

using ui::LayoutNode;
using ui::LayoutResult;
using ui::WidgetFamily;

// Measures the widgets with real glyph widths, where the golden dumps use a fixed advance, so the
// results depend on the fonts installed. Each test builds an entry from sample or hand-made data,
// lays its view out through hosted() and reads the resulting tree: nodes are looked up by kind or
// by text, and their frames, line counts, truncation or scale are checked. Only the emoji test
// goes on to paint a bitmap. The node pointers lead into the LayoutResult they came from, so each
// result is kept in a local for as long as its nodes are read.
constexpr auto en = TimetableLocale::en;
constexpr auto ko = TimetableLocale::ko;
constexpr double kTenTwenty = 1789003200.0;  // 10:20 in Seoul
constexpr double kMargin = ui::widget_content_margin;

const char* name(WidgetFamily family) {
    return ui::to_string(family);
}

// The container is what adds the margin, so a view laid out without it would not match
// contentArea. Scheme and family reach the view through the environment rather than through its
// constructor. The measurer is static, so one instance serves all the calls.
LayoutResult hosted(const ui::View& entryView, WidgetFamily family,
                    ui::ColorScheme scheme = ui::ColorScheme::light) {
    static ui::PangoMeasurer measurer;
    ui::Environment environment;
    environment.color_scheme = scheme;
    environment.widget_family = family;
    return ui::layout(ui::widget_container(entryView), widgetkit::family_size(family), environment, measurer);
}

// The family's size less the margin on each side. It describes only layouts made by hosted(),
// which puts the same margin around the view.
ui::Rect contentArea(WidgetFamily family) {
    const ui::Size size = widgetkit::family_size(family);
    return {kMargin, kMargin, size.width - 2 * kMargin, size.height - 2 * kMargin};
}

double maxX(const ui::Rect& r) {
    return r.x + r.width;
}
double maxY(const ui::Rect& r) {
    return r.y + r.height;
}

// Gives null when no text matches, so a caller has to assert before it reads the node. The pointer
// is valid only as long as the tree under root.
const LayoutNode* textNode(const LayoutNode& root, std::string_view text) {
    return root.find("Text", "text", text);
}

// Every text of the subtree, with how it was fitted.
std::vector<const LayoutNode*> texts(const LayoutNode& root) {
    return root.find_all("Text");
}

// A text shown whole: on one line, nothing cut.
void expectWhole(const LayoutNode& root, std::string_view text, const std::string& where) {
    const LayoutNode* node = textNode(root, text);
    // ASSERT leaves only this helper, not the test that called it. A missing text is reported and
    // the caller goes on to its next one, so a caller that reads a node itself needs a check of
    // its own.
    ASSERT_TRUE(node) << where << ": no text " << text;
    EXPECT_FALSE(node->text->metrics.truncated) << where << ": " << text << " is cut";
    EXPECT_EQ(node->text->metrics.line_count, 1) << where << ": " << text << " wraps";
}

// ---- timetable rows ------------------------------------------------------------

class PangoTimetable : public ::testing::Test {
protected:
    // Blocks are given in minutes of the local day, so the zone has to be Seoul for kTenTwenty to
    // mean 10:20. The setting outlives a test, which is why TearDown clears it again.
    void SetUp() override { foundation::install_device_time_zone("Asia/Seoul"); }
    void TearDown() override { foundation::install_device_time_zone(std::nullopt); }
};

TimetableWidgetDay dayOf(int blocks, TimetableLocale locale) {
    TimetableWidgetDay day;
    day.locale = locale;
    day.dateLabel = locale == en ? "Wed, Sep 10" : "9월 10일 (수)";
    for (int i = 0; i < blocks; ++i) {
        TimetableWidgetBlock b;
        b.id = "b" + std::to_string(i);
        b.noteId = "n";
        b.taskId = b.id;
        b.title = (locale == en ? "Review notes " : "노트 검토 ") + std::to_string(i + 1);
        // Blocks last 40 minutes with 5 between them: 9:00 to 9:40, 9:45 to 10:25, 10:30 to 11:10
        // and so on. 10:20 is minute 620, which lies in the second block, 585 to 625.
        b.startMinute = 540 + 45 * i;  // 10:20 falls in the third block
        b.endMinute = b.startMinute + 40;
        b.done = i == 0;
        day.blocks.push_back(b);
    }
    // The counts have to agree with the blocks above: one is done, the first, and the scheduled
    // time is 40 minutes for each, so 240 for six. The callers pass 2, 3 or 6; with 0 the single
    // completed block would not exist.
    day.counts = {blocks, 1, 0, 40 * blocks};
    return day;
}

TEST_F(PangoTimetable, RowsAreAsTallAsTheirTextsAndTheSpacerTakesTheRest) {
    // Two blocks leave the most spare height, which is where a row that could stretch would grow
    // furthest. Six blocks press on the spacer instead.
    for (int blocks : {2, 6}) {
        for (WidgetFamily family : {WidgetFamily::system_medium, WidgetFamily::system_large}) {
            for (TimetableLocale locale : {en, ko}) {
                const std::string where =
                    std::to_string(blocks) + " blocks, " + name(family) + (locale == en ? ", en" : ", ko");
                const TimetableWidgetEntry entry{kTenTwenty,
                                                 TimetableWidgetContent::ofDay(dayOf(blocks, locale)), false};
                const LayoutResult result = hosted(TimetableWidgetEntryView(entry), family);
                // A row is the fixed-height stack around the colour bar.
                std::vector<const LayoutNode*> rows;
                for (const LayoutNode* fixed : result.root.find_all("fixedSize"))
                    if (!fixed->children.empty() && fixed->children[0].kind == "HStack")
                        rows.push_back(&fixed->children[0]);
                // The rows must not be empty, or the loop below would check nothing and
                // rows.back() further down would have no element. How many rows a family shows is
                // not checked.
                ASSERT_FALSE(rows.empty()) << where;
                for (const LayoutNode* row : rows) {
                    double tallest = 0;
                    for (const LayoutNode* text : texts(*row))
                        tallest = std::max(tallest, text->frame.height);
                    EXPECT_GT(tallest, 0) << where;
                    // Keeps the colour bar from stretching its row: the row may be at most one
                    // point taller than its tallest text, and the bar must then be as tall as the
                    // row. Checking the bar alone would let both grow together.
                    EXPECT_LE(row->frame.height, tallest + 1) << where;
                    const auto bars = row->find_all("RoundedRectangle");
                    ASSERT_FALSE(bars.empty()) << where;
                    EXPECT_EQ(bars[0]->frame.width, 3) << where;
                    EXPECT_NEAR(bars[0]->frame.height, row->frame.height, 0.01) << where;
                }
                // The spacer after the rows holds what the rows leave: the
                // layout still reaches the bottom of the content area.
                const ui::Rect area = contentArea(family);
                // The outer stack is recognised by its spacing of 6 together with a height equal
                // to the content area's. Spacing alone could also pick out a stack inside it.
                const LayoutNode* root = nullptr;
                for (const LayoutNode* stack : result.root.find_all("VStack"))
                    if (stack->attribute("spacing") == "6" &&
                        std::abs(stack->frame.height - area.height) < 0.01) {
                        root = stack;
                        break;
                    }
                ASSERT_TRUE(root) << where;
                // Only direct children are looked at, and the loop does not stop at the first
                // match, so the last Spacer of the stack is the one that is kept.
                const LayoutNode* spacer = nullptr;
                for (const auto& child : root->children)
                    if (child.kind == "Spacer") spacer = &child;
                ASSERT_TRUE(spacer) << where;
                // More than 10 points have to be left over in every combination, six blocks in the
                // medium family included. Rows that grew beyond their texts would use this space
                // up first.
                EXPECT_GT(spacer->frame.height, 10) << where;
                EXPECT_GE(spacer->frame.y, maxY(rows.back()->frame) - 0.01) << where;
            }
        }
    }
}

// ---- English samples show their labels whole ----------------------------------

TEST(PangoSamples, DashboardLabelsAndTheStaleDateShowWhole) {
    // The texts that have room in each family, fresh and stale. The medium
    // chips do not: the two need about 160 points in the 118-point column.
    struct Case {
        WidgetFamily family;
        bool stale;
        // A text that is not in its list is not checked, so a new label needs an entry here to be
        // covered.
        std::vector<std::string> whole;
    } cases[] = {
        {WidgetFamily::system_small, false, {"Remaining", "Overdue", "Today", "+3 vs last week", "2", "3"}},
        {WidgetFamily::system_small, true, {"Remaining", "Overdue", "Today", "as of 9/22"}},
        {WidgetFamily::system_medium, false, {"Remaining", "Completion", "50%", "/ 26", "+3 vs last week"}},
        {WidgetFamily::system_medium,
         true,
         {"Remaining", "Completion", "Completed, last 14 days", "as of 9/22"}},
        {WidgetFamily::system_large,
         false,
         {"Work dashboard", "Remaining", "Completion", "Overdue", "In progress", "Completed, last 14 days",
          "Due, next 7 days", "+3 vs last week", "7 · Next 7 days", "Up next", "Assignees", "9/14", "3/8"}},
        {WidgetFamily::system_large,
         true,
         {"Work dashboard", "as of 9/22", "In progress", "Due, next 7 days"}},
    };
    for (const auto& c : cases) {
        // The sample figures are wrapped as a stored summary rather than as a sample, so what gets
        // measured is the view that a real snapshot produces.
        const DashboardWidgetEntry entry{
            kTenTwenty, DashboardWidgetContent::summaryOf(DashboardSampleData::summary(en, c.stale)), false};
        const std::string where = std::string(name(c.family)) + (c.stale ? ", stale" : "");
        const LayoutResult result = hosted(DashboardWidgetEntryView(entry), c.family);
        for (const auto& text : c.whole) expectWhole(result.root, text, where);
    }
}

TEST(PangoSamples, TodayNoteStaleBadgeKeepsItsDate) {
    // The small layout's counts line (a 34-point count, its label and the
    // badge) needs about ten points more than the widget's 142.
    for (WidgetFamily family : {WidgetFamily::system_medium, WidgetFamily::system_large}) {
        const TodayNoteWidgetEntry entry{
            kTenTwenty, TodayNoteWidgetContent::summary(TodayNoteSampleData::summary(en, true)), false};
        const LayoutResult result = hosted(TodayNoteWidgetEntryView(entry), family);
        expectWhole(result.root, "as of 9/22", name(family));
        expectWhole(result.root, "Today's note", name(family));
    }
}

// ---- counts on one line -------------------------------------------------------

TEST(PangoCounts, LargeCountsStayOnOneLine) {
    auto summary = DashboardSampleData::summary(en, false);
    summary.overdue = 1234;
    summary.dueToday = 5678;
    summary.inProgress = 0;
    // The widget shows what remains, 123456 - 1 = 123455. It differs from the total by one digit,
    // so the two can be looked up separately.
    summary.total = 123456;
    summary.completed = 1;
    const DashboardWidgetEntry entry{kTenTwenty, DashboardWidgetContent::summaryOf(summary), false};
    for (WidgetFamily family :
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}) {
        const LayoutResult result = hosted(DashboardWidgetEntryView(entry), family);
        // 1234 is the overdue count and 123455 the remaining one; both must be found in each of
        // the three families. Only wrapping is checked here, and the shrinking is left to the
        // medium headline below.
        for (const char* count : {"1234", "123455"}) {
            const LayoutNode* node = textNode(result.root, count);
            ASSERT_TRUE(node) << name(family) << ": " << count;
            EXPECT_EQ(node->text->metrics.line_count, 1) << name(family) << ": " << count;
        }
        // The count due today, 5678, is looked up only in the small and the medium family.
        if (family != WidgetFamily::system_large) {
            const LayoutNode* chip = textNode(result.root, "5678");
            ASSERT_TRUE(chip) << name(family);
            EXPECT_EQ(chip->text->metrics.line_count, 1) << name(family);
        }
    }
    // The medium headline: count and total shrink together and stay whole.
    const LayoutResult medium = hosted(DashboardWidgetEntryView(entry), WidgetFamily::system_medium);
    const LayoutNode* count = textNode(medium.root, "123455");
    const LayoutNode* total = textNode(medium.root, "/ 123456");
    ASSERT_TRUE(count && total);
    // A scale below 1 shows that the headline really had to shrink, so the test covers the tight
    // case. 0.7 is the smallest scale accepted, with 1e-9 for rounding. Equal scales show that
    // count and total were fitted together and not each on its own.
    EXPECT_LT(count->text->scale, 1);
    EXPECT_GE(count->text->scale, 0.7 - 1e-9);
    EXPECT_DOUBLE_EQ(count->text->scale, total->text->scale);
    EXPECT_EQ(total->text->metrics.line_count, 1);

    // The small calendar's overdue count beside its month.
    auto calendar = CalendarSampleData::summary(en, false);
    calendar.overdue = 1164;
    const CalendarWidgetEntry calendarEntry{kTenTwenty, CalendarWidgetContent::summaryOf(calendar), false};
    for (WidgetFamily family :
         {WidgetFamily::system_small, WidgetFamily::system_medium, WidgetFamily::system_large}) {
        const LayoutResult result = hosted(CalendarWidgetEntryView(calendarEntry), family);
        const LayoutNode* overdue = textNode(result.root, "1164 overdue");
        ASSERT_TRUE(overdue) << name(family);
        EXPECT_EQ(overdue->text->metrics.line_count, 1) << name(family);
    }
}

// ---- the small calendar's header -----------------------------------------------

TEST(PangoSamples, StaleBadgeBesideTheMonthKeepsItsDate) {
    for (TimetableLocale locale : {en, ko}) {
        const CalendarWidgetEntry entry{
            kTenTwenty, CalendarWidgetContent::summaryOf(CalendarSampleData::summary(locale, true)), false};
        const LayoutResult result = hosted(CalendarWidgetEntryView(entry), WidgetFamily::system_small);
        // Badge and month share the header. The badge has to stay on one uncut line, so the month
        // is the one that may take a second.
        expectWhole(result.root, locale == en ? "as of 9/22" : "9/22 기준", "small");
        // The month has no line limit: it wraps rather than being cut, and
        // never with an inserted hyphen (the view layer's text tests).
        const LayoutNode* month = textNode(result.root, locale == en ? "September" : "9월");
        ASSERT_TRUE(month);
        EXPECT_FALSE(month->text->metrics.truncated);
    }
}

// ---- the agenda header fits its column ------------------------------------------

TEST(PangoAgenda, HeaderWithHolidayLateAndMoreEndsInsideItsColumn) {
    for (TimetableLocale locale : {en, ko}) {
        auto summary = AgendaSampleData::summary(locale);
        ASSERT_FALSE(summary.days.empty());
        // One name is short and one is long, to press on the header. Both begin with Kimchi, which
        // is what the search further down relies on.
        for (const char* holiday : {"Kimchi Day", "Kimchi Day and the Harvest Moon Festival"}) {
            // A reference into summary, which is changed in place and used again on the next pass.
            // Each pass therefore sets all the fields it relies on, and from the second one on,
            // items already has a single element.
            AgendaWidgetDay& today = summary.days.front();
            today.holiday = holiday;
            today.overdue = 4;
            // One item listed out of a total of 4 leaves three over, which is the +3 marker looked
            // up below. The overdue count of 4 gives the other marker.
            today.items.resize(1);
            today.total = 4;
            const AgendaWidgetEntry entry{kTenTwenty, AgendaWidgetContent::summaryOf(summary), false};
            for (WidgetFamily family : {WidgetFamily::system_medium, WidgetFamily::system_large}) {
                const std::string where = std::string(name(family)) + ", " + holiday;
                const LayoutResult result = hosted(AgendaWidgetEntryView(entry), family);
                const std::string late = locale == en ? "4 late" : "지남 4";
                // Both markers must be there before the columns are checked. Without them the
                // header would have less to fit, and staying inside the column would prove little.
                ASSERT_TRUE(textNode(result.root, late)) << where;
                ASSERT_TRUE(textNode(result.root, "+3")) << where;
                // Every text of a list column lies inside that column.
                const auto columns = result.root.find_all("GeometryReader");
                ASSERT_FALSE(columns.empty()) << where;
                // Guards against a header that fits only because the holiday was dropped: the
                // texts that are left would still lie inside their columns.
                bool sawHoliday = false;
                for (const LayoutNode* column : columns) {
                    for (const LayoutNode* text : texts(*column)) {
                        // Only the right edge is compared, since that is where a header too long
                        // for its column would run over. The 0.01 allows for rounding in the
                        // frames.
                        EXPECT_LE(maxX(text->frame), maxX(column->frame) + 0.01)
                            << where << ": " << text->attribute("text");
                        if (text->attribute("text").starts_with("Kimchi")) sawHoliday = true;
                    }
                }
                EXPECT_TRUE(sawHoliday) << where;
                // The markers stay whole; the long name gives way.
                expectWhole(result.root, late, where);
                expectWhole(result.root, "+3", where);
            }
        }
    }
}

// ---- the small calendar's week ------------------------------------------------------

TEST(PangoCalendar, SmallWeekRowLiesInsideTheMargins) {
    for (TimetableLocale locale : {en, ko}) {
        const CalendarWidgetEntry entry{
            kTenTwenty, CalendarWidgetContent::summaryOf(CalendarSampleData::summary(locale, false)), false};
        const LayoutResult result = hosted(CalendarWidgetEntryView(entry), WidgetFamily::system_small);
        const ui::Rect area = contentArea(WidgetFamily::system_small);
        const auto discs = result.root.find_all("Circle");
        // At least one disc is required, or the loop below would pass without checking anything.
        ASSERT_FALSE(discs.empty());
        for (const LayoutNode* disc : discs) {
            EXPECT_GE(disc->frame.x, area.x - 0.01);
            EXPECT_LE(maxX(disc->frame), maxX(area) + 0.01);
        }
        // The discs alone are not enough, because a text can be wider than the disc it belongs to.
        // Every text of the widget, the header's included, is held to the same two margins.
        for (const LayoutNode* text : texts(result.root)) {
            EXPECT_GE(text->frame.x, area.x - 0.01) << text->attribute("text");
            EXPECT_LE(maxX(text->frame), maxX(area) + 0.01) << text->attribute("text");
        }
    }
}

// ---- emoji ------------------------------------------------------------------------

// Whether some pixel inside `box` (points, painted at `scale`) has colour: its
// channels differ by more than a grey antialiased edge would.
bool colouredPixelIn(const ui::Bitmap& image, ui::Rect box, double scale) {
    // Turns the box from points into pixels: at scale 2 a box from x = 16 to 40 covers columns 32
    // to 79. Fractions are cut off and the end is excluded. The coordinates are not clamped, so
    // the box has to lie inside the image.
    for (int y = static_cast<int>(box.y * scale); y < static_cast<int>(maxY(box) * scale); ++y)
        for (int x = static_cast<int>(box.x * scale); x < static_cast<int>(maxX(box) * scale); ++x) {
            const ui::Rgba p = image.at(x, y);
            // The spread between the strongest and the weakest channel. White, black and grey have
            // equal channels and give 0, while a red of 0.9, 0.2, 0.2 gives 0.7 and counts as
            // colour. Pixels that are at most half opaque are passed over.
            const double hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
            if (p.a > 0.5 && hi - lo > 0.25) return true;
        }
    return false;
}

TEST_F(PangoTimetable, EmojiInATitleDrawsInColour) {
    TimetableWidgetDay day = dayOf(3, en);
    // Index 2 is the last of the three blocks made above, so dayOf must not be called with fewer.
    day.blocks[2].title = "Launch \U0001F680 party \U0001F389";
    const TimetableWidgetEntry entry{kTenTwenty, TimetableWidgetContent::ofDay(day), false};
    const LayoutResult result = hosted(TimetableWidgetEntryView(entry), WidgetFamily::system_large);
    const LayoutNode* title = textNode(result.root, "Launch \U0001F680 party \U0001F389");
    ASSERT_TRUE(title);
    static ui::PangoMeasurer measurer;
    // Asks about the very font the layout chose for the title. No missing glyphs means that the
    // pixels examined below come from the emoji themselves and not from substitute boxes.
    EXPECT_EQ(measurer.missing_glyphs("Launch \U0001F680 party \U0001F389", title->text->run.font), 0);
    // Two pixels per point; colouredPixelIn must be given the same 2, or it would look at another
    // part of the image. The opaque white background adds no colour of its own.
    const auto image = ui::paint(result.draws, result.size, {.scale = 2, .background = ui::Rgba{1, 1, 1, 1}});
    ASSERT_TRUE(image.ok()) << image.error();
    // A single coloured pixel in the title's frame is enough, so this shows that colour glyphs are
    // painted, not that both emoji are.
    EXPECT_TRUE(colouredPixelIn(*image, title->frame, 2));
}

}  // namespace
}  // namespace pb::liveactivity
