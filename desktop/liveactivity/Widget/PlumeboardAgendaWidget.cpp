/*
 * Connects the agenda to the widget host: the provider turns either sample data or a stored
 * snapshot into widget content, and the configuration pairs that provider with the view that draws
 * its entries. Control runs from the host through body() to the provider, and each entry is then
 * passed to AgendaWidgetEntryView.
 */
#include "liveactivity/Widget/PlumeboardAgendaWidget.hpp"

#include <memory>
#include <utility>

#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "liveactivity/Widget/PlumeboardAgendaViews.hpp"

namespace pb::liveactivity {

// ---- provider ------------------------------------------------------------------

AgendaWidgetContent AgendaTimelineProvider::sample(TimetableLocale locale) {
    return AgendaWidgetContent::sample(AgendaSampleData::summary(locale));
}

std::optional<AgendaWidgetContent> AgendaTimelineProvider::stored(const PlumeboardWidgetSnapshot& snapshot,
                                                                  double now) {
    return AgendaWidgetContent::summaryIfAny(AgendaSnapshotAdapter::summary(snapshot, now));
}

// ---- configuration -------------------------------------------------------------

const std::vector<widgetkit::WidgetFamily>& PlumeboardAgendaWidget::families() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for callers that hold on to it.
    static const std::vector<widgetkit::WidgetFamily> families = {widgetkit::WidgetFamily::system_medium,
                                                                  widgetkit::WidgetFamily::system_large};
    return families;
}

// The kind is the same constant that the provider's widgetKind() returns, so both must keep
// reading it from there. Name and description take their language when body() runs, not from an
// entry.
widgetkit::StaticConfiguration PlumeboardAgendaWidget::body() const {
    return widgetkit::StaticConfiguration(
               PlumeboardWidgetSnapshot::Agenda::widgetKind, std::make_shared<AgendaTimelineProvider>(),
               [](const AgendaWidgetEntry& entry) { return AgendaWidgetEntryView(entry); })
        .configurationDisplayName(TimetableWidgetCopy::isKorean() ? "한눈에 보기" : "At a glance")
        .description(TimetableWidgetCopy::isKorean()
                         ? "달력과 오늘·내일 일정을 한 칸에"
                         : "Your month and the next few days' agenda in one widget.")
        .supportedFamilies(families());
}

}  // namespace pb::liveactivity
