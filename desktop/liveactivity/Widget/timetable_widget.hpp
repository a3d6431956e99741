#pragma once
// The timetable widget as the widget host sees it: its configuration and its
// timeline provider, whose entries fall on the start and end minutes of the
// day's unfinished blocks so the widget moves on without a reload.

#include <functional>

#include "liveactivity/Widget/timetable_model.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/widgetkit/timeline.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

class TimetableTimelineProvider final : public widgetkit::TimelineProvider<TimetableWidgetEntry> {
public:
    // At most this many entries after the one at now.
    static constexpr std::size_t maxBoundaryEntries = 47;

    // The sample day in the device's language, redacted.
    TimetableWidgetEntry placeholder(const widgetkit::TimelineProviderContext& context) override;
    // The sample day in the gallery, else the stored day; writes no receipt.
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(TimetableWidgetEntry)>& completion) override;
    // Writes the render receipt, then the timeline of the stored day.
    void getTimeline(
        const widgetkit::TimelineProviderContext& context,
        const std::function<void(widgetkit::Timeline<TimetableWidgetEntry>)>& completion) override;

    // An entry at now, then one at each start and end minute of the day's
    // unfinished blocks that falls after now and before the next local
    // midnight (at most 47). Reloads after 30 minutes or at that midnight,
    // whichever is first; 15 minutes after now while the app must be opened.
    // When the calendar cannot find the start of now's day there are no
    // boundary entries and the next midnight is taken as now + 86400 s.
    static widgetkit::Timeline<TimetableWidgetEntry> timeline(const TimetableWidgetContent& content,
                                                              double now,
                                                              const foundation::GregorianCalendar& calendar);

private:
    static TimetableWidgetContent currentContent();
};

class TimetableWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

}  // namespace pb::liveactivity
