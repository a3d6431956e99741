/*
 * Builds the timetable's short texts in English or Korean, and a fixed sample day in the same two
 * languages. Any locale other than en gets the Korean wording. Day keys are reduced to month/day,
 * minutes of the day go through one clamping clock formatter, and the label functions put the
 * localized words around those pieces. Nothing here keeps state, so the functions can be called in
 * any order.
 */
#include "liveactivity/Widget/timetable_copy.hpp"

#include <algorithm>
#include <vector>

#include "core/numbers.hpp"

namespace pb::liveactivity {
namespace {

bool isEnglish(TimetableLocale locale) {
    return locale == TimetableLocale::en;
}

// The pieces are views into text, so they must not outlive its storage. Empty pieces are dropped:
// "a--b" gives two.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    // begin may equal the size after a trailing separator; that pass finds an empty piece, skips
    // it and moves begin past the end, which stops the loop.
    while (begin <= text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) end = text.size();
        if (end > begin) pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

std::string_view outOfDate(TimetableLocale locale) {
    return isEnglish(locale) ? "Out of date" : "오래된 정보";
}

// "%d:%02d" of a minute of the day, clamped to 0...1440.
std::string clockText(std::int64_t minute) {
    // 1440 is kept rather than wrapped, so a block ending at midnight reads "24:00"; 1500 reads
    // the same and -5 reads "0:00". Hours aren't padded: 545 gives "9:05".
    const std::int64_t m = std::clamp<std::int64_t>(minute, 0, 1440);
    const std::int64_t minutes = m % 60;
    return std::to_string(m / 60) + (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
}

constexpr std::string_view kEnDash = "\u2013";

std::string str(std::int64_t n) {
    return std::to_string(n);
}

}  // namespace

namespace TimetableFormat {

std::optional<std::string> shortDay(std::optional<std::string_view> dayKey) {
    if (!dayKey) return std::nullopt;
    const auto pieces = nonEmptyPieces(*dayKey, '-');
    // The first piece is only counted, never parsed, so the year can be any non-empty text.
    // "2026-09-10" becomes "9/10", since printing the parsed numbers drops leading zeros.
    if (pieces.size() != 3) return std::nullopt;
    const auto month = num::parse_int64(pieces[1]);
    const auto day = num::parse_int64(pieces[2]);
    if (!month || !day) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return std::to_string(*month) + "/" + std::to_string(*day);
}

std::string range(const TimetableWidgetBlock& block) {
    return clockText(block.startMinute) + std::string(kEnDash) + clockText(block.endMinute);
}

}  // namespace TimetableFormat

std::string staleAsOf(TimetableLocale locale, std::optional<std::string_view> dayKey) {
    const auto day = TimetableFormat::shortDay(dayKey);
    // A missing or unreadable key falls back to the general phrase, so the text never shows a
    // malformed date.
    if (!day) return std::string(outOfDate(locale));
    return isEnglish(locale) ? "as of " + *day : *day + " 기준";
}

// Unlike staleAsOf, this leads with the general phrase in every case and adds the day when there
// is one: "Out of date, as of 9/10".
std::string staleSpoken(TimetableLocale locale, std::optional<std::string_view> dayKey) {
    const auto day = TimetableFormat::shortDay(dayKey);
    std::string out(outOfDate(locale));
    if (day) out += isEnglish(locale) ? ", as of " + *day : ", " + *day + " 기준";
    return out;
}

// Zero parts are left out unless both are zero: 330 gives "5h 30m", 120 gives "2h" and 0 gives
// "0m". endsIn and startsIn handle values below 1 themselves, so they pass only positive minutes
// here.
std::string minutesLabel(TimetableLocale locale, std::int64_t minutes) {
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes - 60 * hours;
    const bool english = isEnglish(locale);
    if (hours == 0) return str(rest) + (english ? "m" : "분");
    std::string out = str(hours) + (english ? "h" : "시간");
    if (rest != 0) out += " " + str(rest) + (english ? "m" : "분");
    return out;
}

std::string endsIn(TimetableLocale locale, std::int64_t minutes) {
    if (minutes < 1) return isEnglish(locale) ? "ending" : "곧 끝나요";
    return minutesLabel(locale, minutes) + (isEnglish(locale) ? " left" : " 남음");
}

std::string startsIn(TimetableLocale locale, std::int64_t minutes) {
    if (minutes < 1) return isEnglish(locale) ? "now" : "곧";
    // The English word goes before the duration and the Korean one after it: 45 gives "in 45m" or
    // "45분 후".
    return isEnglish(locale) ? "in " + minutesLabel(locale, minutes) : minutesLabel(locale, minutes) + " 후";
}

std::string unscheduled(TimetableLocale locale, std::int64_t count) {
    return isEnglish(locale) ? str(count) + " unscheduled" : "미배정 " + str(count);
}

std::string done(TimetableLocale locale, std::int64_t completed, std::int64_t total) {
    const std::string fraction = str(completed) + "/" + str(total);
    return isEnglish(locale) ? fraction + " done" : "완료 " + fraction;
}

std::string more(TimetableLocale locale, std::int64_t count) {
    return isEnglish(locale) ? "+" + str(count) + " more" : "외 " + str(count) + "개";
}

// The numbers swap places between languages: 3 and 7 give "3 of 7 completed", but the Korean text
// names the total first.
std::string doneLabel(TimetableLocale locale, std::int64_t completed, std::int64_t total) {
    if (isEnglish(locale)) return str(completed) + " of " + str(total) + " completed";
    return "전체 " + str(total) + "개 중 " + str(completed) + "개 완료";
}

// All three minutes are clamped by clockText, so a negative now would be read out as "0:00"; pass
// one only when the time is known.
std::string railSpoken(TimetableLocale locale, std::int64_t from, std::int64_t to, std::int64_t now) {
    const std::string span = clockText(from) + std::string(kEnDash) + clockText(to);
    if (isEnglish(locale)) return "Day " + span + ", now " + clockText(now);
    return "하루 " + span + ", 지금 " + clockText(now);
}

TimetableWidgetDay TimetableSampleData::day(TimetableLocale locale, bool stale) {
    const bool en = isEnglish(locale);
    auto text = [en](const char* ko, const char* english) { return std::string(en ? english : ko); };
    auto block = [](std::string note, std::string task, std::string title, std::string noteTitle,
                    std::int64_t start, std::int64_t end, bool isDone, bool inProgress, bool inherited,
                    std::optional<std::string> color) {
        // The initializer is positional, so its order must follow the struct's fields. note and
        // task are copied because the joined id needs them too.
        return TimetableWidgetBlock{note + ":" + task,
                                    note,
                                    task,
                                    std::move(title),
                                    std::move(noteTitle),
                                    start,
                                    end,
                                    isDone,
                                    inProgress,
                                    inherited,
                                    std::move(color)};
    };
    TimetableWidgetDay day;
    day.dateLabel = text("9월 10일 (수)", "Wed, Sep 10");
    day.locale = locale;
    // These agree with the literals below: five blocks and two unscheduled items make 7, one block
    // is done, one is in progress, and the lengths 60 + 90 + 60 + 60 + 60 make 330. Change them
    // together.
    day.counts = {7, 1, 1, 330};
    // Blocks are listed by start time. The last has no colour, so the sample also shows the accent
    // fallback.
    day.blocks = {
        block("n1", "t1", text("실험 준비", "Prep experiment"), "2026-09-10", 540, 600, true, false, false,
              "#6366f1"),
        block("n1", "t2", text("PCR 돌리기", "Run PCR"), "2026-09-10", 600, 690, false, true, false,
              "#0ea5e9"),
        block("n2", "t3", text("랩 미팅", "Lab meeting"), text("회의", "Meetings"), 780, 840, false, false,
              true, "#f59e0b"),
        block("n1", "t4", text("젤 전기영동", "Gel electrophoresis"), "2026-09-10", 900, 960, false, false,
              false, "#10b981"),
        block("n3", "t5", text("논문 초록 수정", "Revise abstract"), text("논문", "Paper"), 990, 1050, false,
              false, false, std::nullopt),
    };
    day.unscheduled = {
        {"n3:t6", "n3", "t6", text("시약 주문", "Order reagents"), false},
        {"n2:t7", "n2", "t7", text("세미나 신청", "Register seminar"), false},
    };
    // The link's day and dayKey name the same date and must change together.
    day.deepLink = links::parse("plumeboard://calendar?view=timegrid&day=2026-09-10");
    day.stale = stale;
    day.dayKey = "2026-09-10";
    return day;
}

}  // namespace pb::liveactivity
