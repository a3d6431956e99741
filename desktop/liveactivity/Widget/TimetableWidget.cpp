/*
 * Turns one day's content into dated widget entries and declares the widget that shows them. A
 * snapshot becomes content through the adapter, timelineOf supplies the device calendar, and
 * timeline copies the same content into each entry, so entries differ only in their date. No state
 * is kept between calls; the results depend on the arguments, the calendar and the locale.
 */
#include "liveactivity/Widget/TimetableWidget.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "liveactivity/Widget/TimetableViews.hpp"

namespace pb::liveactivity {

TimetableWidgetContent TimetableTimelineProvider::sample(TimetableLocale locale) {
    return TimetableWidgetContent::sample(TimetableSampleData::day(locale, false));
}

std::optional<TimetableWidgetContent> TimetableTimelineProvider::stored(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    auto day = TimetableSnapshotAdapter::day(snapshot, now);
    if (!day) return std::nullopt;
    return TimetableWidgetContent::ofDay(std::move(*day));
}

widgetkit::Timeline<TimetableWidgetEntry> TimetableTimelineProvider::timelineOf(
    const TimetableWidgetContent& content, double now) {
    return timeline(content, now, foundation::GregorianCalendar::device());
}

widgetkit::Timeline<TimetableWidgetEntry> TimetableTimelineProvider::timeline(
    const TimetableWidgetContent& content, double now, const foundation::GregorianCalendar& calendar) {
    const auto dayStart = calendar.start_of_day(now);
    const double nextMidnight = nextLocalMidnight(now, calendar);

    std::vector<double> dates = {now};
    const TimetableWidgetDay* day = content.shownDay();
    if (day && dayStart) {
        // The ordered set merges shared boundaries and yields them in ascending order: blocks 540
        // to 600 and 600 to 690 give 540, 600, 690. The cap below therefore drops the latest
        // minutes, not the nearest.
        std::set<std::int64_t> minutes;
        for (const auto& block : day->blocks) {
            if (block.done) continue;
            minutes.insert(block.startMinute);
            minutes.insert(block.endMinute);
        }
        std::size_t kept = 0;
        for (std::int64_t minute : minutes) {
            // Counts entries kept rather than minutes visited, so boundaries already past don't
            // use up the cap.
            if (kept == maxBoundaryEntries) break;
            // In doubles: a minute far outside the day lands far outside the
            // kept range instead of overflowing.
            const double t = *dayStart + static_cast<double>(minute) * 60.0;
            // Both ends are strict. With now at dayStart + 36000, minute 600 equals now and is
            // already covered by the first entry, while 690 is kept.
            if (t > now && t < nextMidnight) {
                dates.push_back(t);
                ++kept;
            }
        }
    }

    widgetkit::Timeline<TimetableWidgetEntry> out;
    for (double date : dates) out.entries.push_back({date, content, false});
    // Ten minutes before midnight the 600 s left win over 1800 s; the needsApp wait isn't cut at
    // midnight.
    const double refresh = content.kind() == TimetableWidgetContent::Case::needsApp
                               ? now + 900.0
                               : std::min(now + 1800.0, nextMidnight);
    out.policy = widgetkit::TimelineReloadPolicy::after(refresh);
    return out;
}

widgetkit::StaticConfiguration TimetableWidget::body() const {
    const bool korean = TimetableWidgetCopy::isKorean();
    // The kind is the same constant the provider's widgetKind() returns, which keeps the two in
    // step.
    return widgetkit::StaticConfiguration(
               PlumeboardWidgetSnapshot::widgetKind, std::make_shared<TimetableTimelineProvider>(),
               [](const TimetableWidgetEntry& entry) { return TimetableWidgetEntryView(entry); })
        .configurationDisplayName(korean ? "오늘 시간표" : "Today's timetable")
        .description(korean ? "오늘 배정한 업무를 시간 순으로 보고, 지금 할 일이 무엇인지 바로 확인해요."
                            : "See today's scheduled work in order and what's up right now.")
        .supportedFamilies({widgetkit::WidgetFamily::system_small, widgetkit::WidgetFamily::system_medium,
                            widgetkit::WidgetFamily::system_large});
}

}  // namespace pb::liveactivity
