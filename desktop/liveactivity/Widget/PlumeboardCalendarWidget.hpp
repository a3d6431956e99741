#pragma once
// The due-date calendar widget as the widget host sees it: its timeline
// provider (one entry per timeline) and its configuration.

#include <optional>
#include <string_view>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_timeline_provider.hpp"
#include "liveactivity/Widget/PlumeboardCalendarModel.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

class CalendarTimelineProvider final
    : public WidgetTimelineProvider<CalendarTimelineProvider, CalendarWidgetEntry> {
public:
    static std::string_view widgetKind() { return PlumeboardWidgetSnapshot::MonthCalendar::widgetKind; }
    static CalendarWidgetContent sample(TimetableLocale locale);
    static std::optional<CalendarWidgetContent> stored(const PlumeboardWidgetSnapshot& snapshot, double now);
};

class PlumeboardCalendarWidget final : public widgetkit::Widget {
public:
    static const std::vector<widgetkit::WidgetFamily>& families();
    widgetkit::StaticConfiguration body() const override;
};

}  // namespace pb::liveactivity
