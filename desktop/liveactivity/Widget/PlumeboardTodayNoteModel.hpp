#pragma once
// The today-note widget's content as its views read it: today's note with
// every item, the open-first display order, the item being worked on, the
// widget's tap link, the phrases built from counts, the gallery sample, and
// the adapter from the stored snapshot. Plain values and pure functions;
// nothing here draws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_content.hpp"
#include "liveactivity/Shared/widget_url.hpp"

namespace pb::liveactivity {

struct TodayNoteWidgetItem {
    std::string taskId;
    std::string title;
    bool done = false;
    // Never set on a done item by the adapter.
    bool inProgress = false;
    std::optional<WidgetURL> link;

    const std::string& id() const { return taskId; }
    bool operator==(const TodayNoteWidgetItem&) const = default;
};

struct TodayNoteWidgetSummary {
    TimetableLocale locale = TimetableLocale::ko;
    std::string noteId;
    std::string title;
    // The snapshot's counts, never recounted from `items`: the two may
    // disagree, and the views that show counts use these.
    std::int64_t total = 0;
    std::int64_t done = 0;
    std::vector<TodayNoteWidgetItem> items;
    std::optional<WidgetURL> deepLink;
    bool stale = false;
    std::string dayKey;

    // In progress first, then the other open items, then the done ones,
    // each group in note order. An item both done and in progress is done.
    std::vector<TodayNoteWidgetItem> openFirst() const;
    // The first item in note order that is in progress and not done.
    std::optional<TodayNoteWidgetItem> workingItem() const;

    bool operator==(const TodayNoteWidgetSummary&) const = default;
};

// What one entry shows: the sample or the stored note (both drawn by the
// family layouts), the missing-note view, or the view that asks the user to
// open the desktop program.
struct TodayNoteWidgetContent {
    struct Sample {
        TodayNoteWidgetSummary summary;
        bool operator==(const Sample&) const = default;
    };
    struct Summary {
        TodayNoteWidgetSummary summary;
        bool operator==(const Summary&) const = default;
    };
    struct NoNote {
        TimetableLocale locale = TimetableLocale::ko;
        std::string dayKey;
        bool stale = false;
        bool operator==(const NoNote&) const = default;
    };
    struct NeedsApp {
        TimetableLocale locale = TimetableLocale::ko;
        bool operator==(const NeedsApp&) const = default;
    };

    std::variant<Sample, Summary, NoNote, NeedsApp> value = NeedsApp{};

    static TodayNoteWidgetContent sample(TodayNoteWidgetSummary summary) {
        return {Sample{std::move(summary)}};
    }
    static TodayNoteWidgetContent summary(TodayNoteWidgetSummary summary) {
        return {Summary{std::move(summary)}};
    }
    static TodayNoteWidgetContent noNote(TimetableLocale locale, std::string dayKey, bool stale) {
        return {NoNote{locale, std::move(dayKey), stale}};
    }
    static TodayNoteWidgetContent needsApp(TimetableLocale locale) { return {NeedsApp{locale}}; }

    // "sample", "summary", "noNote" or "needsApp".
    std::string caseName() const;
    bool isNeedsApp() const { return std::holds_alternative<NeedsApp>(value); }
    // The summary of a sample or a stored note; none for the two other cases.
    const TodayNoteWidgetSummary* noteSummary() const;
    // The tap link of the whole widget: the note for a summary (none when
    // it has no link), the snapshot's calendar day for a missing note, the
    // calendar for the needs-app view.
    std::optional<WidgetURL> widgetURL() const;

    bool operator==(const TodayNoteWidgetContent&) const = default;
};

using TodayNoteWidgetEntry = WidgetEntry<TodayNoteWidgetContent>;

// "d of t done" / "t개 중 d개 완료", the counts unchanged.
std::string todayNoteProgress(TimetableLocale locale, std::int64_t done, std::int64_t total);
// The line under a cut item list: "and 1 more", "and n more" / "그리고 n개 더".
std::string todayNoteMore(TimetableLocale locale, std::int64_t count);

struct TodayNoteSampleData {
    // Five items of a lab day, the first done and the second in progress.
    static TodayNoteWidgetSummary summary(TimetableLocale locale, bool stale);
};

struct TodayNoteSnapshotAdapter {
    // The stored note as `summary`, or `noNote` when the snapshot has no
    // today-note section; never needsApp (the provider decides that).
    static TodayNoteWidgetContent content(const PlumeboardWidgetSnapshot& snapshot, double now);
};

}  // namespace pb::liveactivity
