/*
 * Supplies the work dashboard widget with its content and its configuration. The provider turns a
 * stored snapshot into content through the adapter, or builds gallery content from sample data.
 * The configuration binds that provider to the entry view under a single widget kind.
 */
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"

#include <memory>
#include <utility>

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

// Reads no clock itself: the caller's now goes to the adapter together with the snapshot.
std::optional<DashboardWidgetContent> DashboardTimelineProvider::stored(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    return DashboardWidgetContent::summaryIfAny(DashboardSnapshotAdapter::summary(snapshot, now));
}

// ---- configuration ------------------------------------------------------------

widgetkit::StaticConfiguration PlumeboardDashboardWidget::body() const {
    // Read once so that name and description agree in language; no entry or snapshot exists here
    // to take a locale from.
    const bool korean = TimetableWidgetCopy::isKorean();
    // The same kind constant is returned by the provider's widgetKind(), which keeps the two in
    // step.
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

}  // namespace pb::liveactivity
