#pragma once
// The work dashboard's views: the count chip, the two bar charts and the
// spotlight row, the small, medium and large layouts, the view that asks the
// user to open the desktop program, and the entry view. Views are plain values built from
// the summary; they read no clock and load nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "liveactivity/Widget/PlumeboardDashboardModel.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

// ---- components -------------------------------------------------------------

// A tinted dot, the count and the label in a tinted capsule.
ui::View DashboardCountChip(std::string label, std::int64_t count, ui::Color tint, bool compact);

// One bar per day scaled to the largest value (at least 1), never lower than
// 2 points; the last bar is live when highlighted.
ui::View DashboardHistoryBars(const std::vector<std::int64_t>& values, double height, bool highlightLast,
                              TimetableLocale locale);
// As the history bars: today's bar first in the today tint, the rest soon.
ui::View DashboardForecastBars(const std::vector<std::int64_t>& values, double height,
                               TimetableLocale locale);

// The state's symbol (with a badge while in progress), the title, the note
// title when asked for, and the short due text.
ui::View DashboardSpotlightRow(const DashboardWidgetSpotlight& item, TimetableLocale locale, bool compact,
                               bool showsNote);
// "9/5" for a ten-character due day, else the state's word ("" for soon).
std::string dashboardDueLabel(const DashboardWidgetSpotlight& item, TimetableLocale locale);

// ---- layouts ----------------------------------------------------------------

ui::View DashboardSmallView(const DashboardWidgetSummary& summary);
ui::View DashboardMediumView(const DashboardWidgetSummary& summary);
// extraLarge shows 7 spotlight rows and 5 assignees instead of 3 and 2.
ui::View DashboardLargeView(const DashboardWidgetSummary& summary, bool extraLarge);
ui::View DashboardNeedsAppView(TimetableLocale locale);

// The root view of an entry: the family's layout (read from the
// environment) or the needs-app view, with the text-size cap, the
// placeholder redaction, the backdrop and the widget's link.
ui::View DashboardWidgetEntryView(const DashboardWidgetEntry& entry);

}  // namespace pb::liveactivity
