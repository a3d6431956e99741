/*
 * Builds the work dashboard's view model, from the stored snapshot or from built-in sample
 * figures, and words its texts in Korean or English. The adapter copies the section's figures;
 * values such as the remaining count and ring progress are worked out on request by filling a
 * temporary section object, so their rules stay in one place. Link and title lookups walk the
 * spotlight list in its given order and take the first match. Sums and differences saturate, so
 * extreme counters cannot overflow.
 */
#include "liveactivity/Widget/PlumeboardDashboardModel.hpp"

#include <cstdio>
#include <utility>

#include "core/numbers.hpp"

namespace pb::liveactivity {
namespace {

using Dashboard = PlumeboardWidgetSnapshot::Dashboard;

bool korean(TimetableLocale locale) {
    return locale == TimetableLocale::ko;
}

// The switch has no default, which lets a compiler warn when a state is added; the return after it
// covers a value outside the enumerators.
DashboardSpotlightState stateOf(const Dashboard::Spotlight& entry) {
    switch (entry.kind()) {
        case Dashboard::Spotlight::State::overdue:
            return DashboardSpotlightState::overdue;
        case Dashboard::Spotlight::State::today:
            return DashboardSpotlightState::today;
        case Dashboard::Spotlight::State::soon:
            return DashboardSpotlightState::soon;
        case Dashboard::Spotlight::State::progress:
            return DashboardSpotlightState::progress;
    }
    return DashboardSpotlightState::soon;
}

// Only the two counters matter to the section's own remaining() and
// progress(), which hold the rules for floors and ratios.
Dashboard counters(std::int64_t total, std::int64_t completed) {
    Dashboard d;
    d.total = total;
    d.completed = completed;
    return d;
}

// Adding stops at the integer limit instead of overflowing, which would be undefined for signed
// values. An empty list sums to 0.
std::int64_t sum(const std::vector<std::int64_t>& values) {
    std::int64_t s = 0;
    for (auto v : values) s = num::saturating_add(s, v);
    return s;
}

std::string str(std::int64_t v) {
    return std::to_string(v);
}

}  // namespace

// ---- view model ---------------------------------------------------------------

std::optional<WidgetURL> DashboardWidgetSpotlight::taskLink() const {
    return links::taskLink(noteId, taskId);
}

// Borrows the section's own assignee type for the ratio, so a person's bar follows the same rule
// as the snapshot.
double DashboardWidgetAssignee::fraction() const {
    Dashboard::Assignee a;
    a.total = total;
    a.completed = completed;
    return a.progress();
}

std::optional<std::string> DashboardWidgetSummary::workingTitle() const {
    // The counter is checked first, so a flagged entry is ignored while nothing is counted as in
    // progress. The reverse also gives none: the sample counts 3 in progress, but none of its
    // entries carries the flag.
    if (inProgress < 1) return std::nullopt;
    for (const auto& entry : spotlight)
        if (entry.inProgress) return entry.title;
    return std::nullopt;
}

std::optional<WidgetURL> DashboardWidgetSummary::overdueLink() const {
    // Only the first overdue entry is tried. If it forms no link the loop ends and the dashboard's
    // own link is used, rather than moving on to a later overdue task.
    for (const auto& entry : spotlight)
        if (entry.state == DashboardSpotlightState::overdue) {
            if (auto link = entry.taskLink()) return link;
            break;
        }
    return deepLink;
}

std::optional<WidgetURL> DashboardWidgetSummary::workingLink() const {
    // Picks the same entry that workingTitle() names, so title and link refer to one task; without
    // a usable link it falls back to the dashboard's.
    for (const auto& entry : spotlight)
        if (entry.inProgress) {
            if (auto link = entry.taskLink()) return link;
            break;
        }
    return deepLink;
}

std::int64_t DashboardWidgetSummary::remaining() const {
    return counters(total, completed).remaining();
}

double DashboardWidgetSummary::ringProgress() const {
    return counters(total, completed).progress();
}

std::int64_t DashboardWidgetSummary::weekDelta() const {
    // Positive means more was finished this week: the sample's 8 against 5 gives 3, which the text
    // function weekDelta words as \"+3 vs last week\".
    return num::saturating_sub(completedThisWeek, completedLastWeek);
}

// ---- adapter ----------------------------------------------------------------

std::optional<DashboardWidgetSummary> DashboardSnapshotAdapter::summary(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    auto section = snapshot.dashboardSummary();
    if (!section) return std::nullopt;

    DashboardWidgetSummary s;
    // The strings are moved out of the entries. Braced initialisers run left to right, so
    // stateOf() and the inProgress flag are read after those moves and must not rely on a moved
    // field.
    for (auto& entry : section->orderedSpotlight()) {
        s.spotlight.push_back({std::move(entry.id), std::move(entry.noteId), std::move(entry.taskId),
                               std::move(entry.title), std::move(entry.noteTitle), std::move(entry.due),
                               stateOf(entry), entry.inProgress});
    }
    for (const auto& a : section->assignees) s.assignees.push_back({a.name, a.total, a.completed});
    s.locale = timetableLocaleForTag(snapshot.locale);
    s.total = section->total;
    s.completed = section->completed;
    s.inProgress = section->inProgress;
    s.overdue = section->overdue;
    s.dueToday = section->dueToday;
    s.dueSoon = section->dueSoon;
    s.completedThisWeek = section->completedThisWeek;
    s.completedLastWeek = section->completedLastWeek;
    s.completionRate = section->completionRate;
    s.history = section->history();
    s.forecast = section->forecast();
    s.deepLink = section->deepLinkURL();
    // A generation time in the future has a negative age, so only the day
    // test can make it stale.
    s.stale = snapshot.isStale(now) || !snapshot.isForDay(now);
    s.dayKey = snapshot.dayKey;
    return s;
}

// ---- sample -----------------------------------------------------------------

DashboardWidgetSummary DashboardSampleData::summary(TimetableLocale locale, bool stale) {
    const bool ko = korean(locale);
    DashboardWidgetSummary s;
    s.locale = locale;
    // The sample figures agree with one another and should be changed together: 13 of 26 is the 50
    // percent rate, the assignees' totals 14, 8 and 4 add up to 26, and their completed counts 9,
    // 3 and 1 to 13.
    s.total = 26;
    s.completed = 13;
    s.inProgress = 3;
    s.overdue = 2;
    s.dueToday = 3;
    s.dueSoon = 7;
    s.completedThisWeek = 8;
    s.completedLastWeek = 5;
    s.completionRate = 50.0;
    // Fourteen values, oldest first, ending with today; they sum to 18.
    s.history = {1, 0, 2, 1, 3, 0, 1, 2, 1, 0, 2, 1, 1, 3};
    // Seven values starting with today: the first equals dueToday (3) and the sum equals dueSoon
    // (7).
    s.forecast = {3, 1, 0, 2, 1, 0, 0};
    s.assignees = {{"Jiwoo", 14, 9}, {"Minjun", 8, 3}, {"", 4, 1}};
    // Built directly: the snapshot reader would mark the "progress" entry as
    // in progress and sort it first.
    s.spotlight = {
        {"n1:t1", "n1", "t1", ko ? "시약 주문서 제출" : "Submit reagent order", ko ? "실험 준비" : "Prep",
         "2026-09-19", DashboardSpotlightState::overdue, false},
        {"n2:t2", "n2", "t2", ko ? "랩 미팅 자료" : "Lab meeting slides", ko ? "회의" : "Meetings",
         "2026-09-22", DashboardSpotlightState::today, false},
        {"n3:t3", "n3", "t3", ko ? "논문 초록 수정" : "Revise abstract", ko ? "논문" : "Paper", "2026-09-25",
         DashboardSpotlightState::soon, false},
        {"n1:t4", "n1", "t4", ko ? "PCR 결과 정리" : "Summarize PCR results", ko ? "실험 준비" : "Prep",
         std::nullopt, DashboardSpotlightState::progress, false},
    };
    s.deepLink = links::parse(Dashboard::defaultDeepLink);
    s.stale = stale;
    s.dayKey = "2026-09-22";
    return s;
}

// ---- texts ------------------------------------------------------------------

std::string historySpoken(TimetableLocale locale, const std::vector<std::int64_t>& values) {
    // The wording fixes the span at 14 days whatever the list's length, so the caller must pass
    // that many values. The last one is read as today, and an empty list reads as 0. The sample
    // gives \"18 completed in 14 days, 3 today\".
    const std::string s = str(sum(values));
    const std::string last = str(values.empty() ? 0 : values.back());
    if (korean(locale)) return "14일 동안 " + s + "개 완료, 오늘 " + last + "개";
    return s + " completed in 14 days, " + last + " today";
}

std::string forecastSpoken(TimetableLocale locale, const std::vector<std::int64_t>& values) {
    // Here today is the first value, the opposite end from the history. The sample gives \"7 due
    // in 7 days, 3 today\".
    const std::string s = str(sum(values));
    const std::string first = str(values.empty() ? 0 : values.front());
    if (korean(locale)) return "7일 안에 " + s + "개 마감, 오늘 " + first + "개";
    return s + " due in 7 days, " + first + " today";
}

std::string weekDelta(TimetableLocale locale, std::int64_t delta) {
    if (delta == 0) return korean(locale) ? "지난주와 같음" : "Same as last week";
    // The magnitude in unsigned arithmetic, so INT64_MIN keeps its digits.
    const std::uint64_t magnitude =
        delta < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(delta) : static_cast<std::uint64_t>(delta);
    // Zero has already returned, so a value that is not positive is negative and takes the
    // typographic minus sign rather than a hyphen.
    const std::string signed_ = (delta > 0 ? "+" : "\u2212") + std::to_string(magnitude);
    if (korean(locale)) return "지난주 대비 " + signed_;
    return signed_ + " vs last week";
}

std::string completionSummary(TimetableLocale locale, std::int64_t completed, std::int64_t total,
                              double rate) {
    // The rate is already in percent, so 50.0 reads as 50 and must not be passed as a fraction.
    const std::string p = str(roundedRate(rate));
    if (korean(locale)) return "전체 " + str(total) + "개 중 " + str(completed) + "개 완료, " + p + "퍼센트";
    return str(completed) + " of " + str(total) + " completed, " + p + " percent";
}

std::int64_t roundedRate(double rate) {
    // Halves go away from zero, so 49.5 becomes 50. The conversion saturates because casting a
    // double beyond the integer range would be undefined.
    return num::saturating_trunc<std::int64_t>(num::round_half_away(rate));
}

std::string percentText(double rate) {
    // A huge rate prints hundreds of digits; ask for the length first.
    const int length = std::snprintf(nullptr, 0, "%.0f%%", rate);
    // A negative length is snprintf's error result; returning here keeps it from being turned into
    // a huge buffer size.
    if (length <= 0) return "%";
    // The length leaves out the terminating null that snprintf writes, hence one extra byte, which
    // the resize drops again. For 50.0 the length is 3, the buffer 4 and the result \"50%\".
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.0f%%", rate);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The fixed texts in this group are string literals, so the returned views stay valid for the
// whole program. A text assembled at run time must return a std::string instead, as dueSoonCaption
// does.
std::string_view DashboardCopy::remaining(TimetableLocale locale) {
    return korean(locale) ? "남은 업무" : "Remaining";
}
std::string_view DashboardCopy::completion(TimetableLocale locale) {
    return korean(locale) ? "완료율" : "Completion";
}
std::string_view DashboardCopy::overdue(TimetableLocale locale) {
    return korean(locale) ? "지남" : "Overdue";
}
std::string_view DashboardCopy::today(TimetableLocale locale) {
    return korean(locale) ? "오늘" : "Today";
}
std::string_view DashboardCopy::inProgress(TimetableLocale locale) {
    return korean(locale) ? "진행 중" : "In progress";
}
std::string_view DashboardCopy::historyTitle(TimetableLocale locale) {
    return korean(locale) ? "최근 14일 완료" : "Completed, last 14 days";
}
std::string_view DashboardCopy::forecastTitle(TimetableLocale locale) {
    return korean(locale) ? "앞으로 7일 마감" : "Due, next 7 days";
}
std::string_view DashboardCopy::nothingLeft(TimetableLocale locale) {
    return korean(locale) ? "남은 업무가 없어요" : "Nothing left to do";
}
std::string_view DashboardCopy::title(TimetableLocale locale) {
    return korean(locale) ? "업무 대시보드" : "Work dashboard";
}
std::string_view DashboardCopy::workingOnTitle(TimetableLocale locale) {
    return korean(locale) ? "지금 하는 일" : "Working on";
}
std::string_view DashboardCopy::upNextTitle(TimetableLocale locale) {
    return korean(locale) ? "먼저 볼 업무" : "Up next";
}
std::string_view DashboardCopy::assigneesTitle(TimetableLocale locale) {
    return korean(locale) ? "담당자" : "Assignees";
}
std::string_view DashboardCopy::unassigned(TimetableLocale locale) {
    return korean(locale) ? "미지정" : "Unassigned";
}
std::string DashboardCopy::dueSoonCaption(TimetableLocale locale, std::int64_t dueSoon) {
    // With 7 items the English caption reads \"7 · Next 7 days\"; the count comes first in both
    // languages.
    return str(dueSoon) + " \u00b7 " + (korean(locale) ? "7일 안" : "Next 7 days");
}
std::string_view DashboardCopy::needsApp(TimetableLocale locale) {
    return korean(locale) ? "앱을 열어 업무 대시보드를 갱신하세요"
                          : "Open the app to refresh the work dashboard";
}

}  // namespace pb::liveactivity
