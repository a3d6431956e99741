#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"

#include <memory>
#include <utility>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "liveactivity/Widget/PlumeboardDashboardViews.hpp"

namespace pb::liveactivity {
namespace {

using Dashboard = PlumeboardWidgetSnapshot::Dashboard;

}  // namespace

// ---- provider -----------------------------------------------------------------

DashboardWidgetContent DashboardTimelineProvider::sample(TimetableLocale locale) {
    return DashboardWidgetContent::sample(DashboardSampleData::summary(locale, false));
}

std::optional<DashboardWidgetContent> DashboardTimelineProvider::stored(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    auto summary = DashboardSnapshotAdapter::summary(snapshot, now);
    if (!summary) return std::nullopt;
    return DashboardWidgetContent::summaryOf(std::move(*summary));
}

// ---- configuration ------------------------------------------------------------

widgetkit::StaticConfiguration PlumeboardDashboardWidget::body() const {
    const bool korean = TimetableWidgetCopy::isKorean();
    return widgetkit::StaticConfiguration(
               Dashboard::widgetKind, std::make_shared<DashboardTimelineProvider>(),
               [](const DashboardWidgetEntry& entry) { return DashboardWidgetEntryView(entry); })
        .configurationDisplayName(korean ? "업무 대시보드" : "Work dashboard")
        .description(korean
                         ? "남은 업무, 완료율, 기한이 지난 일과 이번 주 흐름을 한눈에 봐요."
                         : "Remaining work, completion rate, overdue items and this week's pace at a glance.")
        .supportedFamilies({widgetkit::WidgetFamily::system_small, widgetkit::WidgetFamily::system_medium,
                            widgetkit::WidgetFamily::system_large});
}

// ---- entry view ---------------------------------------------------------------

namespace {

ui::View familyLayout(const DashboardWidgetSummary& summary, ui::WidgetFamily family) {
    switch (family) {
        case ui::WidgetFamily::system_small:
            return DashboardSmallView(summary);
        case ui::WidgetFamily::system_medium:
            return DashboardMediumView(summary);
        case ui::WidgetFamily::system_large:
            return DashboardLargeView(summary, false);
        case ui::WidgetFamily::system_extra_large:
            return DashboardLargeView(summary, true);
        default:
            return DashboardMediumView(summary);
    }
}

}  // namespace

ui::View DashboardWidgetEntryView(const DashboardWidgetEntry& entry) {
    const DashboardWidgetContent& content = entry.content;
    // The family is read inside the modifiers: the host finds the container
    // background only above a reader, never inside one.
    ui::View view = ui::EnvironmentReader([content](const ui::Environment& environment) {
        if (!content.summary()) return DashboardNeedsAppView(content.locale());
        return familyLayout(*content.summary(), environment.widget_family);
    });
    view = view.dynamic_type_size_cap(ui::DynamicTypeSize::xx_large);
    view = widgetPlaceholderRedaction(view, entry.redacted);
    view = dashboardWidgetBackground(view, false);
    std::string url(Dashboard::defaultDeepLink);
    if (content.summary() && content.summary()->deepLink) url = content.summary()->deepLink->absoluteString;
    return view.widget_url(std::move(url));
}

}  // namespace pb::liveactivity
