#pragma once
// The timetable widget's phrases: every text it builds from numbers, in
// Korean and English, so that views only place finished texts.

#include <optional>
#include <string>
#include <string_view>

#include "liveactivity/Shared/timetable_locale.hpp"

namespace pb::liveactivity {

namespace TimetableFormat {

// "M/D" of a "year-month-day" key (pieces split at "-", empty pieces dropped,
// exactly three; month 1...12 and day 1...31, the day not checked against the
// month's length); none for an absent key or one that does not read.
std::optional<std::string> shortDay(std::optional<std::string_view> dayKey);

}  // namespace TimetableFormat

// The stale badge's title: "9/10 기준" / "as of 9/10", or "오래된 정보" /
// "Out of date" when the key gives no short day.
std::string staleAsOf(TimetableLocale locale, std::optional<std::string_view> dayKey);
// The badge's spoken label: "오래된 정보, 9/10 기준" / "Out of date, as of
// 9/10", or the plain out-of-date text.
std::string staleSpoken(TimetableLocale locale, std::optional<std::string_view> dayKey);

}  // namespace pb::liveactivity
