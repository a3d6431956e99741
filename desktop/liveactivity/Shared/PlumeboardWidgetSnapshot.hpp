#pragma once
// The widget snapshot: the JSON day record the desktop program stores in the
// app-group container, as the widget extension reads it.
//
// Reading is strict only where a widget cannot do without a value (the root's
// required members, wrongly typed optional root texts); everywhere else a bad
// value takes its default, a bad list element is left out and a bad section is
// absent. Integers are signed 64-bit; arithmetic on them saturates, because the
// document carries no range checks and the extension must never stop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "liveactivity/Shared/widget_url.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/app_identity_settings.hpp"

namespace pb::liveactivity {

class WidgetStorage;
// The platform's app-group containers and defaults suites (widget_storage.hpp).
const WidgetStorage& platformWidgetStorage();

struct PlumeboardWidgetSnapshot {
    // ---- day records -------------------------------------------------------

    struct Block {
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
        std::optional<std::string> color;

        // endMinute - startMinute, 0 when not positive.
        std::int64_t durationMinutes() const;
        bool contains(std::int64_t minute) const;

        bool operator==(const Block&) const = default;
    };

    struct Counts {
        std::int64_t total = 0;
        std::int64_t completed = 0;
        std::int64_t inProgress = 0;
        std::int64_t scheduledMinutes = 0;

        std::int64_t remaining() const;
        double progress() const;

        bool operator==(const Counts&) const = default;
    };

    struct Unscheduled {
        std::string id;
        std::string noteId;
        std::string taskId;
        std::string title;
        bool done = false;

        bool operator==(const Unscheduled&) const = default;
    };

    // ---- "dashboard" -------------------------------------------------------

    struct Dashboard {
        struct Assignee {
            std::string name;
            std::int64_t total = 0;
            std::int64_t completed = 0;

            std::int64_t remaining() const;
            double progress() const;

            bool operator==(const Assignee&) const = default;
        };

        struct Spotlight {
            enum class State { overdue, today, soon, progress };

            std::string id;
            std::string noteId;
            std::string taskId;
            std::string title;
            std::string noteTitle;
            std::optional<std::string> due;
            std::string state;
            bool inProgress = false;

            // Built in memory with the reader's rule: in progress when the
            // flag is set or the state text is "progress".
            static Spotlight make(std::string id, std::string noteId, std::string taskId, std::string title,
                                  std::string noteTitle, std::optional<std::string> due, std::string state,
                                  bool inProgress);

            // The state whose raw text equals "state"; soon for any other text.
            State kind() const;

            bool operator==(const Spotlight&) const = default;
        };

        static constexpr std::size_t historyDays = 14;
        static constexpr std::size_t forecastDays = 7;
        static inline const std::string widgetKind = app_identity::widget_kind("dashboard");
        static constexpr std::string_view defaultDeepLink = "plumeboard://dashboard";

        std::int64_t total = 0;
        std::int64_t completed = 0;
        std::int64_t inProgress = 0;
        std::int64_t overdue = 0;
        std::int64_t dueToday = 0;
        std::int64_t dueSoon = 0;
        std::int64_t completedThisWeek = 0;
        std::int64_t completedLastWeek = 0;
        double completionRate = 0.0;
        std::vector<std::int64_t> completedByDay;
        std::vector<std::int64_t> dueByDay;
        std::vector<Assignee> assignees;
        std::vector<Spotlight> spotlight;
        std::string deepLink = std::string(defaultDeepLink);

        std::int64_t remaining() const;
        double progress() const;
        std::int64_t weekDelta() const;
        std::vector<std::int64_t> history() const;
        std::vector<std::int64_t> forecast() const;
        std::vector<Spotlight> orderedSpotlight() const;
        static std::string stateLabel(Spotlight::State state, bool korean);

        // "deepLink" parsed; plumeboard://dashboard when it does not parse.
        WidgetURL deepLinkURL() const;

        bool operator==(const Dashboard&) const = default;
    };

    // ---- "calendar" --------------------------------------------------------

    struct MonthCalendar {
        struct Day {
            std::string day;
            std::int64_t open = 0;
            std::int64_t done = 0;

            // open + done, each negative count taken as 0.
            std::int64_t total() const;
            bool allDone() const;
            // The last two characters of "day" as an integer.
            std::optional<std::int64_t> number() const;
            const std::string& id() const { return day; }

            bool operator==(const Day&) const = default;
        };

        static constexpr std::size_t maxDays = 42;
        static inline const std::string widgetKind = app_identity::widget_kind("calendar");

        std::string monthKey;
        std::int64_t firstWeekday = 0;
        std::int64_t daysInMonth = 31;
        std::vector<Day> days;
        std::string deepLink;

        // Gregorian length of the month of a "YYYY-MM" key, computed in UTC;
        // 31 when no date can be formed.
        static std::int64_t inferredDaysInMonth(std::string_view monthKey);
        static std::string defaultDeepLink(std::string_view monthKey);

        std::int64_t year() const;
        std::int64_t month() const;
        std::optional<std::int64_t> number(std::string_view dayKey) const;
        std::optional<std::string> dayKey(std::int64_t number) const;
        std::optional<Day> day(std::int64_t number) const;
        std::vector<std::optional<std::int64_t>> gridCells() const;
        std::vector<Day> upcoming(std::string_view fromDayKey, std::size_t limit) const;
        std::int64_t overdueCount(std::string_view beforeDayKey) const;
        std::int64_t openCount(std::string_view fromDayKey) const;

        // "deepLink" parsed; else the plainly joined first-day calendar link.
        std::optional<WidgetURL> deepLinkURL() const;
        // plumeboard://calendar?view=calendar&day=<key>
        static std::optional<WidgetURL> dayDeepLink(std::string_view dayKey);

        bool operator==(const MonthCalendar&) const = default;
    };

    // ---- "todayNote" -------------------------------------------------------

    struct TodayNote {
        struct Item {
            std::string taskId;
            std::string title;
            bool done = false;
            bool inProgress = false;

            bool operator==(const Item&) const = default;
        };

        static constexpr std::size_t maxItems = 12;
        static inline const std::string widgetKind = app_identity::widget_kind("todaynote");

        std::string noteId;
        std::string title;
        std::int64_t total = 0;
        std::int64_t done = 0;
        std::vector<Item> items;
        std::string deepLink;

        std::int64_t remaining() const;
        double progress() const;

        // plumeboard://task?note=<noteId>&task=<item's taskId>
        std::optional<WidgetURL> itemDeepLink(const Item& item) const;
        // "deepLink" parsed; else the note link built from "noteId".
        WidgetURL deepLinkURL() const;
        // plumeboard://note?id=<noteId>
        static WidgetURL noteDeepLink(std::string_view noteId);

        bool operator==(const TodayNote&) const = default;
    };

    // ---- "agenda" ----------------------------------------------------------

    struct Agenda {
        struct Item {
            enum class Kind { block, task, routine };

            std::string id;
            std::string kind = "task";
            std::string title;
            std::optional<std::string> noteId;
            std::optional<std::string> taskId;
            std::optional<std::int64_t> startMinute;
            std::optional<std::int64_t> endMinute;
            bool done = false;
            std::optional<std::string> color;

            bool isTimed() const { return startMinute.has_value(); }
            Kind itemKind() const;
            // The task link, except for routines and missing or empty ids.
            std::optional<WidgetURL> deepLink() const;

            bool operator==(const Item&) const = default;
        };

        struct Day {
            std::string day;
            std::optional<std::string> holiday;
            std::int64_t total = 0;
            std::int64_t overdue = 0;
            std::vector<Item> items;

            // Built in memory: total is the larger of the given total (the
            // number of items when none) and the number of items.
            static Day make(std::string day, std::optional<std::string> holiday,
                            std::optional<std::int64_t> total, std::int64_t overdue, std::vector<Item> items);

            std::int64_t hiddenCount() const;
            bool hasContent() const;

            bool operator==(const Day&) const = default;
        };

        static inline const std::string widgetKind = app_identity::widget_kind("agenda");

        std::vector<Day> days;  // sorted by "day" after reading (stable)
        std::vector<std::string> holidayDays;

        std::optional<Day> day(std::string_view dayKey) const;
        // plumeboard://calendar?view=timegrid&day=<key>
        static std::optional<WidgetURL> dayDeepLink(std::string_view dayKey);

        bool operator==(const Agenda&) const = default;
    };

    // ---- constants ---------------------------------------------------------

    static constexpr std::int64_t currentVersion = 1;
    // The app group under the developer team's prefix, then its plain
    // identifier; every lookup walks them in this order.
    static constexpr std::string_view macTeamAppGroupID = app_identity::build::kTeamAppGroupId;
    static constexpr std::string_view appGroupID = app_identity::build::kAppGroupId;
    static constexpr std::string_view appGroupIDs[2] = {macTeamAppGroupID, appGroupID};
    static constexpr std::string_view fileName = app_identity::widget_snapshot_file_name;
    static constexpr std::string_view defaultsKey = app_identity::widget_snapshot_defaults_key;
    static inline const std::string widgetKind = app_identity::widget_kind("timetable");
    static constexpr double staleInterval = 129600.0;
    static constexpr std::size_t readLimit = 262144;
    static constexpr std::string_view renderReceiptFileName = app_identity::render_receipt_file_name;
    static constexpr double renderReceiptInterval = 60.0;
    static constexpr std::string_view defaultTimezone = "Asia/Seoul";
    static constexpr std::string_view defaultLocale = "ko";

    // ---- members, in document order ----------------------------------------

    std::int64_t version = 0;
    std::int64_t generatedAtMs = 0;
    std::string timezone = std::string(defaultTimezone);
    std::string dayKey;
    std::string dateLabel;
    std::string locale = std::string(defaultLocale);
    Counts counts;
    std::vector<Block> blocks;
    std::vector<Unscheduled> unscheduled;
    std::string deepLink;
    std::optional<Dashboard> dashboard;
    std::optional<MonthCalendar> calendar;
    std::optional<TodayNote> todayNote;
    std::optional<Agenda> agenda;

    bool operator==(const PlumeboardWidgetSnapshot&) const = default;

    bool isSupportedVersion() const { return version == currentVersion; }

    // Sections, given only for the supported version.
    std::optional<Dashboard> dashboardSummary() const;
    std::optional<MonthCalendar> calendarSummary() const;
    std::optional<TodayNote> todayNoteSummary() const;
    std::optional<Agenda> agendaSummary() const;

    // "deepLink" parsed; else the plainly joined time-grid link of "dayKey".
    std::optional<WidgetURL> deepLinkURL() const;

    // ---- decoding ------------------------------------------------------------

    // The document read by the rules above; none when it is rejected.
    static std::optional<PlumeboardWidgetSnapshot> fromJSON(std::string_view json);
    // fromJSON, but none for empty data and data over readLimit bytes.
    static std::optional<PlumeboardWidgetSnapshot> decode(std::string_view bytes);

    // ---- day clock (instants are seconds since 1970 UTC) -------------------

    double generatedAt() const { return static_cast<double>(generatedAtMs) / 1000.0; }
    bool isStale(double now) const;
    // The IANA id the day is laid out in: "timezone" when the zone database
    // knows it, else the device's zone.
    std::string timeZoneID() const;
    std::optional<double> dayStart() const;
    std::optional<std::int64_t> minute(double at) const;
    bool isForDay(double containing) const { return minute(containing).has_value(); }
    // The blocks that contain the minute, in stored order.
    std::vector<Block> blocksAt(std::int64_t atMinute) const;
    std::optional<Block> nextBlock(std::int64_t afterMinute, bool includeDone) const;
    std::optional<Block> currentOrNextBlock(std::int64_t atMinute) const;
    std::int64_t remainingMinutes(std::int64_t afterMinute) const;
    std::vector<std::int64_t> timelineMinutes() const;
    static std::string minuteLabel(std::int64_t minute);

    // ---- loading -------------------------------------------------------------

    // Where a loaded snapshot came from, for the widget host's report.
    struct Loaded;

    // The file in each group's container, in group order; groups without a
    // container are left out.
    static std::vector<std::filesystem::path> containerFileURLs(
        const WidgetStorage& storage = platformWidgetStorage());
    static std::optional<std::filesystem::path> containerFileURL(
        const WidgetStorage& storage = platformWidgetStorage());
    // The newest usable candidate (largest generatedAtMs, the earlier
    // candidate on a tie), or none.
    static std::optional<PlumeboardWidgetSnapshot> load(
        const WidgetStorage& storage = platformWidgetStorage());
    static std::optional<Loaded> loadWithSource(const WidgetStorage& storage = platformWidgetStorage());
    // The "locale" text of the first candidate that yields one.
    static std::optional<std::string> storedLocaleTag(const WidgetStorage& storage = platformWidgetStorage());

    // ---- render receipt ------------------------------------------------------

    struct RenderReceipt {
        std::string kind;
        std::int64_t atMs = 0;
        bool loaded = false;

        bool operator==(const RenderReceipt&) const = default;
    };

    static std::optional<RenderReceipt> loadRenderReceipt(
        const WidgetStorage& storage = platformWidgetStorage());
    static bool shouldWriteRenderReceipt(std::string_view kind, double now, double minimumInterval,
                                         const std::optional<RenderReceipt>& previous);
    static void noteRender(std::string_view kind, bool loaded, double now,
                           const WidgetStorage& storage = platformWidgetStorage());
};

struct PlumeboardWidgetSnapshot::Loaded {
    PlumeboardWidgetSnapshot snapshot;
    // "file:<group id>" or "defaults:<group id>".
    std::string source;
};

}  // namespace pb::liveactivity
