/*
 * Turns the stored snapshot into the entries that the widget host draws. Both the gallery path and
 * the timeline path read the clock and the snapshot anew, and currentContent() settles whether
 * there is a usable snapshot before the adapter maps its note. Sample content replaces the stored
 * note in the placeholder and in previews. A timeline holds a single entry, so what is shown
 * changes only when the host reloads after the refresh date.
 */
#include "liveactivity/Widget/todaynote_widget.hpp"

#include <memory>

#include "liveactivity/Shared/widget_scaffolding.hpp"

namespace pb::liveactivity {

TodayNoteWidgetContent TodayNoteSnapshotAdapter::content(const PlumeboardWidgetSnapshot& snapshot,
                                                         double now) {
    // The language is the snapshot's own; the device's language serves only the samples and the
    // case without a usable snapshot.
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
    // An item marked both done and in progress is passed on as done only, so a view never gets
    // both states at once.
    for (const auto& item : note->items)
        summary.items.push_back(
            {item.taskId, item.title, item.done, item.inProgress && !item.done, note->itemDeepLink(item)});
    summary.deepLink = note->deepLinkURL();
    summary.stale = stale;
    summary.dayKey = snapshot.dayKey;
    return TodayNoteWidgetContent::summary(std::move(summary));
}

TodayNoteWidgetContent TodayNoteTimelineProvider::currentContent() {
    const double now = currentDate();
    auto snapshot = PlumeboardWidgetSnapshot::load();
    if (!snapshot || !snapshot->isSupportedVersion()) return TodayNoteWidgetContent::needsApp(deviceLocale());
    return TodayNoteSnapshotAdapter::content(*snapshot, now);
}

TodayNoteWidgetEntry TodayNoteTimelineProvider::placeholder(const widgetkit::TimelineProviderContext&) {
    return {currentDate(),
            TodayNoteWidgetContent::sample(TodayNoteSampleData::summary(deviceLocale(), false)), true};
}

void TodayNoteTimelineProvider::getSnapshot(const widgetkit::TimelineProviderContext& context,
                                            const std::function<void(TodayNoteWidgetEntry)>& completion) {
    const double now = currentDate();
    TodayNoteWidgetContent content =
        context.isPreview
            ? TodayNoteWidgetContent::sample(TodayNoteSampleData::summary(deviceLocale(), false))
            : currentContent();
    completion({now, std::move(content), false});
}

void TodayNoteTimelineProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(widgetkit::Timeline<TodayNoteWidgetEntry>)>& completion) {
    // The receipt records only that a snapshot could be loaded: one of an unsupported version
    // still counts as loaded, although the entry then asks for the app.
    const bool loaded = PlumeboardWidgetSnapshot::load().has_value();
    PlumeboardWidgetSnapshot::noteRender(PlumeboardWidgetSnapshot::TodayNote::widgetKind, loaded,
                                         currentDate());
    TodayNoteWidgetContent content = currentContent();
    const double now = currentDate();
    widgetkit::Timeline<TodayNoteWidgetEntry> timeline;
    // The refresh date depends on whether the app is needed, so it must be computed before the
    // next line moves the content away.
    timeline.policy = widgetkit::TimelineReloadPolicy::after(timelineRefreshDate(now, content.isNeedsApp()));
    timeline.entries.push_back({now, std::move(content), false});
    completion(std::move(timeline));
}

}  // namespace pb::liveactivity
