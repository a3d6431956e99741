#pragma once
// The timetable widget's phrases: every text it builds from numbers, in
// Korean and English, so that views only place finished texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"

namespace pb::liveactivity {

namespace TimetableFormat {

// "M/D" of a "year-month-day" key (pieces split at "-", empty pieces dropped,
// exactly three; month 1...12 and day 1...31, the day not checked against the
// month's length); none for an absent key or one that does not read.
std::optional<std::string> shortDay(std::optional<std::string_view> dayKey);

// "9:00–10:00": both ends clamped to 0...1440 and written "%d:%02d", joined by
// an en dash without spaces (1440 is "24:00").
std::string range(const TimetableWidgetBlock& block);

}  // namespace TimetableFormat

// The stale badge's title: "9/10 기준" / "as of 9/10", or "오래된 정보" /
// "Out of date" when the key gives no short day.
std::string staleAsOf(TimetableLocale locale, std::optional<std::string_view> dayKey);
// The badge's spoken label: "오래된 정보, 9/10 기준" / "Out of date, as of
// 9/10", or the plain out-of-date text.
std::string staleSpoken(TimetableLocale locale, std::optional<std::string_view> dayKey);

// "1시간 15분" / "1h 15m", "2시간" / "2h", "45분" / "45m"; hours and minutes
// are truncated toward zero, so -75 is "-1시간 -15분" / "-1h -15m".
std::string minutesLabel(TimetableLocale locale, std::int64_t minutes);
// "30분 남음" / "30m left"; "곧 끝나요" / "ending" below one minute.
std::string endsIn(TimetableLocale locale, std::int64_t minutes);
// "1시간 30분 후" / "in 1h 30m"; "곧" / "now" below one minute.
std::string startsIn(TimetableLocale locale, std::int64_t minutes);
// "미배정 2" / "2 unscheduled".
std::string unscheduled(TimetableLocale locale, std::int64_t count);
// "완료 3/7" / "3/7 done".
std::string done(TimetableLocale locale, std::int64_t completed, std::int64_t total);
// "외 4개" / "+4 more".
std::string more(TimetableLocale locale, std::int64_t count);
// "전체 7개 중 3개 완료" / "3 of 7 completed".
std::string doneLabel(TimetableLocale locale, std::int64_t completed, std::int64_t total);
// "하루 9:00–18:00, 지금 10:15" / "Day 9:00–18:00, now 10:15", each minute
// clamped to 0...1440.
std::string railSpoken(TimetableLocale locale, std::int64_t from, std::int64_t to, std::int64_t now);

struct TimetableSampleData {
    // The built-in day of the gallery and the placeholder: five blocks
    // (the first done, the second in progress) and two unscheduled tasks.
    static TimetableWidgetDay day(TimetableLocale locale, bool stale);
};

}  // namespace pb::liveactivity
