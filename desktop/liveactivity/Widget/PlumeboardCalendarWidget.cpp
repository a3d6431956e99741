/*
 * Connects the due-date calendar to the widget host. The configuration names the widget, lists its
 * sizes and pairs the provider with the closure that draws an entry. The provider has two sources,
 * the built-in sample month and the stored snapshot, and both end as the same content type, so the
 * views need not know which was used.
 */
#include "liveactivity/Widget/PlumeboardCalendarWidget.hpp"

#include <memory>
#include <utility>

#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "liveactivity/Widget/PlumeboardCalendarViews.hpp"

namespace pb::liveactivity {

using MonthCalendar = PlumeboardWidgetSnapshot::MonthCalendar;

// ---- provider ------------------------------------------------------------------

CalendarWidgetContent CalendarTimelineProvider::sample(TimetableLocale locale) {
    // Passing false keeps the out-of-date badge off the sample, so it shows its counts.
    return CalendarWidgetContent::sample(CalendarSampleData::summary(locale, false));
}

// The adapter yields none for another version or a missing calendar section, and the result stays
// optional here.
std::optional<CalendarWidgetContent> CalendarTimelineProvider::stored(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    return CalendarWidgetContent::summaryIfAny(CalendarSnapshotAdapter::summary(snapshot, now));
}

// ---- configuration -------------------------------------------------------------

const std::vector<widgetkit::WidgetFamily>& PlumeboardCalendarWidget::families() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<widgetkit::WidgetFamily> families = {widgetkit::WidgetFamily::system_small,
                                                                  widgetkit::WidgetFamily::system_medium,
                                                                  widgetkit::WidgetFamily::system_large};
    return families;
}

widgetkit::StaticConfiguration PlumeboardCalendarWidget::body() const {
    // The language is read once per call, so name and description always match.
    const bool korean = TimetableWidgetCopy::isKorean();
    return widgetkit::StaticConfiguration(
               MonthCalendar::widgetKind, std::make_shared<CalendarTimelineProvider>(),
               [](const CalendarWidgetEntry& entry) { return CalendarWidgetEntryView(entry); })
        .configurationDisplayName(korean ? "마감 달력" : "Due calendar")
        .description(
            korean ? "이번 달 날짜마다 마감이 몇 개인지 달력으로 봐요. 날짜를 누르면 그날 캘린더가 열려요."
                   : "See how many tasks are due on each day this month. Tap a day to open it in "
                     "the calendar.")
        .supportedFamilies(families());
}

}  // namespace pb::liveactivity
