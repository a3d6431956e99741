#pragma once
// The today-note widget's views: the header, the item rows and the cut item
// list that the medium and large layouts stack, the small layout, the
// missing-note and needs-app views, and the entry view. Each is a pure
// function of its values.

#include <cstdint>
#include <optional>
#include <string>

#include "liveactivity/Widget/PlumeboardTodayNoteModel.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

// "Today's note" over the note's title; at the trailing edge the stale badge,
// else a progress ring of `ringSize` points while the note has items.
ui::View TodayNoteHeader(const TodayNoteWidgetSummary& summary, double ringSize);
// A state icon in a 16-point column and the title, struck through when done.
ui::View TodayNoteItemRow(const TodayNoteWidgetItem& item, bool compact);
// The empty or all-done notice, the first `limit` items open first (each
// opening its task), and how many of the note's items did not fit.
ui::View TodayNoteItemList(const TodayNoteWidgetSummary& summary, std::int64_t limit, bool compact);

ui::View TodayNoteSmallView(const TodayNoteWidgetSummary& summary);
ui::View TodayNoteMediumView(const TodayNoteWidgetSummary& summary);
// Ten rows, or eighteen for the extra-large family.
ui::View TodayNoteLargeView(const TodayNoteWidgetSummary& summary, bool extraLarge);
// The snapshot has no note for the day.
ui::View TodayNoteMissingView(TimetableLocale locale, bool stale, std::optional<std::string> dayKey);
// There is no usable snapshot.
ui::View TodayNoteNeedsAppView(TimetableLocale locale);

// The entry's layout for the widget family in the environment, with the
// type-size cap, the placeholder redaction, the dashboard background and the
// widget's tap link.
ui::View TodayNoteWidgetEntryView(const TodayNoteWidgetEntry& entry);

}  // namespace pb::liveactivity
