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

// ---- content and entry --------------------------------------------------------

DashboardWidgetContent DashboardWidgetContent::sample(DashboardWidgetSummary summary) {
    return {Case::sample, std::move(summary), TimetableLocale::ko};
}

DashboardWidgetContent DashboardWidgetContent::summary(DashboardWidgetSummary summary) {
    return {Case::summary, std::move(summary), TimetableLocale::ko};
}

DashboardWidgetContent DashboardWidgetContent::needsApp(TimetableLocale locale) {
    return {Case::needsApp, std::nullopt, locale};
}

std::string DashboardWidgetEntry::contentCase() const {
    switch (content.kind) {
        case DashboardWidgetContent::Case::sample:
            return "sample";
        case DashboardWidgetContent::Case::summary:
            return "summary";
        case DashboardWidgetContent::Case::needsApp:
            return "needsApp";
    }
    return "needsApp";
}

// ---- provider -----------------------------------------------------------------

DashboardWidgetContent DashboardTimelineProvider::sampleContent() {
    return DashboardWidgetContent::sample(DashboardSampleData::summary(deviceLocale(), false));
}

DashboardWidgetContent DashboardTimelineProvider::currentContent() {
    const double now = currentDate();
    if (auto snapshot = PlumeboardWidgetSnapshot::load())
        if (auto summary = DashboardSnapshotAdapter::summary(*snapshot, now))
            return DashboardWidgetContent::summary(std::move(*summary));
    return DashboardWidgetContent::needsApp(deviceLocale());
}

DashboardWidgetEntry DashboardTimelineProvider::placeholder(const widgetkit::TimelineProviderContext&) {
    return {currentDate(), sampleContent(), true};
}

void DashboardTimelineProvider::getSnapshot(const widgetkit::TimelineProviderContext& context,
                                            const std::function<void(DashboardWidgetEntry)>& completion) {
    const double now = currentDate();
    completion({now, context.isPreview ? sampleContent() : currentContent(), false});
}

void DashboardTimelineProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(widgetkit::Timeline<DashboardWidgetEntry>)>& completion) {
    // The receipt says whether any snapshot was read, whatever its version
    // or sections.
    const bool loaded = PlumeboardWidgetSnapshot::load().has_value();
    PlumeboardWidgetSnapshot::noteRender(Dashboard::widgetKind, loaded, currentDate());
    DashboardWidgetContent content = currentContent();
    const double now = currentDate();
    const bool needsApp = content.kind == DashboardWidgetContent::Case::needsApp;
    widgetkit::Timeline<DashboardWidgetEntry> timeline;
    timeline.policy = widgetkit::TimelineReloadPolicy::after(timelineRefreshDate(now, needsApp));
    timeline.entries.push_back({now, std::move(content), false});
    completion(std::move(timeline));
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
        if (content.kind == DashboardWidgetContent::Case::needsApp || !content.value)
            return DashboardNeedsAppView(content.locale);
        return familyLayout(*content.value, environment.widget_family);
    });
    view = view.dynamic_type_size_cap(ui::DynamicTypeSize::xx_large);
    view = widgetPlaceholderRedaction(view, entry.redacted);
    view = dashboardWidgetBackground(view, false);
    std::string url(Dashboard::defaultDeepLink);
    if (content.kind != DashboardWidgetContent::Case::needsApp && content.value && content.value->deepLink)
        url = content.value->deepLink->absoluteString;
    return view.widget_url(std::move(url));
}

}  // namespace pb::liveactivity
