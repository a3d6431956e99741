#pragma once
// The today-note widget as the widget host sees it: its timeline provider
// (one entry per timeline) and its configuration.

#include <optional>
#include <string_view>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/widget_timeline_provider.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteModel.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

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

}  // namespace pb::liveactivity
