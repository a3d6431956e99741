#pragma once
// The today-note widget as the widget host sees it: its configuration, its
// timeline provider (one entry per timeline), the adapter from the stored
// snapshot to the widget's content, and the view of one entry.

#include <functional>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Widget/todaynote_model.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/timeline.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

struct TodayNoteSnapshotAdapter {
    // The stored note as `summary`, or `noNote` when the snapshot has no
    // today-note section; never needsApp (the provider decides that).
    static TodayNoteWidgetContent content(const PlumeboardWidgetSnapshot& snapshot, double now);
};

class TodayNoteTimelineProvider final : public widgetkit::TimelineProvider<TodayNoteWidgetEntry> {
public:
    TodayNoteWidgetEntry placeholder(const widgetkit::TimelineProviderContext& context) override;
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(TodayNoteWidgetEntry)>& completion) override;
    void getTimeline(
        const widgetkit::TimelineProviderContext& context,
        const std::function<void(widgetkit::Timeline<TodayNoteWidgetEntry>)>& completion) override;

private:
    // The content of the stored snapshot: needsApp in the device language
    // when there is none or it is of another version.
    static TodayNoteWidgetContent currentContent();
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
