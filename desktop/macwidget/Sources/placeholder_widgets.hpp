#pragma once
// The five widget configurations with their kinds, gallery texts and
// families. FIXME: each provider and view here is a stand-in built on the
// shared scaffolding; the widgets' own providers, adapters and views replace
// them as they land in liveactivity/Widget/.

#include <optional>
#include <string>

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/timetable_locale.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::macwidget {

// What a stand-in entry shows.
enum class PlaceholderContent { sample, summary, needsApp };

struct PlaceholderEntry {
    double date = 0;
    PlaceholderContent content = PlaceholderContent::needsApp;
    liveactivity::TimetableLocale locale = liveactivity::TimetableLocale::ko;
    bool redacted = false;
    // The snapshot a summary was built from.
    std::optional<liveactivity::PlumeboardWidgetSnapshot> snapshot;
    // The name of the summary case in this widget's own content ("day" for
    // the timetable, "summary" for the others).
    std::string summaryCase = "summary";

    std::string contentCase() const;
};

// The provider shape every widget follows: placeholder (sample, redacted),
// snapshot (sample in the gallery, else the current content) and a timeline
// of one entry at now, after writing the render receipt.
class PlaceholderProvider final : public widgetkit::TimelineProvider<PlaceholderEntry> {
public:
    PlaceholderProvider(std::string kind, std::string summaryCase);

    PlaceholderEntry placeholder(const widgetkit::TimelineProviderContext& context) override;
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(PlaceholderEntry)>& completion) override;
    void getTimeline(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(widgetkit::Timeline<PlaceholderEntry>)>& completion) override;

    const std::string& kind() const { return m_kind; }

private:
    PlaceholderEntry currentContent() const;
    PlaceholderEntry sample(double now, bool redacted) const;

    std::string m_kind;
    std::string m_summaryCase;
};

// The stand-in view: the widget's name and content case over the backdrop.
ui::View placeholderEntryView(const PlaceholderEntry& entry, const std::string& title);

class TimetableWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

class PlumeboardDashboardWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

class PlumeboardCalendarWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

class PlumeboardAgendaWidget final : public widgetkit::Widget {
public:
    widgetkit::StaticConfiguration body() const override;
};

}  // namespace pb::macwidget
