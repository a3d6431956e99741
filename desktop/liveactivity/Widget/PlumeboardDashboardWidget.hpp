#pragma once
// The work dashboard widget: its timeline entries, the provider the widget
// host asks, the configuration that registers it and the entry view.

#include <optional>
#include <string_view>

#include "liveactivity/Shared/widget_content.hpp"
#include "liveactivity/Shared/widget_timeline_provider.hpp"
#include "liveactivity/Widget/PlumeboardDashboardModel.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

using DashboardWidgetContent = WidgetContent<DashboardWidgetSummary>;
using DashboardWidgetEntry = WidgetEntry<DashboardWidgetContent>;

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

// The root view of an entry: the family's layout (read from the
// environment) or the needs-app view, with the text-size cap, the
// placeholder redaction, the backdrop and the widget's link.
ui::View DashboardWidgetEntryView(const DashboardWidgetEntry& entry);

}  // namespace pb::liveactivity
