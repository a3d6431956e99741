/*
 * Draws the dashboard widget: each function turns a summary, or a part of one, into a ui::View and
 * keeps no state between calls. DashboardWidgetEntryView is the outermost step; once the
 * environment is known it picks the needs-app view or, through familyLayout, the layout for the
 * widget family. The small, medium and large layouts assemble count chips, bar charts, spotlight
 * rows and gauges, and take their numbers, links and wording from the summary's methods and
 * DashboardCopy. Tasks and gauges with a link of their own become Link views, while the entry view
 * sets one URL for the widget as a whole.
 */
#include "liveactivity/Widget/PlumeboardDashboardViews.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.hpp"
#include "core/unicode.hpp"
#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/timetable_visuals.hpp"

namespace pb::liveactivity {
namespace {

using namespace ui;

// Counts are written in plain decimal, with no grouping separators and a minus sign for a negative
// value; the layouts rely on line limits and scale factors to fit long ones.
std::string str(std::int64_t v) {
    return std::to_string(v);
}

// DashboardCopy hands out string_views while the text, label and chip calls here are given
// std::string, so this makes the owned copy at each call.
std::string str(std::string_view v) {
    return std::string(v);
}

// Applied after the size is chosen, so one helper serves caption, subheadline and monospaced-digit
// fonts alike.
Font semibold(Font font) {
    return font.weight(FontWeight::semibold);
}

// A section title: the bars' titles and the large layout's sections.
View sectionTitle(std::string_view text) {
    // Held to one line, so a long translation cannot push the chart or rows below it down.
    return Text(str(text))
        .font(semibold(Font::caption2()))
        .foreground_style(DashboardPalette::sectionLabel)
        .line_limit(1);
}

// The bars of both charts: a bottom-aligned row that shares its width
// equally between the bars.
View bars(const std::vector<std::int64_t>& values, double height, double spacing,
          const std::function<Color(std::size_t)>& fill) {
    // Starting the peak at 1 keeps the division defined when the list is all zeros or negative,
    // and the tallest bar fills the height once some value reaches 1. With height 26 and values 0,
    // 2, 4 the peak is 4 and the bars come out 2, 13 and 26 high.
    double peak = 1;
    for (auto v : values) peak = std::max(peak, static_cast<double>(v));
    std::vector<View> children;
    children.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The floor of 2 keeps a zero day visible as a stub, and also stops a negative count from
        // asking for a negative height. Multiplying in double means a huge count cannot overflow
        // an integer here.
        double barHeight = std::max(height * static_cast<double>(values[i]) / peak, 2.0);
        children.push_back(
            RoundedRectangle(1.5).fill(fill(i)).frame({.height = barHeight}).frame({.max_width = infinity}));
    }
    // The outer frame fixes the chart height whatever the values are, so a week of stubs takes the
    // same room as a full one and the layout around it does not move.
    return HStack({.alignment = VerticalAlignment::bottom, .spacing = spacing}, std::move(children))
        .frame({.height = height, .alignment = Alignment::bottom});
}

// Symbol and tint travel together so that a state's icon and colour are chosen in one place. The
// pointer refers to string literals, which live as long as the program, so a StateLook can be
// copied freely.
struct StateLook {
    const char* symbol;
    Color tint;
};

// Depends on the due state alone; whether the task is being worked on is a separate flag, which
// DashboardSpotlightRow draws as a dot over this symbol.
StateLook look(DashboardSpotlightState state) {
    switch (state) {
        case DashboardSpotlightState::overdue:
            return {"hourglass", DashboardPalette::overdue};
        case DashboardSpotlightState::today:
            return {"sun.max", DashboardPalette::today};
        case DashboardSpotlightState::soon:
            return {"calendar.badge.clock", DashboardPalette::soon};
        case DashboardSpotlightState::progress:
            return {"circle.lefthalf.filled", DashboardPalette::progress};
    }
    // Reached only by a value outside the four enumerators, which then looks like a soon task. The
    // switch has no default, so compilers that check enum switches can point at a newly added
    // state.
    return {"calendar.badge.clock", DashboardPalette::soon};
}

// The row, as the label of a link to its task when it has one.
View linkedRow(const DashboardWidgetSpotlight& item, TimetableLocale locale, bool compact, bool showsNote) {
    // The row is built first and used either way, so a task without a link looks the same and
    // merely loses its own tap target.
    View row = DashboardSpotlightRow(item, locale, compact, showsNote);
    if (auto link = item.taskLink()) return Link(link->absoluteString, row);
    return row;
}

// Shared by the three layouts so that each passes the same locale and day key. Small and medium
// show the badge in place of the weekly change, while large puts it in the title row and keeps the
// change.
View staleBadge(const DashboardWidgetSummary& summary) {
    return TimetableStaleBadge(summary.locale, summary.dayKey);
}

}  // namespace

// ---- components -------------------------------------------------------------

View DashboardCountChip(std::string label, std::int64_t count, Color tint, bool compact) {
    // The tint is used at full strength for the dot and at 14 percent for the capsule behind it,
    // so one colour argument styles the whole chip. Count and label are separate texts but are
    // combined into one accessibility element, so they are read together, and the monospaced
    // digits keep the number's width steady as the count changes.
    Font font = compact ? Font::caption2() : Font::caption();
    return HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                  {
                      Circle().fill(tint).frame(6, 6),
                      Text(str(count)).font(semibold(font.monospaced_digit())).line_limit(1),
                      Text(std::move(label)).font(font).foreground_style(Color::secondary()).line_limit(1),
                  })
        .padding(edges::horizontal, compact ? 6 : 8)
        .padding(edges::vertical, compact ? 3 : 4)
        .background(tint.opacity(0.14), Capsule())
        .accessibility_element(AccessibilityChildBehavior::combine);
}

View DashboardHistoryBars(const std::vector<std::int64_t>& values, double height, bool highlightLast,
                          TimetableLocale locale) {
    // On an empty list the subtraction wraps to the largest size_t, but bars then never calls the
    // fill function. For the usual 14 values last is 13, which is today because the history runs
    // oldest first.
    const std::size_t last = values.size() - 1;  // unused for an empty list
    // The fill function captures by reference, which works because bars calls it while building
    // the children and does not keep it. The bars themselves are hidden from accessibility, and
    // the chart speaks as one element with a title and a sentence of totals.
    return bars(values, height, 2,
                [&](std::size_t i) {
                    return highlightLast && i == last ? DashboardPalette::live : DashboardPalette::quiet;
                })
        .accessibility_element(AccessibilityChildBehavior::ignore)
        .accessibility_label(str(DashboardCopy::historyTitle(locale)))
        .accessibility_value(historySpoken(locale, values));
}

View DashboardForecastBars(const std::vector<std::int64_t>& values, double height, TimetableLocale locale) {
    // Today is at index 0 here, the opposite end from the history chart, so the highlight is tied
    // to the first bar and needs no size. The later days are dimmed to 55 percent opacity to let
    // today stand out.
    return bars(values, height, 3,
                [](std::size_t i) {
                    return i == 0 ? DashboardPalette::today : DashboardPalette::soon.opacity(0.55);
                })
        .accessibility_element(AccessibilityChildBehavior::ignore)
        .accessibility_label(str(DashboardCopy::forecastTitle(locale)))
        .accessibility_value(forecastSpoken(locale, values));
}

std::string dashboardDueLabel(const DashboardWidgetSpotlight& item, TimetableLocale locale) {
    // A due text of exactly ten characters is read by position as year, month and day, so
    // "2025-11-24" gives "11/24". Only the length is checked: the separators are skipped unread,
    // and a part that does not parse becomes 0. A missing due or one of another length falls
    // through to the state's wording.
    if (item.due && text::count_graphemes(*item.due) == 10) {
        // Characters, not bytes: a letter of any script keeps its place.
        const std::string_view due = *item.due;
        // These are byte offsets of character positions 5, 7 and 8: the month lies between the
        // first two and the day runs from the third to the end. For plain ASCII they equal 5, 7
        // and 8; with multi-byte characters they are larger, and slicing at the bare numbers could
        // split a character.
        const std::size_t five = text::cut_graphemes(due, 5).size();
        const std::size_t seven = text::cut_graphemes(due, 7).size();
        const std::size_t eight = text::cut_graphemes(due, 8).size();
        const std::int64_t month = num::parse_int64(due.substr(five, seven - five)).value_or(0);
        const std::int64_t day = num::parse_int64(due.substr(eight)).value_or(0);
        return str(month) + "/" + str(day);
    }
    // Without a usable date the label says why the task is listed. A soon task gets an empty
    // label, since its symbol already says as much as a word would, and the row simply shows
    // nothing at its trailing edge.
    switch (item.state) {
        case DashboardSpotlightState::overdue:
            return str(DashboardCopy::overdue(locale));
        case DashboardSpotlightState::today:
            return str(DashboardCopy::today(locale));
        case DashboardSpotlightState::soon:
            return "";
        case DashboardSpotlightState::progress:
            return str(DashboardCopy::inProgress(locale));
    }
    return "";
}

View DashboardSpotlightRow(const DashboardWidgetSpotlight& item, TimetableLocale locale, bool compact,
                           bool showsNote) {
    // The symbol follows the state and the dot follows inProgress, so an overdue task someone is
    // working on shows the hourglass with a progress dot at its corner.
    const StateLook state = look(item.state);
    // The fixed width of 14 lines up the titles of neighbouring rows although the symbols differ
    // in width. The offset moves the dot without taking part in layout, so a row does not shift
    // when work starts. The icon is hidden from accessibility, which leaves the title, note and
    // due label to be spoken.
    View icon =
        ZStack({
                   Image(state.symbol).font(semibold(Font::caption2())).foreground_style(state.tint),
                   item.inProgress ? Circle().fill(DashboardPalette::progress).frame(5, 5).offset(6, -6)
                                   : EmptyView(),
               })
            .frame({.width = 14})
            .accessibility_hidden();
    // Titles and note names are the user's own text, so both are marked privacy sensitive for the
    // system to redact when it hides private content.
    View title = Text(item.title)
                     .font((compact ? Font::caption() : Font::subheadline())
                               .weight(item.inProgress ? FontWeight::semibold : FontWeight::regular))
                     .line_limit(1)
                     .privacy_sensitive();
    // An empty note name yields no view rather than an empty text, so the row does not reserve a
    // second line for it.
    View note = showsNote && !item.noteTitle.empty() ? Text(item.noteTitle)
                                                           .font(Font::caption2())
                                                           .foreground_style(Color::secondary())
                                                           .line_limit(1)
                                                           .privacy_sensitive()
                                                     : EmptyView();
    // The zero-minimum spacer pushes the due label to the trailing edge and may shrink to nothing,
    // so a long title is limited by the label and not by an extra gap. Only the overdue state
    // colours the label.
    return HStack({.alignment = VerticalAlignment::center, .spacing = compact ? 6.0 : 8.0},
                  {
                      icon,
                      VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, {title, note}),
                      Spacer(0),
                      Text(dashboardDueLabel(item, locale))
                          .font((compact ? Font::caption2() : Font::caption()).monospaced_digit())
                          .foreground_style(item.state == DashboardSpotlightState::overdue
                                                ? DashboardPalette::overdue
                                                : Color::secondary())
                          .line_limit(1),
                  })
        .accessibility_element(AccessibilityChildBehavior::combine);
}

// ---- small --------------------------------------------------------------------

View DashboardSmallView(const DashboardWidgetSummary& summary) {
    const TimetableLocale locale = summary.locale;
    // The arc comes from the counts while the number comes from completionRate, so the two agree
    // only as far as the snapshot does. The number is rounded with halves away from zero: 1 of 8
    // at a rate of 12.5 draws an eighth of the ring and shows 13. There is no percent sign, and
    // the spoken label gives the full sentence instead.
    View ring =
        ZStack({
                   TimetableProgressRing(summary.ringProgress(), 4, DashboardPalette::live),
                   Text(str(roundedRate(summary.completionRate)))
                       .font(Font::system(9, FontWeight::bold, FontDesign::rounded).monospaced_digit())
                       .line_limit(1),
               })
            .frame(28, 28)
            .accessibility_label(
                completionSummary(locale, summary.completed, summary.total, summary.completionRate));

    // One line is shared by three messages in order of importance: stale data first, since it
    // qualifies the other numbers, then the task being worked on, then the change against last
    // week.
    View status;
    if (summary.stale) {
        status = staleBadge(summary);
    } else if (auto title = summary.workingTitle()) {
        // The children are ignored for accessibility and replaced by a full phrase, because the
        // dot carries the meaning "in progress" by colour alone.
        status = HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                        {
                            Circle().fill(DashboardPalette::progress).frame(5, 5),
                            Text(*title)
                                .font(Font::caption2().weight(FontWeight::medium))
                                .line_limit(1)
                                .minimum_scale_factor(0.7)
                                .privacy_sensitive(),
                        })
                     .accessibility_element(AccessibilityChildBehavior::ignore)
                     .accessibility_label(workingOn(locale, *title));
    } else {
        status = Text(weekDelta(locale, summary.weekDelta()))
                     .font(Font::caption2())
                     .foreground_style(Color::secondary())
                     .line_limit(1);
    }

    // The spacer between status and chips absorbs the spare height, keeping the headline at the
    // top and the chips at the bottom. This layout holds no links of its own, so its tap target is
    // the URL set by DashboardWidgetEntryView.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 6},
               {
                   HStack({.alignment = VerticalAlignment::top},
                          {
                              Text(str(DashboardCopy::remaining(locale)))
                                  .font(semibold(Font::caption()))
                                  .foreground_style(Color::secondary()),
                              Spacer(4),
                              ring,
                          }),
                   Text(str(summary.remaining()))
                       .font(Font::system(40, FontWeight::semibold, FontDesign::rounded).monospaced_digit())
                       .tracking(-1)
                       .line_limit(1)
                       .minimum_scale_factor(0.6),
                   status,
                   Spacer(0),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                          {
                              DashboardCountChip(str(DashboardCopy::overdue(locale)), summary.overdue,
                                                 DashboardPalette::overdue, true),
                              DashboardCountChip(str(DashboardCopy::today(locale)), summary.dueToday,
                                                 DashboardPalette::today, true),
                          }),
               })
        .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading});
}

// ---- medium -------------------------------------------------------------------

View DashboardMediumView(const DashboardWidgetSummary& summary) {
    const TimetableLocale locale = summary.locale;
    const std::int64_t delta = summary.weekDelta();

    // There is room for two chips beside each other and overdue always takes the first. The second
    // shows work in progress while there is some, and otherwise today's count, even when that is
    // 0.
    View secondChip = summary.inProgress > 0
                          ? DashboardCountChip(str(DashboardCopy::inProgress(locale)), summary.inProgress,
                                               DashboardPalette::progress, true)
                          : DashboardCountChip(str(DashboardCopy::today(locale)), summary.dueToday,
                                               DashboardPalette::today, true);
    // The column is fixed at 118 wide so the chart and rows on the right keep their place as the
    // numbers grow. Remaining and total share one scaling group, so with 12 tasks and 5 completed
    // "7" and "/ 12" shrink in step rather than separately. The percentage uses percentText, whose
    // ties go to even: a rate of 12.5 reads "12%" here and 13 in the small ring.
    View left = VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                       {
                           Text(str(DashboardCopy::remaining(locale)))
                               .font(semibold(Font::caption()))
                               .foreground_style(Color::secondary()),
                           HStack({.alignment = VerticalAlignment::last_text_baseline, .spacing = 6},
                                  {
                                      Text(str(summary.remaining()))
                                          .font(Font::system(36, FontWeight::semibold, FontDesign::rounded)
                                                    .monospaced_digit())
                                          .tracking(-1),
                                      Text("/ " + str(summary.total))
                                          .font(Font::caption().monospaced_digit())
                                          .foreground_style(Color::secondary()),
                                  })
                               .scales_text_together()
                               .line_limit(1)
                               .minimum_scale_factor(0.7),
                           HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                                  {
                                      TimetableProgressRing(summary.ringProgress(), 3, DashboardPalette::live)
                                          .frame(16, 16),
                                      Text(percentText(summary.completionRate))
                                          .font(semibold(Font::caption().monospaced_digit())),
                                      Text(str(DashboardCopy::completion(locale)))
                                          .font(Font::caption2())
                                          .foreground_style(Color::secondary()),
                                  })
                               .accessibility_element(AccessibilityChildBehavior::combine),
                           Spacer(0),
                           HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                                  {
                                      DashboardCountChip(str(DashboardCopy::overdue(locale)), summary.overdue,
                                                         DashboardPalette::overdue, true),
                                      secondChip,
                                  }),
                       })
                    .frame({.width = 118, .alignment = Alignment::leading});

    // Only a gain is coloured; no change and a drop both stay secondary, so a slower week is not
    // shown as an alarm. When the snapshot is stale the badge takes this place and the change is
    // not drawn.
    View change = summary.stale
                      ? staleBadge(summary)
                      : Text(weekDelta(locale, delta))
                            .font(Font::caption2().monospaced_digit())
                            .line_limit(1)
                            .foreground_style(delta > 0 ? DashboardPalette::done : Color::secondary());

    std::vector<View> shown;
    // The explicit template argument is needed because the literal 2 is an int and std::min would
    // not deduce one type from it and size(). At most two compact rows are built, in the order the
    // summary lists them and without their note names.
    const std::size_t count = std::min<std::size_t>(summary.spotlight.size(), 2);
    for (std::size_t i = 0; i < count; ++i)
        shown.push_back(linkedRow(summary.spotlight[i], locale, true, false));
    // The message depends on the spotlight list being empty, not on remaining(), which counts
    // tasks separately. Otherwise Group hands the rows to the enclosing stack, which spaces them
    // like its other children.
    View spotlight = shown.empty() ? Text(str(DashboardCopy::nothingLeft(locale)))
                                         .font(Font::caption())
                                         .foreground_style(Color::secondary())
                                   : Group(std::move(shown));

    View right = VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                        {
                            HStack({.alignment = VerticalAlignment::center},
                                   {
                                       sectionTitle(DashboardCopy::historyTitle(locale)),
                                       Spacer(4),
                                       change,
                                   }),
                            DashboardHistoryBars(summary.history, 26, true, locale),
                            spotlight,
                            Spacer(0),
                        });

    return HStack({.alignment = VerticalAlignment::top, .spacing = 14}, {left, right})
        .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading});
}

// ---- large --------------------------------------------------------------------

namespace {

// The flexible maximum width makes the gauges of one row share it equally, and it is applied
// before the padding and background so the rounded tile fills its whole share. The value may
// shrink to 70 percent before it is cut.
View gaugeBody(std::string value, std::string_view label, Color tint) {
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 1},
               {
                   Text(std::move(value))
                       .font(Font::system(20, FontWeight::semibold, FontDesign::rounded).monospaced_digit())
                       .foreground_style(tint)
                       .line_limit(1)
                       .minimum_scale_factor(0.7),
                   Text(str(label))
                       .font(Font::caption2())
                       .foreground_style(DashboardPalette::sectionLabel)
                       .line_limit(1),
               })
        .frame({.max_width = infinity, .alignment = Alignment::leading})
        .padding(edges::horizontal, 7)
        .padding(edges::vertical, 5)
        .background(Color::secondary().opacity(0.1), RoundedRectangle(10))
        .accessibility_element(AccessibilityChildBehavior::combine);
}

// The link wraps the finished tile, so the padding and background are part of the tap area.
// Without a link the same tile is returned plain and has no target of its own.
View gauge(std::string value, std::string_view label, Color tint, const std::optional<WidgetURL>& link) {
    View tile = gaugeBody(std::move(value), label, tint);
    if (link) return Link(link->absoluteString, tile);
    return tile;
}

// The name and count columns have fixed widths, 76 and 62, so the bars of successive rows start
// and end at the same positions and can be compared by eye. An empty name stands for the
// unassigned tasks and gets their label without the "@".
View assigneeRow(const DashboardWidgetAssignee& assignee, TimetableLocale locale) {
    // Already held to 0...1 by the model, so the coloured capsule cannot outgrow its track even if
    // completed exceeds total.
    const double fraction = assignee.fraction();
    return HStack(
               {.alignment = VerticalAlignment::center, .spacing = 8},
               {
                   Text(assignee.name.empty() ? str(DashboardCopy::unassigned(locale)) : "@" + assignee.name)
                       .font(Font::caption())
                       .line_limit(1)
                       .frame({.width = 76, .alignment = Alignment::leading})
                       .privacy_sensitive(),
                   GeometryReader([fraction](const GeometryProxy& proxy) {
                       // The bar needs the width left between the two fixed columns, which is
                       // known only at layout time. The closure therefore captures fraction by
                       // value, as it can run after this function has returned. At 3 of 4 tasks in
                       // a width of 120 the filled part is 90; the floor of 0 covers a negative
                       // width. The frame of 6 outside the reader fixes its height, since a reader
                       // takes the space it is offered.
                       return ZStack(Alignment::leading,
                                     {
                                         Capsule().fill(DashboardPalette::quiet),
                                         Capsule()
                                             .fill(DashboardPalette::progress)
                                             .frame({.width = std::max(proxy.size.width * fraction, 0.0)}),
                                     });
                   }).frame({.height = 6}),
                   Text(str(assignee.completed) + "/" + str(assignee.total))
                       .font(Font::caption2().monospaced_digit())
                       .foreground_style(Color::primary().opacity(0.75))
                       .line_limit(1)
                       .minimum_scale_factor(0.7)
                       .frame({.width = 62, .alignment = Alignment::trailing}),
               })
        .accessibility_element(AccessibilityChildBehavior::combine);
}

}  // namespace

// The extra large family is the same layout with higher limits: 7 rows and 5 assignees instead of
// 3 and 2. The limits are size_t so that std::min can compare them with the list sizes directly.
View DashboardLargeView(const DashboardWidgetSummary& summary, bool extraLarge) {
    const TimetableLocale locale = summary.locale;
    const std::size_t rowLimit = extraLarge ? 7 : 3;
    const std::size_t assigneeLimit = extraLarge ? 5 : 2;
    const std::size_t rowCount = std::min(summary.spotlight.size(), rowLimit);
    const std::size_t assigneeCount = std::min(summary.assignees.size(), assigneeLimit);

    // The rows are built before the children because the section title above them depends on what
    // they contain. Only rows that are shown count: with a limit of 3, a fourth entry in progress
    // does not change the title, though workingLink can still lead to it.
    bool someoneWorking = false;
    std::vector<View> rows;
    for (std::size_t i = 0; i < rowCount; ++i) {
        const auto& item = summary.spotlight[i];
        someoneWorking = someoneWorking || item.inProgress;
        // The note name is shown only for tasks in progress, so the other rows stay one line high
        // and more of them fit.
        rows.push_back(linkedRow(item, locale, false, item.inProgress));
    }

    std::vector<View> children;
    children.push_back(
        HStack({
                   Text(str(DashboardCopy::title(locale))).font(semibold(Font::subheadline())).line_limit(1),
                   Spacer(4),
                   summary.stale ? staleBadge(summary) : EmptyView(),
               })
            .padding(edges::top, 1));
    // Remaining and completion open the dashboard link, while overdue and in progress aim at the
    // first matching task and fall back to that link. The overdue gauge turns grey at 0, so its
    // warning colour appears only when something is late.
    children.push_back(
        HStack({.alignment = VerticalAlignment::top, .spacing = 8},
               {
                   gauge(str(summary.remaining()), DashboardCopy::remaining(locale), Color::primary(),
                         summary.deepLink),
                   gauge(percentText(summary.completionRate), DashboardCopy::completion(locale),
                         DashboardPalette::done, summary.deepLink),
                   gauge(str(summary.overdue), DashboardCopy::overdue(locale),
                         summary.overdue > 0 ? DashboardPalette::overdue : Color::secondary(),
                         summary.overdueLink()),
                   gauge(str(summary.inProgress), DashboardCopy::inProgress(locale),
                         DashboardPalette::progress, summary.workingLink()),
               }));
    // Past and future sit side by side at the same bar height of 22, but each chart is scaled to
    // its own peak, so bars of equal height in the two do not mean equal counts.
    children.push_back(HStack({.alignment = VerticalAlignment::top, .spacing = 12},
                              {
                                  VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                                         {
                                             sectionTitle(DashboardCopy::historyTitle(locale)),
                                             DashboardHistoryBars(summary.history, 22, true, locale),
                                             Text(weekDelta(locale, summary.weekDelta()))
                                                 .font(Font::caption2().monospaced_digit())
                                                 .foreground_style(Color::secondary()),
                                         }),
                                  VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                                         {
                                             sectionTitle(DashboardCopy::forecastTitle(locale)),
                                             DashboardForecastBars(summary.forecast, 22, locale),
                                             Text(DashboardCopy::dueSoonCaption(locale, summary.dueSoon))
                                                 .font(Font::caption2().monospaced_digit())
                                                 .foreground_style(Color::secondary()),
                                         }),
                              }));
    children.push_back(Divider().padding(edges::vertical, 1));
    children.push_back(sectionTitle(someoneWorking ? DashboardCopy::workingOnTitle(locale)
                                                   : DashboardCopy::upNextTitle(locale)));
    // An empty list keeps the section: someoneWorking is then false, so the up-next title stands
    // above this message.
    if (rows.empty())
        children.push_back(Text(str(DashboardCopy::nothingLeft(locale)))
                               .font(Font::caption())
                               .foreground_style(Color::secondary()));
    // Moving the rows leaves them empty shells, so the emptiness check above has to come first.
    for (auto& row : rows) children.push_back(std::move(row));
    // Divider and title belong to the section and are added only with at least one assignee, so no
    // heading is left without rows.
    if (assigneeCount > 0) {
        children.push_back(Divider().padding(edges::vertical, 1));
        children.push_back(sectionTitle(DashboardCopy::assigneesTitle(locale)));
        for (std::size_t i = 0; i < assigneeCount; ++i)
            children.push_back(assigneeRow(summary.assignees[i], locale));
    }
    // Takes up the leftover height so that a short list stays packed at the top.
    children.push_back(Spacer(0));

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(children))
        .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading});
}

// ---- needs app ----------------------------------------------------------------

View DashboardNeedsAppView(TimetableLocale locale) {
    // Takes only a locale because it is drawn when there is no summary to read from. Passing
    // nullopt lifts the line limit, so the explanation can wrap over as many lines as it needs.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {
                      Image("chart.bar.xaxis").font(Font::title2()).foreground_style(DashboardPalette::today),
                      Text(str(DashboardCopy::needsApp(locale)))
                          .font(Font::caption())
                          .foreground_style(Color::secondary())
                          .multiline_text_alignment(TextAlignment::leading)
                          .line_limit(std::nullopt),
                  })
        .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading});
}

// ---- entry view ---------------------------------------------------------------

namespace {

// Any family not named here gets the medium layout, so a new family still draws something. Both
// large sizes share one function and differ in the flag alone.
ui::View familyLayout(const DashboardWidgetSummary& summary, ui::WidgetFamily family) {
    switch (family) {
        case ui::WidgetFamily::system_small:
            return DashboardSmallView(summary);
        case ui::WidgetFamily::system_medium:
            return DashboardMediumView(summary);
        case ui::WidgetFamily::system_large:
            return DashboardLargeView(summary, false);
        case ui::WidgetFamily::system_extra_large:
            return DashboardLargeView(summary, true);
        default:
            return DashboardMediumView(summary);
    }
}

}  // namespace

ui::View DashboardWidgetEntryView(const DashboardWidgetEntry& entry) {
    // This is a reference into the caller's entry, but the closure below captures it by value and
    // so owns its copy; it may run after the entry is gone.
    const DashboardWidgetContent& content = entry.content;
    // The family is read inside the modifiers: the host finds the container
    // background only above a reader, never inside one.
    ui::View view = ui::EnvironmentReader([content](const ui::Environment& environment) {
        // The locale is kept by the content itself, so the message can be in the right language
        // even without a summary. This check must come before the dereference on the next line.
        if (!content.summary()) return DashboardNeedsAppView(content.locale());
        return familyLayout(*content.summary(), environment.widget_family);
    });
    // Each modifier wraps the one before, so the size cap and the redaction cover the content
    // while the background is added outside the reader, where the host can find it.
    view = view.dynamic_type_size_cap(ui::DynamicTypeSize::xx_large);
    view = widgetPlaceholderRedaction(view, entry.redacted);
    view = dashboardWidgetBackground(view, false);
    // Starts from the default link so the widget has a tap target even with no summary or with a
    // summary that lacks a deepLink; a link from the summary replaces it.
    std::string url(PlumeboardWidgetSnapshot::Dashboard::defaultDeepLink);
    if (content.summary() && content.summary()->deepLink) url = content.summary()->deepLink->absoluteString;
    return view.widget_url(std::move(url));
}

}  // namespace pb::liveactivity
