#pragma once
// The timetable widget's view of one day, adapted from the stored snapshot,
// with the queries its views ask: the block in progress, the next block, the
// blocks to list, the open unscheduled tasks and the span of the day rail;
// the content and entry of its timeline, its texts and the sample day.
//
// Minutes are signed 64-bit counts from local midnight and are not checked:
// every difference and sum on them saturates, so a snapshot with minutes
// near the limits draws without failing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_url.hpp"
#include "platform/foundation/calendar.hpp"

namespace pb::liveactivity {

struct TimetableWidgetBlock {
    std::string id;
    std::string noteId;
    std::string taskId;
    std::string title;
    std::string noteTitle;
    std::int64_t startMinute = 0;
    std::int64_t endMinute = 0;
    bool done = false;
    bool inProgress = false;
    bool inherited = false;
    std::optional<std::string> colorHex;

    // plumeboard://task?note=<noteId>&task=<taskId>, whatever the ids hold.
    WidgetURL taskLink() const;
    // "in 1h 30m" / "1시간 30분 후" before the start (none more than twelve
    // hours ahead), "30m left" / "30분 남음" while under way; none for a done
    // block or at and after the end.
    std::optional<std::string> relativeLabel(std::int64_t at, TimetableLocale locale) const;

    bool operator==(const TimetableWidgetBlock&) const = default;
};

struct TimetableWidgetUnscheduled {
    std::string id;
    std::string noteId;
    std::string taskId;
    std::string title;
    bool done = false;

    bool operator==(const TimetableWidgetUnscheduled&) const = default;
};

struct TimetableWidgetCounts {
    std::int64_t total = 0;
    std::int64_t completed = 0;
    std::int64_t inProgress = 0;
    std::int64_t scheduledMinutes = 0;

    bool operator==(const TimetableWidgetCounts&) const = default;
};

// A closed range of minutes, never empty: upper >= lower + 1.
struct TimetableMinuteSpan {
    std::int64_t lower = 0;
    std::int64_t upper = 1;

    bool operator==(const TimetableMinuteSpan&) const = default;
};

struct TimetableWidgetDay {
    std::string dateLabel;
    TimetableLocale locale = TimetableLocale::ko;
    TimetableWidgetCounts counts;
    // Sorted by start, then end (stable); every query relies on that order.
    std::vector<TimetableWidgetBlock> blocks;
    std::vector<TimetableWidgetUnscheduled> unscheduled;
    std::optional<WidgetURL> deepLink;
    bool stale = false;
    std::string dayKey;

    // The first unfinished block with start <= at < end.
    std::optional<TimetableWidgetBlock> current(std::int64_t at) const;
    // The first unfinished block that starts after `after`.
    std::optional<TimetableWidgetBlock> next(std::int64_t after) const;
    // At most `count` blocks to list: the pending ones (unfinished, ending
    // after `at`) and, when they are fewer, the last finished or past blocks
    // before them.
    std::vector<TimetableWidgetBlock> window(std::int64_t at, std::size_t count) const;
    std::vector<TimetableWidgetUnscheduled> pendingUnscheduled() const;
    // The minutes the day rail spans: the blocks and `at` (when not
    // negative), widened to four hours around their middle when shorter.
    TimetableMinuteSpan railSpan(std::int64_t at) const;

    bool operator==(const TimetableWidgetDay&) const = default;
};

class TimetableWidgetContent {
public:
    enum class Case { sample, day, needsApp };

    static TimetableWidgetContent sample(TimetableWidgetDay day);
    static TimetableWidgetContent ofDay(TimetableWidgetDay day);
    static TimetableWidgetContent needsApp(TimetableLocale locale);

    Case kind() const { return m_case; }
    // "sample", "day" or "needsApp".
    std::string caseName() const;
    // The day of a sample or day content; nullptr for needsApp.
    const TimetableWidgetDay* shownDay() const { return std::get_if<TimetableWidgetDay>(&m_payload); }
    // The needs-app content's language, else the day's.
    TimetableLocale locale() const;

    bool operator==(const TimetableWidgetContent&) const = default;

private:
    TimetableWidgetContent(Case kind, std::variant<TimetableWidgetDay, TimetableLocale> payload)
        : m_case(kind), m_payload(std::move(payload)) {}

    Case m_case;
    std::variant<TimetableWidgetDay, TimetableLocale> m_payload;
};

struct TimetableWidgetEntry {
    double date = 0;
    TimetableWidgetContent content = TimetableWidgetContent::needsApp(TimetableLocale::ko);
    bool redacted = false;

    std::string contentCase() const { return content.caseName(); }
    // hour * 60 + minute of `date` in the device's calendar, each component
    // 0 when the calendar gives none.
    std::int64_t nowMinute() const;
    std::int64_t nowMinute(const foundation::GregorianCalendar& calendar) const;
};

struct TimetableSnapshotAdapter {
    // None unless the snapshot's version is 1. Stale when `now` is more than
    // 36 hours after the snapshot was made, or outside the snapshot's day in
    // its own time zone.
    static std::optional<TimetableWidgetDay> day(const PlumeboardWidgetSnapshot& snapshot, double now);
};

// ---- texts ------------------------------------------------------------------

// Every text the timetable builds from numbers, in Korean and English, so
// that views only place finished texts.

namespace TimetableFormat {

// "9:00–10:00": both ends clamped to 0...1440 and written "%d:%02d", joined by
// an en dash without spaces (1440 is "24:00").
std::string range(const TimetableWidgetBlock& block);

}  // namespace TimetableFormat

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
