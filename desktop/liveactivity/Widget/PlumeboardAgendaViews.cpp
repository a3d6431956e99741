/*
 * Builds the agenda widget's views from a timeline entry. The entry view picks the medium or large
 * layout, or the request to open the app, and then adds redaction, background and the link of the
 * whole widget. Both layouts combine the month grid with day lists, whose contents are planned
 * inside a geometry reader because the height is known only there. Day headers and entry rows are
 * all agendaLineHeight tall, the unit in which the planner's lines are counted, so a change to a
 * row's height must go through that constant.
 */
#include "liveactivity/Widget/PlumeboardAgendaViews.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <memory>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/timetable_visuals.hpp"
#include "platform/ui/font.hpp"

namespace pb::liveactivity {
namespace {

using namespace ui;

using Snapshot = PlumeboardWidgetSnapshot;

bool korean(TimetableLocale locale) {
    return locale == TimetableLocale::ko;
}

std::string noEvents(TimetableLocale locale) {
    return korean(locale) ? "일정 없음" : "No events";
}

// Callers fix one side of the frame, 0.5 wide or 0.5 high, and leave the other to the layout.
View separator(FrameSpec frame) {
    return Rectangle().fill(Color::primary().opacity(0.1)).frame(frame);
}

}  // namespace

// ---- texts ---------------------------------------------------------------------

std::string agendaWeekday(TimetableLocale locale, std::int64_t weekday) {
    static constexpr std::array<const char*, 7> ko = {"일", "월", "화", "수", "목", "금", "토"};
    static constexpr std::array<const char*, 7> en = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // The clamp keeps the index inside both tables; a weekday of 7 reads as Saturday.
    auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(weekday, 0, 6));
    return korean(locale) ? ko[index] : en[index];
}

// Only the first two offsets get a word; from offset 2 on the title carries the date itself, as in
// "Mon 28".
std::string agendaDayTitle(TimetableLocale locale, const AgendaWidgetDay& day) {
    if (day.offset == 0) return korean(locale) ? "오늘" : "Today";
    if (day.offset == 1) return korean(locale) ? "내일" : "Tomorrow";
    return fmt::format("{} {}", agendaWeekday(locale, day.weekday), day.number);
}

// Gives the date that the words "Today" and "Tomorrow" leave out, such as "Wed 23" or "23 수".
// Later days have it in their title already, so they get none.
std::optional<std::string> agendaDaySubtitle(TimetableLocale locale, const AgendaWidgetDay& day) {
    if (day.offset > 1) return std::nullopt;
    if (korean(locale)) return fmt::format("{} {}", day.number, agendaWeekday(locale, day.weekday));
    return fmt::format("{} {}", agendaWeekday(locale, day.weekday), day.number);
}

std::string agendaOverdue(TimetableLocale locale, std::int64_t count) {
    return korean(locale) ? fmt::format("지남 {}", count) : fmt::format("{} late", count);
}

// Replaces the header's separate texts for a screen reader. An empty holiday is read in full, "Fri
// 25, Chuseok, No events", although the header shows only the holiday's name.
std::string agendaSpokenDay(TimetableLocale locale, const AgendaSection& section) {
    std::vector<std::string> parts = {agendaDayTitle(locale, section.day)};
    if (section.day.holiday) parts.push_back(*section.day.holiday);
    if (section.day.total == 0) parts.push_back(noEvents(locale));
    if (section.hidden > 0)
        parts.push_back(korean(locale) ? fmt::format("외 {}개", section.hidden)
                                       : fmt::format("{} more", section.hidden));
    return fmt::format("{}", fmt::join(parts, ", "));
}

// ---- list ----------------------------------------------------------------------

View AgendaLink(const std::optional<WidgetURL>& destination, const View& label) {
    if (!destination) return label;
    // The flag is looked up in the environment when the view is resolved, so a surrounding view
    // can switch off all links below it; unset means on. The closure holds copies because it can
    // run after the arguments are gone.
    return EnvironmentReader([url = destination->absoluteString, label](const Environment& environment) {
        if (!environment.flag(agendaLinksEnabledKey, true)) return label;
        return Link(url, label);
    });
}

View AgendaHolidayPill(const std::string& name) {
    return Text(name)
        .font(Font::system(9.5, FontWeight::semibold))
        .foreground_style(DashboardPalette::overdue)
        .line_limit(1)
        .padding(edges::horizontal, 5)
        .padding(edges::vertical, 1)
        .background(DashboardPalette::overdue.opacity(0.13), Capsule())
        // Its ideal width when the header has room; otherwise the name is
        // cut first, so the capsule and the markers after it stay whole.
        .fixed_size(false, true);
}

View AgendaItemRow(const AgendaWidgetItem& item, double timeWidth) {
    // A missing colour and a text that is not a colour end the same way: the bar takes the
    // secondary colour.
    std::optional<Color> tint = item.colorHex ? colorFromWidgetHex(*item.colorHex) : std::nullopt;
    Color bar = tint.value_or(Color::secondary());
    // An entry without a start time has no time column at all, so its title begins right after the
    // bar.
    View time = EmptyView();
    // The text keeps its natural width inside a slot of timeWidth, so the titles of all timed rows
    // in a section start at the same place.
    if (auto label = item.timeLabel())
        time = Text(*label)
                   .font(Font::system(10, FontWeight::medium).monospaced_digit())
                   .foreground_style(DashboardPalette::sectionLabel)
                   .line_limit(1)
                   .fixed_size()
                   .frame({.width = timeWidth, .alignment = Alignment::leading});
    // The spacer takes the leftover width and keeps short titles at the leading edge. The fixed
    // height makes the row exactly one planner line.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                  {
                      RoundedRectangle(1.25).fill(bar).frame(2.5, 10).opacity(item.done ? 0.35 : 1),
                      time,
                      Text(item.title)
                          .font(Font::system(11.5, item.done ? FontWeight::regular : FontWeight::medium))
                          .strikethrough(item.done, Color::secondary())
                          .foreground_style(item.done ? Color::secondary() : Color::primary())
                          .line_limit(1),
                      Spacer(0),
                  })
        .frame({.height = agendaLineHeight})
        .accessibility_element(AccessibilityChildBehavior::combine);
}

View AgendaDayHeader(const AgendaSection& section, TimetableLocale locale) {
    const AgendaWidgetDay& day = section.day;
    Color titleColor = Color::primary();
    // Today's colour wins even when today is a holiday or a Sunday. Saturdays get no colour of
    // their own here, unlike in the month grid.
    if (day.offset == 0)
        titleColor = DashboardPalette::today;
    else if (day.holiday || day.weekday == 0)
        titleColor = DashboardPalette::overdue;

    // The title, date and counters are held at their natural width, so when the header runs short
    // the holiday pill is the part that gives way.
    std::vector<View> children = {
        Text(agendaDayTitle(locale, day))
            .font(Font::system(11.5, FontWeight::bold))
            .foreground_style(titleColor)
            .fixed_size(),
    };
    if (auto subtitle = agendaDaySubtitle(locale, day))
        children.push_back(Text(*subtitle)
                               .font(Font::system(10, FontWeight::medium).monospaced_digit())
                               .foreground_style(DashboardPalette::sectionLabel)
                               .fixed_size());
    if (day.holiday) children.push_back(AgendaHolidayPill(*day.holiday));
    // Divides the header: what follows is pushed to the trailing edge, with at least 2 points
    // between.
    children.push_back(Spacer(2));
    // The overdue count is shown on today's header alone, even if a later day carries one.
    if (day.offset == 0 && day.overdue > 0)
        children.push_back(Text(agendaOverdue(locale, day.overdue))
                               .font(Font::system(9.5, FontWeight::semibold).monospaced_digit())
                               .foreground_style(DashboardPalette::overdue)
                               .fixed_size());
    // At most one of the two texts appears. An empty holiday gets neither, as its name already
    // fills the header and nothing is hidden.
    if (day.total == 0 && !day.holiday)
        children.push_back(Text(noEvents(locale))
                               .font(Font::system(10))
                               .foreground_style(DashboardPalette::sectionLabel)
                               .line_limit(1));
    else if (section.hidden > 0)
        children.push_back(Text(fmt::format("+{}", section.hidden))
                               .font(Font::system(10, FontWeight::medium).monospaced_digit())
                               .foreground_style(DashboardPalette::sectionLabel)
                               .fixed_size());
    // The child texts are withheld from accessibility and the spoken sentence stands in for them;
    // otherwise "+3" would be read without its meaning.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 4}, std::move(children))
        .line_limit(1)
        .frame({.height = agendaLineHeight})
        .accessibility_element(AccessibilityChildBehavior::ignore)
        .accessibility_label(agendaSpokenDay(locale, section));
}

// One width serves the whole section so its titles line up. Minute 600 is 10:00, the first label
// with two hour digits: "9:59" fits the narrow slot, "10:00" needs the wide one. Entries without a
// time count as 0 and never widen it, and hidden entries are not looked at.
double agendaTimeWidth(const AgendaSection& section) {
    bool late = std::any_of(section.items.begin(), section.items.end(),
                            [](const AgendaWidgetItem& item) { return item.startMinute.value_or(0) >= 600; });
    return late ? 29 : 23;
}

View AgendaSectionView(const AgendaSection& section, TimetableLocale locale) {
    auto dayLink = Snapshot::Agenda::dayDeepLink(section.day.key);
    double timeWidth = agendaTimeWidth(section);
    std::vector<View> children = {AgendaLink(dayLink, AgendaDayHeader(section, locale))};
    // The day's link is the fallback for an entry without one; if that is missing too,
    // AgendaLink() leaves the row plain.
    for (const auto& item : section.items)
        children.push_back(AgendaLink(item.link ? item.link : dayLink, AgendaItemRow(item, timeWidth)));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(children));
}

std::vector<AgendaSection> agendaListSections(const std::vector<AgendaWidgetDay>& days, double height,
                                              const AgendaListPlan& plan) {
    std::int64_t budget = AgendaPlanner::lineBudget(height, agendaLineHeight);
    // The planner counts lines but knows nothing of the gaps between sections, so the budget is
    // lowered until both fit. Say lines are 15 points, the gap 3 and the height 120: a budget of 8
    // may yield three sections needing 120 + 6 = 126, which is too much, while 7 lines need 105 +
    // 6 = 111 and are taken.
    for (std::int64_t b = budget; b >= 1; --b) {
        auto sections = AgendaPlanner::plan(days, b, plan.alwaysShow, plan.minLaterDays, plan.maxLaterDays);
        double lines = 0;
        for (const auto& section : sections) lines += 1 + static_cast<double>(section.items.size());
        double gaps = sections.empty() ? 0 : static_cast<double>(sections.size() - 1);
        double needed = agendaLineHeight * lines + plan.sectionGap * gaps;
        // The half point is the same tolerance as in lineBudget(); with different values the two
        // could disagree on a list that fits exactly.
        if (height + 0.5 >= needed) return sections;
    }
    // Not even one line fits, so the list stays blank instead of overflowing.
    return {};
}

View AgendaListView(const AgendaWidgetSummary& summary, const AgendaListPlan& plan) {
    // Summary and plan are captured by value, since the reader runs once the layout knows the size
    // and the references may be gone by then.
    return GeometryReader([summary, plan](const GeometryProxy& proxy) {
        // A plan can bring its own days, as the large layout does to split one summary over two
        // lists.
        const auto& days = plan.days ? *plan.days : summary.days;
        std::vector<View> children;
        for (const auto& section : agendaListSections(days, proxy.size.height, plan))
            children.push_back(AgendaSectionView(section, summary.locale));
        children.push_back(Spacer(0));
        // The spacing must be the same sectionGap that agendaListSections() reckoned with, or the
        // planned sections would no longer fit the height.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = plan.sectionGap},
                      std::move(children))
            .frame(proxy.size.width, proxy.size.height, Alignment::top_leading);
    });
}

// ---- month ---------------------------------------------------------------------

View AgendaMonthHeader(const AgendaWidgetSummary& summary) {
    // The badge's own caption2 setting is nearer to its text than the 9 pt
    // set here, so it wins; the outer setting stays for texts the badge may
    // add without a font.
    View badge = summary.stale ? TimetableStaleBadge(summary.locale, summary.todayKey)
                                     .font(Font::system(9, FontWeight::semibold))
                               : EmptyView();
    // The spacer sends the badge to the trailing edge; a summary that is not stale puts an empty
    // view there.
    return HStack({.alignment = VerticalAlignment::first_text_baseline, .spacing = 4},
                  {
                      Text(summary.monthLabel()).font(Font::system(13, FontWeight::bold)),
                      Text(summary.yearLabel())
                          .font(Font::system(11, FontWeight::medium).monospaced_digit())
                          .foreground_style(DashboardPalette::sectionLabel),
                      Spacer(2),
                      badge,
                  })
        .line_limit(1);
}

double agendaGridRowHeight(double height, double maxRowHeight, std::size_t rowCount) {
    double rows = static_cast<double>(std::max<std::size_t>(rowCount, 1));
    // The 12 points are the line of weekday initials: 11 high plus 1 of padding in
    // AgendaMonthGridView(). A height of 120 with six rows gives 108 / 6 = 18. Under 78 points six
    // rows stop shrinking at 11 each, and the grid grows taller than its space.
    return std::max(11.0, std::min(maxRowHeight, (height - 12) / rows));
}

View AgendaGridDay(const AgendaGridCell& cell, double height) {
    // The text scales with the row: a height of 18 gives 11.16, and the limits hold it between 8.5
    // and 13 in very low or high rows.
    double fs = std::clamp(0.62 * height, 8.5, 13.0);
    FontWeight weight = FontWeight::regular;
    if (cell.isToday)
        weight = FontWeight::bold;
    else if (cell.open > 0 && cell.inMonth)
        weight = FontWeight::semibold;
    // Today never counts as marked, because its capsule already sets it apart and leaves no room
    // for a dot.
    bool marked = cell.open > 0 && !cell.isToday;

    std::vector<View> layers;
    // Added first so that it lies beneath the number. At a height of 18 it is about 21.2 wide and
    // 17 high, so it stays wider than tall around two digits.
    if (cell.isToday)
        layers.push_back(
            Capsule().fill(DashboardPalette::today).frame(std::max(height + 3, 1.9 * fs), height - 1));
    View number = Text(fmt::format("{}", cell.number))
                      .font(Font::system(fs, weight).monospaced_digit())
                      .foreground_style(cell.numberColor())
                      .line_limit(1)
                      .minimum_scale_factor(0.7);
    layers.push_back(marked ? number.offset(0, -1) : number);
    // An open count on a past day gets the overdue colour, on a coming day the softer one. The
    // offset is from the centre: at a height of 18 the dot sits 7 points down and spans 5.5 to
    // 8.5, just inside the lower edge at 9.
    if (marked && cell.inMonth)
        layers.push_back(Circle()
                             .fill(cell.isPast ? DashboardPalette::overdue : DashboardPalette::soon)
                             .frame(3, 3)
                             .offset(0, height / 2 - 2));
    // The flexible width lets the seven cells of a row share it evenly, while the height stays
    // fixed for all rows.
    return ZStack(Alignment::center, std::move(layers))
        .frame({.max_width = infinity})
        .frame({.height = height});
}

View AgendaMonthGridView(const AgendaWidgetSummary& summary, double maxRowHeight, bool linked) {
    return GeometryReader([summary, maxRowHeight, linked](const GeometryProxy& proxy) {
        auto rows = summary.rows();
        double rowHeight = agendaGridRowHeight(proxy.size.height, maxRowHeight, rows.size());

        // The column of today, used to tint its weekday initial. It stays empty when no cell is
        // today, and an empty value equals no column index below.
        std::optional<int> todayColumn;
        for (const auto& cell : summary.cells)
            if (cell.isToday) {
                todayColumn = cell.weekday;
                break;
            }
        std::vector<View> initials;
        const auto& symbols = summary.weekdaySymbols();
        for (int i = 0; i < 7; ++i) {
            Color color = DashboardPalette::sectionLabel;
            // Tested before the weekend colours, so a Saturday or Sunday that is today takes
            // today's colour.
            if (todayColumn == i)
                color = DashboardPalette::today;
            else if (i == 6)
                color = DashboardPalette::progress.opacity(0.9);
            else if (i == 0)
                color = DashboardPalette::overdue.opacity(0.8);
            initials.push_back(Text(symbols[static_cast<std::size_t>(i)])
                                   .font(Font::system(8.5, FontWeight::semibold))
                                   .foreground_style(color)
                                   .frame({.max_width = infinity}));
        }

        // The height of 11 and the padding of 1 are the 12 points agendaGridRowHeight() subtracts;
        // change them together.
        std::vector<View> children = {
            HStack({.alignment = VerticalAlignment::center, .spacing = 0}, std::move(initials))
                .frame({.height = 11})
                .padding(edges::bottom, 1)};
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<View> cells;
            for (const auto& cell : rows[r]) {
                // Without linking the destination is none, and AgendaLink() returns the bare cell.
                auto link = linked ? Snapshot::MonthCalendar::dayDeepLink(cell.key) : std::nullopt;
                cells.push_back(AgendaLink(link, AgendaGridDay(cell, rowHeight)));
            }
            bool current = summary.currentWeek && static_cast<std::size_t>(*summary.currentWeek) == r;
            // Every row has the background, fully transparent except in the current week, so all
            // rows are built alike.
            children.push_back(
                HStack({.alignment = VerticalAlignment::center, .spacing = 0}, std::move(cells))
                    .background(RoundedRectangle(5).fill(Color::primary().opacity(current ? 0.075 : 0))));
        }
        // Takes the height left over when the rows are capped at maxRowHeight, which keeps the
        // grid at the top.
        children.push_back(Spacer(0));
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(children))
            .frame(proxy.size.width, proxy.size.height)
            .accessibility_element(AccessibilityChildBehavior::contain)
            .accessibility_label(summary.yearLabel() + " " + summary.monthLabel());
    });
}

// ---- widget --------------------------------------------------------------------

View AgendaMediumView(const AgendaWidgetSummary& summary) {
    // Both halves may grow without limit, so they share the width around the separator. The list
    // holds two leading days, tries to secure one later day, and allows five in all, which
    // together make the adapter's limit of seven.
    return HStack({.alignment = VerticalAlignment::top, .spacing = 10},
                  {
                      VStack({.alignment = HorizontalAlignment::leading, .spacing = 3},
                             {
                                 AgendaMonthHeader(summary),
                                 AgendaMonthGridView(summary, 17, true),
                             })
                          .frame({.max_width = infinity}),
                      separator({.width = 0.5}),
                      AgendaListView(summary, {.days = std::nullopt,
                                               .alwaysShow = 2,
                                               .minLaterDays = 1,
                                               .maxLaterDays = 5,
                                               .sectionGap = 3})
                          .frame({.max_width = infinity}),
                  });
}

View AgendaLargeView(const AgendaWidgetSummary& summary) {
    std::vector<AgendaWidgetDay> first;
    std::vector<AgendaWidgetDay> later;
    // front() needs at least one day; with none both lists stay empty and draw nothing.
    if (!summary.days.empty()) {
        first.push_back(summary.days.front());
        later.assign(summary.days.begin() + 1, summary.days.end());
    }
    // The first listed day fills the left column alone and the rest the right one. The days keep
    // the offsets the adapter gave them, so the right column still begins with "Tomorrow". Its one
    // leading day and up to five later ones cover the six days that can remain.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {
                      AgendaMonthHeader(summary),
                      AgendaMonthGridView(summary, 18, true).frame({.height = 120}),
                      separator({.height = 0.5}).padding(edges::vertical, 3),
                      HStack({.alignment = VerticalAlignment::top, .spacing = 10},
                             {
                                 AgendaListView(summary, {.days = std::move(first),
                                                          .alwaysShow = 1,
                                                          .minLaterDays = 0,
                                                          .maxLaterDays = 0,
                                                          .sectionGap = 3})
                                     .frame({.max_width = infinity}),
                                 separator({.width = 0.5}),
                                 AgendaListView(summary, {.days = std::move(later),
                                                          .alwaysShow = 1,
                                                          .minLaterDays = 5,
                                                          .maxLaterDays = 5,
                                                          .sectionGap = 3})
                                     .frame({.max_width = infinity}),
                             }),
                  });
}

View AgendaNeedsAppView(TimetableLocale locale) {
    // Lifting the line limit lets the sentence wrap in a narrow widget instead of being cut.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 8},
               {
                   Image("calendar").font(Font::title2()).foreground_style(DashboardPalette::today),
                   Text(korean(locale) ? "앱을 열어 일정을 불러오세요" : "Open the app to load your agenda")
                       .font(Font::caption())
                       .foreground_style(DashboardPalette::sectionLabel)
                       .multiline_text_alignment(TextAlignment::leading)
                       .line_limit(std::nullopt),
               })
        .frame({.max_width = infinity, .max_height = infinity, .alignment = Alignment::top_leading});
}

View AgendaWidgetEntryView(const AgendaWidgetEntry& entry) {
    const AgendaWidgetContent& content = entry.content;
    // The widget family is known only from the environment, so the layout is chosen inside the
    // reader, on a copy of the content.
    View view = EnvironmentReader([content](const Environment& environment) {
        const auto& summary = content.summary();
        // The summary is tested as well as the case, so the layouts below always have a value to
        // dereference.
        if (content.contentCase() == AgendaWidgetContent::Case::needsApp || !summary)
            return AgendaNeedsAppView(content.locale());
        switch (environment.widget_family) {
            case WidgetFamily::system_large:
            case WidgetFamily::system_extra_large:
                return AgendaLargeView(*summary);
            // Every family other than the two large ones gets the medium layout.
            default:
                return AgendaMediumView(*summary);
        }
    });
    view = view.dynamic_type_size_cap(DynamicTypeSize::xx_large);
    // Redaction is applied before the background, so the background is wrapped around the redacted
    // content and not redacted with it.
    view = widgetPlaceholderRedaction(view, entry.redacted);
    view = dashboardWidgetBackground(view, false);
    // The link for taps that hit no inner link. It opens the summary's own day, which may lie
    // behind the real date when the summary is stale; without a summary or a day link the time
    // grid opens with no day named.
    std::optional<WidgetURL> link;
    if (content.summary() && content.contentCase() != AgendaWidgetContent::Case::needsApp)
        link = Snapshot::Agenda::dayDeepLink(content.summary()->todayKey);
    return view.widget_url(link ? link->absoluteString : "plumeboard://calendar?view=timegrid");
}

}  // namespace pb::liveactivity
