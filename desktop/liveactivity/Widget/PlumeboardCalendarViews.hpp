#pragma once
// The calendar widget's views: the day disc, the weekday titles, the month
// grid and the week strip; the header and the coming-up row; the small,
// medium and large layouts; the needs-app view and the entry view. Each is a
// pure function of the view model (PlumeboardCalendarWidget.hpp) and draws
// with the dashboard palette.

#include <string>
#include <vector>

#include "liveactivity/Widget/PlumeboardCalendarModel.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

// One day: a disc of side `size` (the overdue fill or today's ring, the
// number or a check mark) over a row of up to three dots, spoken as one
// element with calendarDayLabel.
ui::View CalendarDayCell(const CalendarWidgetDay& day, double size, TimetableLocale locale);

// The column titles, equal widths, hidden from accessibility.
ui::View CalendarWeekdayHeader(const std::vector<std::string>& symbols);

// The disc side for `rows` rows in `height` points: the rows share the height
// left under the 11-point titles, less 5 points each for the dots, never
// below 11 nor above `maxCellSize`.
double calendarGridCellSize(double height, std::size_t rows, bool compact, double maxCellSize);

// The whole month, rows of seven under the titles; each day links to its day
// in the desktop program's calendar. Fills the space it is given.
ui::View CalendarMonthGrid(const CalendarWidgetSummary& summary, bool compact, double maxCellSize);

// The week of the small layout: titles over seven slots of 22-point discs.
ui::View CalendarWeekStrip(const CalendarWidgetSummary& summary);

// The month title, and on the right the out-of-date badge or (with
// `showCounts`) the overdue and due counts.
ui::View CalendarHeader(const CalendarWidgetSummary& summary, bool showCounts);

// One line of the coming-up list: the day, what is due or overdue, up to five
// dots. `overdueCount` is 0 for a coming day, the overdue total for the
// overdue row.
ui::View CalendarUpcomingRow(const CalendarWidgetDay& day, TimetableLocale locale, std::int64_t overdueCount);

ui::View CalendarSmallView(const CalendarWidgetSummary& summary);
ui::View CalendarMediumView(const CalendarWidgetSummary& summary);
ui::View CalendarLargeView(const CalendarWidgetSummary& summary, bool extraLarge);

// The calendar symbol over the request to open the desktop program.
ui::View CalendarNeedsAppView(TimetableLocale locale);

// The root view of an entry: the layout for the environment's family (or the
// needs-app view), the text size capped at xxLarge, the placeholder
// redaction, the dashboard background and the month link.
ui::View CalendarWidgetEntryView(const CalendarWidgetEntry& entry);

}  // namespace pb::liveactivity
