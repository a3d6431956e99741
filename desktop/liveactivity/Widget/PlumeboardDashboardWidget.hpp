#pragma once
// The work dashboard widget as the widget host sees it: its timeline provider
// (one entry per timeline) and its configuration.

#include <optional>
#include <string_view>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "liveactivity/Shared/widget_timeline_provider.hpp"
#include "liveactivity/Widget/PlumeboardDashboardModel.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

class DashboardTimelineProvider final
    : public WidgetTimelineProvider<DashboardTimelineProvider, DashboardWidgetEntry> {
public:
    static std::string_view widgetKind() { return PlumeboardWidgetSnapshot::Dashboard::widgetKind; }
    static DashboardWidgetContent sample(TimetableLocale locale);
    static std::optional<DashboardWidgetContent> stored(const PlumeboardWidgetSnapshot& snapshot, double now);
};

class PlumeboardDashboardWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

}  // namespace pb::liveactivity
