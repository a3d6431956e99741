#pragma once
// The agenda widget as the widget host sees it: its timeline provider (one
// entry per timeline) and its configuration.

#include <optional>
#include <string_view>
#include <vector>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_timeline_provider.hpp"
#include "liveactivity/Widget/PlumeboardAgendaModel.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

class AgendaTimelineProvider final
    : public WidgetTimelineProvider<AgendaTimelineProvider, AgendaWidgetEntry> {
public:
    static std::string_view widgetKind() { return PlumeboardWidgetSnapshot::Agenda::widgetKind; }
    static AgendaWidgetContent sample(TimetableLocale locale);
    static std::optional<AgendaWidgetContent> stored(const PlumeboardWidgetSnapshot& snapshot, double now);
};

class PlumeboardAgendaWidget final : public widgetkit::Widget {
public:
    static const std::vector<widgetkit::WidgetFamily>& families();
    widgetkit::StaticConfiguration body() const override;
};

}  // namespace pb::liveactivity
