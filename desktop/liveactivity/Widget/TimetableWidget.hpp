#pragma once
// The timetable widget as the widget host sees it: its configuration and its
// timeline provider, whose entries fall on the start and end minutes of the
// day's unfinished blocks so the widget moves on without a reload.

#include <cstddef>
#include <optional>
#include <string_view>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_timeline_provider.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/widgetkit/timeline.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

class TimetableTimelineProvider final
    : public WidgetTimelineProvider<TimetableTimelineProvider, TimetableWidgetEntry> {
public:
    // At most this many entries after the one at now.
    static constexpr std::size_t maxBoundaryEntries = 47;

    static std::string_view widgetKind() { return PlumeboardWidgetSnapshot::widgetKind; }
    // The sample day, never stale.
    static TimetableWidgetContent sample(TimetableLocale locale);
    // The adapter's day; none (needsApp) for another version.
    static std::optional<TimetableWidgetContent> stored(const PlumeboardWidgetSnapshot& snapshot, double now);
    // In place of the shared one-entry timeline: timeline() in the device's
    // calendar.
    static widgetkit::Timeline<TimetableWidgetEntry> timelineOf(const TimetableWidgetContent& content,
                                                                double now);

    // An entry at now, then one at each start and end minute of the day's
    // unfinished blocks that falls after now and before the next local
    // midnight (at most 47). Reloads after 30 minutes or at that midnight,
    // whichever is first; 15 minutes after now while the app must be opened.
    // When the calendar cannot find the start of now's day there are no
    // boundary entries and the next midnight is taken as now + 86400 s.
    static widgetkit::Timeline<TimetableWidgetEntry> timeline(const TimetableWidgetContent& content,
                                                              double now,
                                                              const foundation::GregorianCalendar& calendar);
};

class TimetableWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

}  // namespace pb::liveactivity
