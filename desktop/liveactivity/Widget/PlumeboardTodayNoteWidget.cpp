#include "liveactivity/Widget/PlumeboardTodayNoteWidget.hpp"

#include <memory>

#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "liveactivity/Widget/PlumeboardTodayNoteViews.hpp"

namespace pb::liveactivity {

TodayNoteWidgetContent TodayNoteSnapshotAdapter::content(const PlumeboardWidgetSnapshot& snapshot,
                                                         double now) {
    const TimetableLocale locale = timetableLocaleForTag(snapshot.locale);
    // The age decides first; only a young snapshot is asked whether now
    // still lies inside its day.
    const bool stale = snapshot.isStale(now) || !snapshot.minute(now).has_value();
    auto note = snapshot.todayNoteSummary();
    if (!note) return TodayNoteWidgetContent::noNote(locale, snapshot.dayKey, stale);

    TodayNoteWidgetSummary summary;
    summary.locale = locale;
    summary.noteId = note->noteId;
    summary.title = note->title;
    summary.total = note->total;
    summary.done = note->done;
    summary.items.reserve(note->items.size());
    for (const auto& item : note->items)
        summary.items.push_back(
            {item.taskId, item.title, item.done, item.inProgress && !item.done, note->itemDeepLink(item)});
    summary.deepLink = note->deepLinkURL();
    summary.stale = stale;
    summary.dayKey = snapshot.dayKey;
    return TodayNoteWidgetContent::summary(std::move(summary));
}

TodayNoteWidgetContent TodayNoteTimelineProvider::sample(TimetableLocale locale) {
    return TodayNoteWidgetContent::sample(TodayNoteSampleData::summary(locale, false));
}

std::optional<TodayNoteWidgetContent> TodayNoteTimelineProvider::stored(
    const PlumeboardWidgetSnapshot& snapshot, double now) {
    if (!snapshot.isSupportedVersion()) return std::nullopt;
    return TodayNoteSnapshotAdapter::content(snapshot, now);
}

namespace {

ui::View familyView(const TodayNoteWidgetSummary& summary, ui::WidgetFamily family) {
    switch (family) {
        case ui::WidgetFamily::system_small:
            return TodayNoteSmallView(summary);
        case ui::WidgetFamily::system_large:
            return TodayNoteLargeView(summary, false);
        case ui::WidgetFamily::system_extra_large:
            return TodayNoteLargeView(summary, true);
        default:
            return TodayNoteMediumView(summary);
    }
}

ui::View contentView(const TodayNoteWidgetContent& content, ui::WidgetFamily family) {
    if (const auto* summary = content.noteSummary()) return familyView(*summary, family);
    if (const auto* missing = std::get_if<TodayNoteWidgetContent::NoNote>(&content.value))
        return TodayNoteMissingView(missing->locale, missing->stale, missing->dayKey);
    return TodayNoteNeedsAppView(std::get<TodayNoteWidgetContent::NeedsApp>(content.value).locale);
}

}  // namespace

ui::View TodayNoteWidgetEntryView(const TodayNoteWidgetEntry& entry) {
    // The family is read inside the modifiers: the container background must
    // stay outside the reader for the host to find it.
    ui::View view = ui::EnvironmentReader([content = entry.content](const ui::Environment& environment) {
        return contentView(content, environment.widget_family);
    });
    view = view.dynamic_type_size_cap(ui::DynamicTypeSize::xx_large);
    view = widgetPlaceholderRedaction(view, entry.redacted);
    view = dashboardWidgetBackground(view, false);
    if (auto url = entry.content.widgetURL()) view = view.widget_url(url->absoluteString);
    return view;
}

widgetkit::StaticConfiguration PlumeboardTodayNoteWidget::body() const {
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
