/*
 * Draws the due-date calendar from a finished CalendarWidgetSummary. CalendarWidgetEntryView is
 * the root: it picks a layout through familyLayout, or the needs-app view when the entry carries
 * no summary. The small layout uses the week strip; the medium and large ones use the month grid,
 * and the large one adds a list of coming days. Grid and strip both draw their days with
 * CalendarDayCell, and both wait for a geometry reader to learn the space before they fix the disc
 * side. The functions share no mutable state, so the same summary and size give the same tree.
 */
#include "liveactivity/Widget/PlumeboardCalendarViews.hpp"

#include <algorithm>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/timetable_visuals.hpp"

namespace pb::liveactivity {

using ui::Alignment;
using ui::Circle;
using ui::Color;
using ui::Font;
using ui::FontDesign;
using ui::FontWeight;
using ui::HorizontalAlignment;
using ui::infinity;
using ui::Text;
using ui::TextStyle;
using ui::VerticalAlignment;
using ui::View;
using MonthCalendar = PlumeboardWidgetSnapshot::MonthCalendar;

namespace {

// The lower bound is applied last, so it wins if the bounds ever cross; std::clamp would be
// undefined there.
double clampMeasure(double value, double lo, double hi) {
    return std::max(std::min(value, hi), lo);
}

// Texts in this file come in two languages only: any locale other than ko gets the English
// wording.
bool korean(TimetableLocale locale) {
    return locale == TimetableLocale::ko;
}

// A day in the grid, linked to its day when the key forms a link.
View linkedDayCell(const CalendarWidgetDay& day, double size, TimetableLocale locale) {
    // CalendarDayCell already carries the spoken day label. The link becomes the outer element, so
    // the label is set again on it; a day whose key forms no link is returned as the plain cell.
    View cell = CalendarDayCell(day, size, locale);
    auto link = MonthCalendar::dayDeepLink(day.key);
    if (!link) return cell;
    return ui::Link(link->absoluteString, cell).accessibility_label(calendarDayLabel(locale, day));
}

// Extra large reuses the large layout with its wider limits, and a family not named here falls
// back to the medium layout.
View familyLayout(const CalendarWidgetSummary& summary, ui::WidgetFamily family) {
    switch (family) {
        case ui::WidgetFamily::system_small:
            return CalendarSmallView(summary);
        case ui::WidgetFamily::system_medium:
            return CalendarMediumView(summary);
        case ui::WidgetFamily::system_large:
            return CalendarLargeView(summary, false);
        case ui::WidgetFamily::system_extra_large:
            return CalendarLargeView(summary, true);
        default:
            return CalendarMediumView(summary);
    }
}

}  // namespace

// ---- month grid views ------------------------------------------------------------

View CalendarDayCell(const CalendarWidgetDay& day, double size, TimetableLocale locale) {
    // The inner sizes follow the disc within fixed bounds. A 22-point disc gives a 9.68-point
    // number, an 8.36-point check mark and 2.64-point dots; a 40-point disc would give 17.6, 15.2
    // and 4.8 and is held at 13, 11 and 3.5.
    const double numberSize = clampMeasure(size * 0.44, 7, 13);
    const double checkSize = clampMeasure(size * 0.38, 6, 11);
    const double dot = clampMeasure(size * 0.12, 2, 3.5);
    // A past day counts as overdue only while something is still open; a past day with nothing but
    // finished items keeps the ordinary look.
    const bool overdue = day.isPast && day.open > 0;

    // The overdue fill is tested before today's ring, so a day can never show both. For other days
    // the view stays default-constructed and the stack below holds just the foreground.
    View background;
    if (overdue)
        background = Circle().fill(DashboardPalette::overdue);
    else if (day.isToday)
        background = Circle().stroke_border(DashboardPalette::today, 1.5);

    // The check mark takes the place of the number, so on a finished day the date is conveyed by
    // the cell's position and by the spoken label. The smaller scale factor lets a two-digit
    // number shrink inside a small disc instead of being cut off.
    View foreground =
        day.allDone()
            ? ui::Image("checkmark")
                  .font(Font::system(checkSize, FontWeight::bold))
                  .foreground_style(DashboardPalette::done)
            : Text(std::to_string(day.number))
                  .font(Font::system(numberSize,
                                     day.isToday || day.open > 0 ? FontWeight::semibold : FontWeight::regular,
                                     FontDesign::rounded)
                            .monospaced_digit())
                  .line_limit(1)
                  .minimum_scale_factor(0.6)
                  .foreground_style(day.numberColor());

    // Same precedence as the disc background, overdue before today, so dots and disc agree in
    // colour.
    const Color dotColor = overdue       ? DashboardPalette::overdue
                           : day.isToday ? DashboardPalette::today
                                         : DashboardPalette::soon;
    // The dots stop at three: five open items draw three dots, and the exact count is left to the
    // spoken label. A day with nothing open draws none.
    std::vector<View> dots;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(day.open, 3); ++i)
        dots.push_back(Circle().fill(dotColor).frame(dot, dot));

    // The dot row has a fixed height even when it is empty, so cells with and without dots are
    // equally tall. The whole cell measures size + 1 + dot, at most 4.5 points more than the disc,
    // which fits the 5 points calendarGridCellSize sets aside for a row. Children are ignored for
    // accessibility, so the label replaces the number, check mark and dots.
    return ui::VStack({.spacing = 1},
                      {
                          ui::ZStack({background, foreground}).frame(size, size),
                          ui::HStack({.spacing = 1.5}, std::move(dots)).frame({.height = dot}),
                      })
        .frame({.max_width = infinity})
        .accessibility_element(ui::AccessibilityChildBehavior::ignore)
        .accessibility_label(calendarDayLabel(locale, day));
}

// The colours depend on position: index 0 is taken as Sunday and index 6 as Saturday, so the
// symbols must arrive Sunday first. Each title stretches like the day cells do, which keeps titles
// and columns aligned without a shared width.
View CalendarWeekdayHeader(const std::vector<std::string>& symbols) {
    std::vector<View> titles;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const Color color = i == 0   ? DashboardPalette::overdue.opacity(0.8)
                            : i == 6 ? DashboardPalette::progress
                                     : Color::secondary();
        titles.push_back(Text(symbols[i])
                             .font(Font::system(9, FontWeight::semibold))
                             .foreground_style(color)
                             .frame({.max_width = infinity}));
    }
    return ui::HStack({.spacing = 0}, std::move(titles)).accessibility_hidden();
}

// One gap is counted per row, since the titles stand above the first one. With 110 points, compact
// and five rows, (110 - 11 - 5) / 5 - 5 gives 13.8. Six rows give 10.5, which the floor lifts to
// 11. Zero rows count as one to avoid a division by zero.
double calendarGridCellSize(double height, std::size_t rows, bool compact, double maxCellSize) {
    const double spacing = compact ? 1 : 2;
    const double header = 11;
    const double n = static_cast<double>(std::max<std::size_t>(rows, 1));
    return std::max(std::min((height - header - spacing * n) / n - 5, maxCellSize), 11.0);
}

// The cells must already be padded with blanks, because a row simply shares its width among the
// cells it holds: the leading blanks push the first day under its weekday, and seven cells are
// needed for a row to line up with the titles. For accessibility the grid keeps its days as
// separate elements under one spoken summary.
View CalendarMonthGrid(const CalendarWidgetSummary& summary, bool compact, double maxCellSize) {
    std::vector<std::vector<CalendarWidgetCell>> rows;
    // The end is limited to the cell count so the last slice cannot run past the vector. With 33
    // cells the slices start at 0, 7, 14, 21 and 28, and the last holds five. An empty list gives
    // no rows and leaves the titles alone.
    for (std::size_t i = 0; i < summary.cells.size(); i += 7) {
        auto end = summary.cells.begin() + static_cast<std::ptrdiff_t>(std::min(i + 7, summary.cells.size()));
        rows.emplace_back(summary.cells.begin() + static_cast<std::ptrdiff_t>(i), end);
    }
    const double spacing = compact ? 1 : 2;
    // Everything is captured by value, so the closure does not depend on the caller's summary
    // still being alive when the layout runs.
    return ui::GeometryReader([summary, rows, compact, maxCellSize, spacing](const ui::GeometryProxy& proxy) {
               const double side = calendarGridCellSize(proxy.size.height, rows.size(), compact, maxCellSize);
               std::vector<View> content;
               // This height must equal the header constant in calendarGridCellSize; if one
               // changes alone, the rows no longer fit the height computed for them.
               content.push_back(CalendarWeekdayHeader(summary.weekdaySymbols()).frame({.height = 11}));
               for (const auto& row : rows) {
                   std::vector<View> cells;
                   for (const auto& cell : row) {
                       if (const auto& day = cell.day())
                           cells.push_back(linkedDayCell(*day, side, summary.locale));
                       else
                           // A colour is greedy on both axes; a blank has no
                           // height of its own so its row is as tall as its discs.
                           cells.push_back(View(Color::clear()).frame({.height = 0, .max_width = infinity}));
                   }
                   content.push_back(ui::HStack({.spacing = 0}, std::move(cells)));
               }
               // The spacer, together with the top alignment, sends spare height below the last
               // row, so a month with few rows stays directly under the titles.
               content.push_back(ui::Spacer(0));
               return ui::VStack({.spacing = spacing}, std::move(content))
                   .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top});
           })
        .accessibility_element(ui::AccessibilityChildBehavior::contain)
        .accessibility_label(
            calendarGridSpoken(summary.locale, summary.monthLabel(), summary.openThisMonth, summary.overdue));
}

namespace {
// The week strip's disc side, its empty slots' height and the space between
// its slots.
constexpr double kDisc = 22;
// Slightly more than a full disc with its dots, which comes to 22 + 1 + 2.64 = 25.64 points.
constexpr double kSlotHeight = 26;
constexpr double kSpacing = 0;
}  // namespace

// The days here are drawn with CalendarDayCell and not linkedDayCell, so they carry no links of
// their own; the link CalendarWidgetEntryView sets on the root covers them.
View CalendarWeekStrip(const CalendarWidgetSummary& summary) {
    const auto week = summary.week;
    // A single empty slot raises the row from 25.64 to 26 points. The height has to be known
    // before the geometry reader is built, because the reader is framed to it.
    const bool gaps = std::any_of(week.begin(), week.end(), [](const auto& slot) { return !slot; });
    // A row of discs is as tall as a disc with its dot row, or as an empty slot.
    const double rowHeight = gaps ? kSlotHeight : kDisc + 1 + clampMeasure(kDisc * 0.12, 2, 3.5);
    const TimetableLocale locale = summary.locale;
    // The disc is also no wider than a seventh of the row, so a full week
    // stays inside the widget's margins.
    View days =
        ui::GeometryReader([week, locale, rowHeight](const ui::GeometryProxy& proxy) {
            // An empty week counts as one slot so the division below stays defined.
            const double slots = static_cast<double>(std::max<std::size_t>(week.size(), 1));
            // At 140 points wide, seven slots give 20-point discs; at 170 the share is about 24.3
            // and the 22-point limit applies. The inner maximum keeps the width from going
            // negative.
            const double side =
                std::min(kDisc, std::max(0.0, proxy.size.width - kSpacing * (slots - 1)) / slots);
            std::vector<View> cells;
            for (const auto& slot : week) {
                if (slot)
                    cells.push_back(CalendarDayCell(*slot, side, locale)
                                        .accessibility_label(calendarDayLabel(locale, *slot)));
                else
                    cells.push_back(
                        View(Color::clear()).frame({.height = kSlotHeight, .max_width = infinity}));
            }
            // The row keeps the height computed for full 22-point discs even when a narrow widget
            // shrinks them; the top alignment then leaves the difference below the dots.
            return ui::HStack({.alignment = VerticalAlignment::top, .spacing = kSpacing}, std::move(cells))
                .frame(proxy.size.width, rowHeight, Alignment::top);
        }).frame({.height = rowHeight});
    return ui::VStack({.spacing = 2}, {
                                          CalendarWeekdayHeader(summary.weekdaySymbols()),
                                          days,
                                      });
}

// ---- header and coming-up rows ---------------------------------------------------

View CalendarHeader(const CalendarWidgetSummary& summary, bool showCounts) {
    std::vector<View> items = {
        Text(summary.monthTitle()).font(Font::headline().weight(FontWeight::semibold)).line_limit(1),
        ui::Spacer(4),
    };
    // The out-of-date badge replaces the counts, whatever showCounts says, so old figures are not
    // presented as current.
    if (summary.stale) {
        items.push_back(TimetableStaleBadge(summary.locale, summary.todayKey));
    } else if (showCounts) {
        // The overdue count appears from 1 upward, while the due count is added even when it is 0.
        if (summary.overdue >= 1)
            items.push_back(Text(calendarOverdue(summary.locale, summary.overdue))
                                .font(Font::caption2().weight(FontWeight::semibold))
                                .foreground_style(DashboardPalette::overdue)
                                .line_limit(1));
        items.push_back(Text(calendarDue(summary.locale, summary.openThisMonth))
                            .font(Font::caption2())
                            .foreground_style(DashboardPalette::sectionLabel)
                            .line_limit(1));
    }
    return ui::HStack({.alignment = VerticalAlignment::first_text_baseline, .spacing = 6}, std::move(items));
}

// Serves both kinds of row. A count of at least 1 turns it into the overdue row, which outranks
// the today styling; with 0 the row describes the day itself.
View CalendarUpcomingRow(const CalendarWidgetDay& day, TimetableLocale locale, std::int64_t overdueCount) {
    const bool overdue = overdueCount >= 1;
    const Color numberColor = overdue       ? DashboardPalette::overdue
                              : day.isToday ? DashboardPalette::today
                                            : Color::primary();
    // The overdue label states the total over all overdue days although the number beside it
    // belongs to one day. Today's row says only \"Today\", leaving its amount to the dots.
    std::string label = overdue       ? calendarOverdue(locale, overdueCount)
                        : day.isToday ? std::string(korean(locale) ? "오늘" : "Today")
                                      : calendarDue(locale, day.open);
    const Color dotColor = overdueCount > 0 ? DashboardPalette::overdue
                           : day.isToday    ? DashboardPalette::today
                                            : DashboardPalette::soon;
    // The larger of the two counts decides, so an overdue day with 1 open item and a total of 4
    // shows four dots. Nine items stop at five dots, and a negative count would give none.
    const std::int64_t count = std::clamp<std::int64_t>(std::max(day.open, overdueCount), 0, 5);
    std::vector<View> dots;
    for (std::int64_t i = 0; i < count; ++i) dots.push_back(Circle().fill(dotColor).frame(5, 5));

    return ui::HStack(
               {.alignment = VerticalAlignment::center, .spacing = 8},
               {
                   Text(std::to_string(day.number) + (korean(locale) ? "일" : ""))
                       .font(Font::caption().weight(FontWeight::semibold).monospaced_digit())
                       .foreground_style(numberColor)
                       .frame({.width = 30, .alignment = Alignment::leading})
                       .line_limit(1)
                       .minimum_scale_factor(0.7),
                   Text(std::move(label))
                       .font(Font::caption())
                       .foreground_style(overdue ? DashboardPalette::overdue : DashboardPalette::sectionLabel)
                       .line_limit(1)
                       .minimum_scale_factor(0.8),
                   ui::Spacer(0),
                   ui::HStack({.alignment = VerticalAlignment::center, .spacing = 2}, std::move(dots)),
               })
        .accessibility_element(ui::AccessibilityChildBehavior::combine);
}

// ---- family layouts ----------------------------------------------------------------

View CalendarSmallView(const CalendarWidgetSummary& summary) {
    const bool ko = korean(summary.locale);
    // Stale again takes precedence over the overdue count. If neither applies the view stays empty
    // and the month name stands alone in its row.
    View trailing;
    if (summary.stale)
        trailing = TimetableStaleBadge(summary.locale, summary.todayKey);
    else if (summary.overdue > 0)
        trailing = Text(calendarOverdue(summary.locale, summary.overdue))
                       .font(Font::caption2().weight(FontWeight::semibold))
                       .foreground_style(DashboardPalette::overdue)
                       .line_limit(1);

    // The footer carries the month's open count, which is why this layout needs no CalendarHeader:
    // its top row shows the month name without the year or a due count.
    View footer =
        summary.openThisMonth == 0
            ? Text(ko ? "이번 달 마감이 없어요" : "Nothing due this month")
                  .font(Font::caption2())
                  .foreground_style(DashboardPalette::sectionLabel)
                  .line_limit(1)
            : ui::HStack(
                  {.alignment = VerticalAlignment::center, .spacing = 4},
                  {
                      Text(std::to_string(summary.openThisMonth))
                          .font(
                              Font::system(22, FontWeight::semibold, FontDesign::rounded).monospaced_digit())
                          .line_limit(1)
                          .minimum_scale_factor(0.6),
                      Text(ko ? "이번 달 마감" : "Due this month")
                          .font(Font::caption2())
                          .foreground_style(DashboardPalette::sectionLabel)
                          .line_limit(1),
                  });

    return ui::VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 6},
        {
            ui::HStack({.alignment = VerticalAlignment::first_text_baseline},
                       {
                           Text(summary.monthLabel()).font(Font::headline().weight(FontWeight::semibold)),
                           ui::Spacer(0),
                           trailing,
                       }),
            CalendarWeekStrip(summary),
            ui::Spacer(0),
            footer,
        });
}

// The compact grid uses 1-point gaps instead of 2, which leaves more of the low widget's height to
// the discs.
View CalendarMediumView(const CalendarWidgetSummary& summary) {
    return ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                      {
                          CalendarHeader(summary, true),
                          CalendarMonthGrid(summary, true, 28),
                      });
}

View CalendarLargeView(const CalendarWidgetSummary& summary, bool extraLarge) {
    const bool ko = korean(summary.locale);
    View list;
    if (summary.upcoming.empty()) {
        list = Text(ko ? "이번 달 마감이 없어요" : "Nothing due this month")
                   .font(Font::caption())
                   .foreground_style(DashboardPalette::sectionLabel);
    } else {
        std::vector<View> rows;
        // The total and the day are separate fields, so both are checked before the day is
        // dereferenced. This row goes in first and therefore stands above the coming days.
        if (summary.overdue > 0 && summary.overdueDay) {
            if (auto link = MonthCalendar::dayDeepLink(summary.overdueDay->key))
                rows.push_back(
                    ui::Link(link->absoluteString,
                             CalendarUpcomingRow(*summary.overdueDay, summary.locale, summary.overdue)));
        }
        for (const auto& day : summary.upcoming) {
            // Passing 0 keeps a coming day out of the overdue styling. If its key forms no link,
            // the row is still listed, just without one.
            View row = CalendarUpcomingRow(day, summary.locale, 0);
            if (auto link = MonthCalendar::dayDeepLink(day.key))
                rows.push_back(ui::Link(link->absoluteString, row));
            else
                rows.push_back(row);
        }
        list = ui::VStack({.spacing = 5}, std::move(rows));
    }

    // The grid fills whatever it is offered, so its height is capped to leave room for the list.
    // At 200 points five rows work out at 30.8 and are held at 28, while six rows give 24.5. At
    // 300 points both five and six rows reach the 40-point limit.
    return ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                      {
                          CalendarHeader(summary, true),
                          CalendarMonthGrid(summary, false, extraLarge ? 40 : 28)
                              .frame({.max_height = extraLarge ? 300.0 : 200.0}),
                          ui::Divider(),
                          Text(ko ? "다가오는 마감" : "Coming up")
                              .font(Font::caption().weight(FontWeight::semibold))
                              .foreground_style(DashboardPalette::sectionLabel),
                          list,
                          ui::Spacer(0),
                      });
}

// ---- widget and entry view ---------------------------------------------------------

View CalendarNeedsAppView(TimetableLocale locale) {
    // The line limit is lifted so the request can wrap in a narrow widget instead of being
    // truncated.
    return ui::VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 8},
               {
                   ui::Image("calendar").font(Font::title2()).foreground_style(DashboardPalette::today),
                   Text(korean(locale) ? "앱을 열어 달력을 갱신하세요"
                                       : "Open the app to refresh the calendar")
                       .font(Font::caption())
                       .foreground_style(DashboardPalette::sectionLabel)
                       .multiline_text_alignment(ui::TextAlignment::leading)
                       .line_limit(std::nullopt),
               })
        .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading});
}

View CalendarWidgetEntryView(const CalendarWidgetEntry& entry) {
    // The family is read inside the modifiers: the host finds the container
    // background only on the wrappers at the top of the tree, not through a
    // reader.
    View content = ui::EnvironmentReader([content = entry.content](const ui::Environment& environment) {
        // The needs-app view takes its language from the content itself, since there is no summary
        // to read a locale from.
        if (const auto& summary = content.summary()) return familyLayout(*summary, environment.widget_family);
        return CalendarNeedsAppView(content.locale());
    });
    // Each step wraps the previous result, so the order matters: the redaction is applied before
    // the background is added, and the link ends up outermost.
    content = content.dynamic_type_size_cap(ui::DynamicTypeSize::xx_large);
    content = widgetPlaceholderRedaction(content, entry.redacted);
    content = dashboardWidgetBackground(content, false);
    // This general calendar address serves when the entry has no summary, as in the needs-app
    // view, or when the summary has no link of its own.
    std::string url = "plumeboard://calendar?view=calendar";
    if (const auto& summary = entry.content.summary(); summary && summary->deepLink)
        url = summary->deepLink->absoluteString;
    return content.widget_url(std::move(url));
}

}  // namespace pb::liveactivity
