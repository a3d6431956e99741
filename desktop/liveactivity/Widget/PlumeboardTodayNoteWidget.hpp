#pragma once
// The today-note widget as the widget host sees it: its configuration, its
// timeline provider (one entry per timeline), the adapter from the stored
// snapshot to the widget's content, and the view of one entry.

#include <optional>
#include <string_view>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_timeline_provider.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteModel.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

struct TodayNoteSnapshotAdapter {
    // The stored note as `summary`, or `noNote` when the snapshot has no
    // today-note section; never needsApp (the provider decides that).
    static TodayNoteWidgetContent content(const PlumeboardWidgetSnapshot& snapshot, double now);
};

class TodayNoteTimelineProvider final
    : public WidgetTimelineProvider<TodayNoteTimelineProvider, TodayNoteWidgetEntry> {
public:
    static std::string_view widgetKind() { return PlumeboardWidgetSnapshot::TodayNote::widgetKind; }
    static TodayNoteWidgetContent sample(TimetableLocale locale);
    // The adapter's content; none (needsApp) for another version.
    static std::optional<TodayNoteWidgetContent> stored(const PlumeboardWidgetSnapshot& snapshot, double now);
};

class PlumeboardTodayNoteWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

// The entry's layout for the widget family in the environment, with the
// type-size cap, the placeholder redaction, the dashboard background and the
// widget's tap link.
ui::View TodayNoteWidgetEntryView(const TodayNoteWidgetEntry& entry);

}  // namespace pb::liveactivity
