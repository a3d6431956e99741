#pragma once
// What every widget's timeline provider shares: the platform's clock and
// device language as the providers read them, and the reload rule of a
// one-entry timeline.

#include "liveactivity/Shared/timetable_locale.hpp"
#include "platform/foundation/calendar.hpp"

namespace pb::liveactivity {

// The current date of the process clock, seconds since 1970.
double currentDate();

// deviceLocale() of the platform: the stored snapshot's tag, else the
// device's preferred language.
TimetableLocale deviceLocale();

// The next local midnight after `now` in the device's calendar: the start of
// now's day plus one calendar day (so 23- and 25-hour days land on the real
// midnight); now + 86400 s when the calendar cannot form it.
double nextLocalMidnight(double now);
// The same in the given calendar.
double nextLocalMidnight(double now, const foundation::GregorianCalendar& calendar);

// When a one-entry timeline asks to be reloaded: the earlier of now + 1800 s
// and the next local midnight, or now + 900 s while the content asks the user
// to open the desktop program.
double timelineRefreshDate(double now, bool showsNeedsApp);

}  // namespace pb::liveactivity
