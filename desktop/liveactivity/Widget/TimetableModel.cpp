/*
 * Turns a stored snapshot into a sorted day and answers, for a given minute, which block is under
 * way, which comes next, which to list and what the rail covers. TimetableSnapshotAdapter::day
 * does the sorting and sets the stale flag; the queries only read the blocks and return copies, so
 * a day built by another route must already be in start order. A content pairs the day, or just a
 * language when there is none, with its case. The text functions build the Korean and English
 * wording from plain numbers.
 */
#include "liveactivity/Widget/TimetableModel.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/numbers.hpp"

namespace pb::liveactivity {

WidgetURL TimetableWidgetBlock::taskLink() const {
    return links::taskLink(noteId, taskId);
}

// Once both bounds are tested, at least one minute is left to report. For a block from 600 to 690,
// minute 570 gives "in 30m" and 630 gives "1h left". For a start at 780, minute 60 is exactly 720
// ahead and gives "in 12h", while 59 gives none.
std::optional<std::string> TimetableWidgetBlock::relativeLabel(std::int64_t at,
                                                               TimetableLocale locale) const {
    if (done) return std::nullopt;
    if (at < startMinute) {
        const std::int64_t ahead = num::saturating_sub(startMinute, at);
        if (ahead > 720) return std::nullopt;
        return startsIn(locale, ahead);
    }
    if (at >= endMinute) return std::nullopt;
    return endsIn(locale, num::saturating_sub(endMinute, at));
}

// Blocks may overlap, and then the earlier start wins: with 600-690 and 630-660 both open, minute
// 640 returns the first. The end is exclusive, so back-to-back blocks do not both match at their
// shared minute.
std::optional<TimetableWidgetBlock> TimetableWidgetDay::current(std::int64_t at) const {
    for (const auto& block : blocks) {
        if (!block.done && block.startMinute <= at && at < block.endMinute) return block;
    }
    return std::nullopt;
}

std::optional<TimetableWidgetBlock> TimetableWidgetDay::next(std::int64_t after) const {
    for (const auto& block : blocks) {
        if (!block.done && block.startMinute > after) return block;
    }
    return std::nullopt;
}

// Splitting keeps the day's order within each half. On the sample day with a count of 3, minute
// 630 gives the blocks starting at 600, 780 and 900; at 1000 only the 990 block is pending, so the
// last two finished ones, 780 and 900, go in front. A block completed early is listed ahead of
// pending ones even if it starts later.
std::vector<TimetableWidgetBlock> TimetableWidgetDay::window(std::int64_t at, std::size_t count) const {
    std::vector<TimetableWidgetBlock> pending;
    std::vector<TimetableWidgetBlock> finished;
    for (const auto& block : blocks) {
        (!block.done && at < block.endMinute ? pending : finished).push_back(block);
    }
    if (count <= pending.size()) {
        pending.resize(count);
        return pending;
    }
    // Capped by the number of finished blocks, so the iterator below cannot step before begin().
    const std::size_t before = std::min(count - pending.size(), finished.size());
    std::vector<TimetableWidgetBlock> out(finished.end() - static_cast<std::ptrdiff_t>(before),
                                          finished.end());
    out.insert(out.end(), pending.begin(), pending.end());
    return out;
}

std::vector<TimetableWidgetUnscheduled> TimetableWidgetDay::pendingUnscheduled() const {
    std::vector<TimetableWidgetUnscheduled> out;
    for (const auto& task : unscheduled) {
        if (!task.done) out.push_back(task);
    }
    return out;
}

TimetableMinuteSpan TimetableWidgetDay::railSpan(std::int64_t at) const {
    // Without blocks the rail covers 9:00 to 18:00.
    std::int64_t earliest = 540;
    std::int64_t latest = 1080;
    if (!blocks.empty()) {
        earliest = blocks.front().startMinute;
        latest = blocks.front().endMinute;
        // The order is by start, so the latest end can belong to any block and has to be searched
        // for.
        for (const auto& block : blocks) {
            earliest = std::min(earliest, block.startMinute);
            latest = std::max(latest, block.endMinute);
        }
    }
    // A negative `at` is ignored, and the blocks alone set the span.
    const std::int64_t lo = at >= 0 && at < earliest ? at : earliest;
    const std::int64_t hi = at >= 0 && at > latest ? at : latest;
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    if (num::saturating_sub(hi, lo) > 239) {
        lower = std::clamp<std::int64_t>(lo, 0, 1440);
        upper = std::min<std::int64_t>(hi, 1440);
    } else {
        // Shorter than four hours: four hours around the middle.
        const std::int64_t sum = num::saturating_add(lo, hi);
        // Blocks 600-690 at minute 630 have their middle at 645 and give 525-765. Near midnight
        // the window is cut, not shifted: 1380-1440 has its middle at 1410 and gives 1290-1440.
        const std::int64_t mid = sum / 2;
        lower = std::clamp<std::int64_t>(sum >= 240 ? mid - 120 : 0, 0, 1440);
        upper = std::min<std::int64_t>(std::min<std::int64_t>(mid, 1320) + 120, 1440);
    }
    // Minutes beyond the day can clamp both ends to 1440; the span then becomes 1440-1441, so its
    // length is never zero.
    return {lower, std::max(lower + 1, upper)};
}

// The factories set case and payload together and the constructor is private, so a day goes with
// sample or day and a bare locale with needsApp. locale() relies on this pairing.
TimetableWidgetContent TimetableWidgetContent::sample(TimetableWidgetDay day) {
    return {Case::sample, std::move(day)};
}

TimetableWidgetContent TimetableWidgetContent::ofDay(TimetableWidgetDay day) {
    return {Case::day, std::move(day)};
}

TimetableWidgetContent TimetableWidgetContent::needsApp(TimetableLocale locale) {
    return {Case::needsApp, locale};
}

std::string TimetableWidgetContent::caseName() const {
    switch (m_case) {
        case Case::sample:
            return "sample";
        case Case::day:
            return "day";
        case Case::needsApp:
            return "needsApp";
    }
    return "needsApp";
}

TimetableLocale TimetableWidgetContent::locale() const {
    if (const auto* day = shownDay()) return day->locale;
    return std::get<TimetableLocale>(m_payload);
}

std::int64_t TimetableWidgetEntry::nowMinute() const {
    return nowMinute(foundation::GregorianCalendar::device());
}

std::int64_t TimetableWidgetEntry::nowMinute(const foundation::GregorianCalendar& calendar) const {
    const auto components = calendar.components(date);
    // A date the calendar cannot break down counts as midnight, not as a missing time.
    if (!components) return 0;
    return components->hour * 60 + components->minute;
}

std::optional<TimetableWidgetDay> TimetableSnapshotAdapter::day(const PlumeboardWidgetSnapshot& snapshot,
                                                                double now) {
    if (snapshot.version != 1) return std::nullopt;
    TimetableWidgetDay day;
    // The braces fill TimetableWidgetBlock by position, and several neighbouring fields share a
    // type, so reordering the struct would compile and silently swap values.
    for (const auto& b : snapshot.blocks) {
        day.blocks.push_back({b.id, b.noteId, b.taskId, b.title, b.noteTitle, b.startMinute, b.endMinute,
                              b.done, b.inProgress, b.inherited, b.color});
    }
    // current() and next() return the first match and window() a slice, so they depend on this
    // order.
    std::stable_sort(day.blocks.begin(), day.blocks.end(), [](const auto& a, const auto& b) {
        if (a.startMinute != b.startMinute) return a.startMinute < b.startMinute;
        return a.endMinute < b.endMinute;
    });
    for (const auto& u : snapshot.unscheduled)
        day.unscheduled.push_back({u.id, u.noteId, u.taskId, u.title, u.done});
    day.locale = timetableLocaleForTag(snapshot.locale);
    day.deepLink = links::parse(snapshot.deepLink);
    // An age of exactly staleInterval still counts as fresh. A snapshot made minutes ago is stale
    // too once `now` falls outside its day.
    day.stale = now - snapshot.generatedAt() > PlumeboardWidgetSnapshot::staleInterval ||
                !snapshot.minute(now).has_value();
    day.dateLabel = snapshot.dateLabel;
    day.counts = {snapshot.counts.total, snapshot.counts.completed, snapshot.counts.inProgress,
                  snapshot.counts.scheduledMinutes};
    day.dayKey = snapshot.dayKey;
    return day;
}

// ---- texts ------------------------------------------------------------------

namespace {

bool isEnglish(TimetableLocale locale) {
    return locale == TimetableLocale::en;
}

// "%d:%02d" of a minute of the day, clamped to 0...1440.
std::string clockText(std::int64_t minute) {
    // Clamping first keeps the remainder from being negative, so the padding test holds: 545 gives
    // "9:05" and -5 gives "0:00".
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

std::string range(const TimetableWidgetBlock& block) {
    return clockText(block.startMinute) + std::string(kEnDash) + clockText(block.endMinute);
}

}  // namespace TimetableFormat

std::string minutesLabel(TimetableLocale locale, std::int64_t minutes) {
    // 330 splits into 5 and 30 and gives "5h 30m". The division truncates, so 60 * hours is never
    // larger in magnitude than `minutes` and cannot overflow.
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

std::string doneLabel(TimetableLocale locale, std::int64_t completed, std::int64_t total) {
    if (isEnglish(locale)) return str(completed) + " of " + str(total) + " completed";
    return "전체 " + str(total) + "개 중 " + str(completed) + "개 완료";
}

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
    // Written by hand, so they have to match the lists below: five blocks and two tasks make 7,
    // and the lengths 60 + 90 + 60 + 60 + 60 make 330 minutes.
    day.counts = {7, 1, 1, 330};
    // The adapter's sort is not run on this day, so the blocks must be listed in start order.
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
    day.deepLink = links::parse("plumeboard://calendar?view=timegrid&day=2026-09-10");
    day.stale = stale;
    day.dayKey = "2026-09-10";
    return day;
}

}  // namespace pb::liveactivity
