/*
 * Supplies the widgets with the current time, the device's language and the moment of their next
 * refresh. The short forms fetch the platform's clock, storage, locale or calendar and pass them
 * to overloads that take these as arguments, so the rules themselves can run on given values.
 */
#include "liveactivity/Shared/widget_scaffolding.hpp"

#include <algorithm>

#include "liveactivity/Shared/widget_storage.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/device_locale.hpp"

namespace pb::liveactivity {

double currentDate() {
    return foundation::clock()->now();
}

TimetableLocale deviceLocale() {
    return deviceLocale(platformWidgetStorage(), foundation::device_locale());
}

bool TimetableWidgetCopy::isKorean() {
    return isKorean(foundation::device_locale());
}

double nextLocalMidnight(double now) {
    return nextLocalMidnight(now, foundation::GregorianCalendar::device());
}

double nextLocalMidnight(double now, const foundation::GregorianCalendar& calendar) {
    auto start = calendar.start_of_day(now);
    // Adds a calendar day, not 24 hours, because a day with a clock change lasts 23 or 25. If the
    // calendar gives no answer, the result is 24 hours from now.
    std::optional<double> next = start ? calendar.adding_days(*start, 1) : std::nullopt;
    return next.value_or(now + 86400.0);
}

double timelineRefreshDate(double now, bool showsNeedsApp) {
    if (showsNeedsApp) return now + 900.0;
    // Whichever comes first: at 23:50 the refresh falls on midnight, 10 minutes away, so the
    // content does not show yesterday as today.
    return std::min(now + 1800.0, nextLocalMidnight(now));
}

}  // namespace pb::liveactivity
