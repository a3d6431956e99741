#pragma once
// The timetable widget's views: the row of one block, the focus line of the
// block in progress or the next one, the day rail, the view that asks the
// user to open the desktop program, the three family layouts and the entry
// view that picks one of them for the widget family.
//
// Each view is a pure function of its fields. Only the large layout's rows
// hold links; the widget's own tap link is set by the entry view.

#include <cstdint>

#include "liveactivity/Widget/TimetableModel.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/view.hpp"

namespace pb::liveactivity {

// How a row draws its block; the layouts choose it.
enum class TimetableBlockState { done, current, past, upcoming };

// done when the block is done; else past when now >= end; else upcoming when
// now < start; else current.
TimetableBlockState timetableBlockState(const TimetableWidgetBlock& block, std::int64_t nowMinute);

// The block's hex colour, else the accent.
ui::Color timetableBlockColor(const TimetableWidgetBlock& block);

// Colour bar, time range, title and a trailing mark (the accent dot when
// current or in progress, else a checkmark when done).
ui::View TimetableRow(const TimetableWidgetBlock& block, TimetableBlockState state, bool compact);

// "Now"/"Next", the time range and, when `nowMinute` is known (not
// negative) and gives one, the relative phrase, over the title.
ui::View TimetableFocusLine(const TimetableWidgetBlock& block, bool isCurrent, TimetableLocale locale,
                            std::int64_t nowMinute);

// The day as a bar: a segment per block (done ones too) over a track, and a
// tick at `nowMinute` unless it is negative.
ui::View TimetableDayRail(const TimetableWidgetDay& day, std::int64_t nowMinute, double height);

ui::View TimetableNeedsAppView(TimetableLocale locale);

ui::View TimetableSmallView(const TimetableWidgetDay& day, std::int64_t nowMinute);
ui::View TimetableMediumView(const TimetableWidgetDay& day, std::int64_t nowMinute);
ui::View TimetableLargeView(const TimetableWidgetDay& day, std::int64_t nowMinute, bool extraLarge);

// The tap link of the widget when the day has none, or there is no day.
inline constexpr std::string_view kTimetableFallbackURL = "plumeboard://calendar?view=timegrid";

// The entry's layout for the environment's widget family (the needs-app view
// when there is no day), with the type-size cap, the placeholder redaction,
// the timetable background and the widget's tap link.
ui::View TimetableWidgetEntryView(const TimetableWidgetEntry& entry);

}  // namespace pb::liveactivity
