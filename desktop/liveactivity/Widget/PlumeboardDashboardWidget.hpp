#pragma once
// The work dashboard widget: its timeline entries, the provider the widget
// host asks, the configuration that registers it and the entry view.

#include <functional>
#include <optional>
#include <string>

#include "liveactivity/Widget/dashboard_model.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/timeline.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::liveactivity {

// What an entry shows: the gallery sample, the user's dashboard, or the
// request to open the desktop program in a language.
struct DashboardWidgetContent {
    enum class Case { sample, summary, needsApp };

    Case kind = Case::needsApp;
    std::optional<DashboardWidgetSummary> value;   // sample and summary only
    TimetableLocale locale = TimetableLocale::ko;  // needsApp only

    static DashboardWidgetContent sample(DashboardWidgetSummary summary);
    static DashboardWidgetContent summary(DashboardWidgetSummary summary);
    static DashboardWidgetContent needsApp(TimetableLocale locale);

    bool operator==(const DashboardWidgetContent&) const = default;
};

struct DashboardWidgetEntry {
    double date = 0;
    DashboardWidgetContent content;
    bool redacted = false;

    // "sample", "summary" or "needsApp", for the host's reports.
    std::string contentCase() const;
};

class DashboardTimelineProvider final : public widgetkit::TimelineProvider<DashboardWidgetEntry> {
public:
    DashboardWidgetEntry placeholder(const widgetkit::TimelineProviderContext& context) override;
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(DashboardWidgetEntry)>& completion) override;
    void getTimeline(
        const widgetkit::TimelineProviderContext& context,
        const std::function<void(widgetkit::Timeline<DashboardWidgetEntry>)>& completion) override;

private:
    static DashboardWidgetContent currentContent();
    static DashboardWidgetContent sampleContent();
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
