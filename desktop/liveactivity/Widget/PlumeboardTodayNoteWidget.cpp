/*
 * Connects the today-note model to the widget host: the configuration built in body() holds the
 * provider, whose sample() and stored() supply the content of an entry, and its closure turns that
 * entry into a view.
 */
#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"

#include <memory>

#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteViews.hpp"

namespace pb::liveactivity {

TodayNoteWidgetContent TodayNoteTimelineProvider::sample(TimetableLocale locale) {
    return TodayNoteWidgetContent::sample(TodayNoteSampleData::summary(locale, false));
}

std::optional<TodayNoteWidgetContent> TodayNoteTimelineProvider::stored(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    // The version is checked before the adapter reads anything, so a snapshot in another format
    // yields no content instead of misread fields.
    if (!snapshot.isSupportedVersion()) return std::nullopt;
    return TodayNoteSnapshotAdapter::content(snapshot, now);
}

widgetkit::StaticConfiguration PlumeboardTodayNoteWidget::body() const {
    // Read once, so the name and the description come out in the same language.
    const bool korean = TimetableWidgetCopy::isKorean();
    return widgetkit::StaticConfiguration(
               PlumeboardWidgetSnapshot::TodayNote::widgetKind, std::make_shared<TodayNoteTimelineProvider>(),
               [](const TodayNoteWidgetEntry& entry) { return TodayNoteWidgetEntryView(entry); })
        .configurationDisplayName(korean ? "오늘 노트" : "Today's note")
        .description(korean ? "오늘 날짜 노트에 적은 항목을 그대로 봐요. 누르면 노트가 열려요."
                            : "Your daily note's items, as written. Tap to open the note.")
        .supportedFamilies({ui::WidgetFamily::system_small, ui::WidgetFamily::system_medium,
                            ui::WidgetFamily::system_large});
}

}  // namespace pb::liveactivity
