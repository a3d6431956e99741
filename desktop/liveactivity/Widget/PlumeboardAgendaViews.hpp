#pragma once
// The agenda widget's views: the day list with its headers and entry rows,
// the month title and grid, the two family layouts, the needs-app view and
// the entry view, plus the agenda's texts.
//
// The list and the grid read the size they are offered (a geometry reader)
// and plan again on every layout pass; they keep no state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_url.hpp"
#include "liveactivity/Widget/PlumeboardAgendaModel.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

// ---- texts ---------------------------------------------------------------------

// "일" ... "토" / "Sun" ... "Sat"; indices outside 0...6 clamped.
std::string agendaWeekday(TimetableLocale locale, std::int64_t weekday);
// "오늘" / "Today", "내일" / "Tomorrow", else "수 23" / "Wed 23".
std::string agendaDayTitle(TimetableLocale locale, const AgendaWidgetDay& day);
// Today and tomorrow only: "23 수" / "Wed 23".
std::optional<std::string> agendaDaySubtitle(TimetableLocale locale, const AgendaWidgetDay& day);
// "지남 2" / "2 late".
std::string agendaOverdue(TimetableLocale locale, std::int64_t count);
// Title, holiday, "no events" and the left-out count, joined by ", ".
std::string agendaSpokenDay(TimetableLocale locale, const AgendaSection& section);

// ---- list ----------------------------------------------------------------------

// The environment flag that switches every agenda link; on unless set.
inline constexpr std::string_view agendaLinksEnabledKey = "agendaLinksEnabled";
inline constexpr double agendaLineHeight = 15;

// The label in a link to `destination` when links are enabled and there is
// a destination; the label alone otherwise.
ui::View AgendaLink(const std::optional<WidgetURL>& destination, const ui::View& label);

ui::View AgendaHolidayPill(const std::string& name);
ui::View AgendaItemRow(const AgendaWidgetItem& item, double timeWidth);
ui::View AgendaDayHeader(const AgendaSection& section, TimetableLocale locale);
ui::View AgendaSectionView(const AgendaSection& section, TimetableLocale locale);

// 29 when a shown entry starts at 10:00 or later, else 23.
double agendaTimeWidth(const AgendaSection& section);

struct AgendaListPlan {
    std::optional<std::vector<AgendaWidgetDay>> days;  // none: all the summary's days
    std::int64_t alwaysShow = 1;
    std::int64_t minLaterDays = 0;
    std::int64_t maxLaterDays = 0;
    double sectionGap = 0;
};

// The sections the list shows in `height`: the largest budget whose lines and
// gaps fit, else none.
std::vector<AgendaSection> agendaListSections(const std::vector<AgendaWidgetDay>& days, double height,
                                              const AgendaListPlan& plan);
ui::View AgendaListView(const AgendaWidgetSummary& summary, const AgendaListPlan& plan);

// ---- month ---------------------------------------------------------------------

ui::View AgendaMonthHeader(const AgendaWidgetSummary& summary);
// The week rows' height for an offered grid height: (height − 12) shared by
// the rows, capped by `maxRowHeight`, at least 11.
double agendaGridRowHeight(double height, double maxRowHeight, std::size_t rowCount);
ui::View AgendaMonthGridView(const AgendaWidgetSummary& summary, double maxRowHeight, bool linked);
ui::View AgendaGridDay(const AgendaGridCell& cell, double height);

// ---- widget --------------------------------------------------------------------

ui::View AgendaMediumView(const AgendaWidgetSummary& summary);
ui::View AgendaLargeView(const AgendaWidgetSummary& summary);
ui::View AgendaNeedsAppView(TimetableLocale locale);
// The view for the entry's content and the environment's family, with the
// text-size cap, redaction, background and widget link.
ui::View AgendaWidgetEntryView(const AgendaWidgetEntry& entry);

}  // namespace pb::liveactivity
