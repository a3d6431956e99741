#pragma once
// The work dashboard's view model: the summary the layouts draw, the adapter
// that builds it from the snapshot's dashboard section, the timeline entry, the
// gallery sample and the dashboard's texts in both languages.
//
// Counts are signed 64-bit document integers with no range checks; every sum
// and difference here saturates, so an absurd snapshot still draws.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_content.hpp"
#include "liveactivity/Shared/widget_url.hpp"

namespace pb::liveactivity {

enum class DashboardSpotlightState { overdue, today, soon, progress };

struct DashboardWidgetSpotlight {
    std::string id;
    std::string noteId;
    std::string taskId;
    std::string title;
    std::string noteTitle;
    std::optional<std::string> due;
    DashboardSpotlightState state = DashboardSpotlightState::soon;
    bool inProgress = false;

    // plumeboard://task?note=<noteId>&task=<taskId>; empty ids are kept.
    std::optional<WidgetURL> taskLink() const;

    bool operator==(const DashboardWidgetSpotlight&) const = default;
};

struct DashboardWidgetAssignee {
    std::string name;  // empty for the unassigned tasks
    std::int64_t total = 0;
    std::int64_t completed = 0;

    // completed / total held to 0...1; 0 for a non-positive total.
    double fraction() const;

    bool operator==(const DashboardWidgetAssignee&) const = default;
};

struct DashboardWidgetSummary {
    TimetableLocale locale = TimetableLocale::ko;
    std::int64_t total = 0;
    std::int64_t completed = 0;
    std::int64_t inProgress = 0;
    std::int64_t overdue = 0;
    std::int64_t dueToday = 0;
    std::int64_t dueSoon = 0;
    std::int64_t completedThisWeek = 0;
    std::int64_t completedLastWeek = 0;
    // A percentage (0...100 when the page is sane); never scaled here.
    double completionRate = 0.0;
    std::vector<std::int64_t> history;   // 14 days, oldest first, today last
    std::vector<std::int64_t> forecast;  // 7 days, today first
    std::vector<DashboardWidgetAssignee> assignees;
    std::vector<DashboardWidgetSpotlight> spotlight;
    std::optional<WidgetURL> deepLink;
    bool stale = false;
    std::string dayKey;

    // The first in-progress entry's title, but only while the counter says
    // someone is working.
    std::optional<std::string> workingTitle() const;
    // The first overdue entry's task link, else deepLink.
    std::optional<WidgetURL> overdueLink() const;
    // The first in-progress entry's task link whatever the counter, else
    // deepLink.
    std::optional<WidgetURL> workingLink() const;

    // total - completed, never below 0.
    std::int64_t remaining() const;
    // completed / total held to 0...1; 0 for a non-positive total.
    double ringProgress() const;
    // completedThisWeek - completedLastWeek.
    std::int64_t weekDelta() const;

    bool operator==(const DashboardWidgetSummary&) const = default;
};

// ---- timeline entry -----------------------------------------------------------

using DashboardWidgetContent = WidgetContent<DashboardWidgetSummary>;
using DashboardWidgetEntry = WidgetEntry<DashboardWidgetContent>;

struct DashboardSnapshotAdapter {
    // None for another version than 1 or a snapshot without a dashboard.
    static std::optional<DashboardWidgetSummary> summary(const PlumeboardWidgetSnapshot& snapshot,
                                                         double now);
};

struct DashboardSampleData {
    static DashboardWidgetSummary summary(TimetableLocale locale, bool stale);
};

// ---- texts ------------------------------------------------------------------

// "14일 동안 S개 완료, 오늘 L개" / "S completed in 14 days, L today".
std::string historySpoken(TimetableLocale locale, const std::vector<std::int64_t>& values);
// "7일 안에 S개 마감, 오늘 F개" / "S due in 7 days, F today".
std::string forecastSpoken(TimetableLocale locale, const std::vector<std::int64_t>& values);
// "지난주와 같음" / "Same as last week", else the signed change with U+2212
// for a drop.
std::string weekDelta(TimetableLocale locale, std::int64_t delta);
// "전체 t개 중 c개 완료, P퍼센트" / "c of t completed, P percent".
std::string completionSummary(TimetableLocale locale, std::int64_t completed, std::int64_t total,
                              double rate);

// The rate as a whole number, halves away from zero (the ring's number and
// the spoken summary); saturated into int64, 0 for NaN.
std::int64_t roundedRate(double rate);
// The rate as "%.0f%%" writes it: ties to even, any double (the rows and
// gauges that show a percent sign).
std::string percentText(double rate);

// Texts of the layouts.
struct DashboardCopy {
    static std::string_view remaining(TimetableLocale locale);
    static std::string_view completion(TimetableLocale locale);
    static std::string_view overdue(TimetableLocale locale);
    static std::string_view today(TimetableLocale locale);
    static std::string_view inProgress(TimetableLocale locale);
    static std::string_view historyTitle(TimetableLocale locale);
    static std::string_view forecastTitle(TimetableLocale locale);
    static std::string_view nothingLeft(TimetableLocale locale);
    static std::string_view title(TimetableLocale locale);
    static std::string_view workingOnTitle(TimetableLocale locale);
    static std::string_view upNextTitle(TimetableLocale locale);
    static std::string_view assigneesTitle(TimetableLocale locale);
    static std::string_view unassigned(TimetableLocale locale);
    // "<n> · 7일 안" / "<n> · Next 7 days".
    static std::string dueSoonCaption(TimetableLocale locale, std::int64_t dueSoon);
    static std::string_view needsApp(TimetableLocale locale);
};

}  // namespace pb::liveactivity
