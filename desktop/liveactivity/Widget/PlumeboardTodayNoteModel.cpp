/*
 * Turns a stored snapshot, or fixed sample rows, into the values that the today-note views draw.
 * The adapter picks between a summary and the missing-note case, and the content type then answers
 * which summary to draw and where a tap leads. Ordering and picking the current item work on
 * copies, so the stored note order stays as it was.
 */
#include "liveactivity/Widget/PlumeboardTodayNoteModel.hpp"

#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"

namespace pb::liveactivity {

// Three passes over the items, one per group, keep note order inside each group without a sort.
// The conditions exclude each other, so an item lands in the result exactly once. The sample rows
// come out as t2, t3, t4, t5, t1.
std::vector<TodayNoteWidgetItem> TodayNoteWidgetSummary::openFirst() const {
    std::vector<TodayNoteWidgetItem> out;
    out.reserve(items.size());
    for (const auto& item : items)
        if (!item.done && item.inProgress) out.push_back(item);
    for (const auto& item : items)
        if (!item.done && !item.inProgress) out.push_back(item);
    for (const auto& item : items)
        if (item.done) out.push_back(item);
    return out;
}

// Returns a copy of the item that openFirst() would put first, provided that one is in progress;
// otherwise nothing.
std::optional<TodayNoteWidgetItem> TodayNoteWidgetSummary::workingItem() const {
    for (const auto& item : items)
        if (item.inProgress && !item.done) return item;
    return std::nullopt;
}

// The visitor needs an overload for each alternative, so adding a case to the variant without
// naming it here fails to compile.
std::string TodayNoteWidgetContent::caseName() const {
    struct Name {
        const char* operator()(const Sample&) const { return "sample"; }
        const char* operator()(const Summary&) const { return "summary"; }
        const char* operator()(const NoNote&) const { return "noNote"; }
        const char* operator()(const NeedsApp&) const { return "needsApp"; }
    };
    return std::visit(Name{}, value);
}

// The pointer leads into this object's variant: it must not outlive the content or be used after
// value is reassigned.
const TodayNoteWidgetSummary* TodayNoteWidgetContent::noteSummary() const {
    if (const auto* s = std::get_if<Sample>(&value)) return &s->summary;
    if (const auto* s = std::get_if<Summary>(&value)) return &s->summary;
    return nullptr;
}

std::optional<WidgetURL> TodayNoteWidgetContent::widgetURL() const {
    // A summary without a link returns an empty optional here and does not fall through to the
    // calendar link below.
    if (const auto* summary = noteSummary()) return summary->deepLink;
    if (const auto* missing = std::get_if<NoNote>(&value))
        return PlumeboardWidgetSnapshot::MonthCalendar::dayDeepLink(missing->dayKey);
    return WidgetURL{"plumeboard://calendar?view=calendar"};
}

std::string todayNoteProgress(TimetableLocale locale, std::int64_t done, std::int64_t total) {
    if (locale == TimetableLocale::en) return std::to_string(done) + " of " + std::to_string(total) + " done";
    return std::to_string(total) + "개 중 " + std::to_string(done) + "개 완료";
}

std::string todayNoteMore(TimetableLocale locale, std::int64_t count) {
    if (locale == TimetableLocale::en)
        return count == 1 ? "and 1 more" : "and " + std::to_string(count) + " more";
    return "그리고 " + std::to_string(count) + "개 더";
}

TodayNoteWidgetSummary TodayNoteSampleData::summary(TimetableLocale locale, bool stale) {
    const bool en = locale == TimetableLocale::en;
    struct Row {
        const char* taskId;
        const char* ko;
        const char* en;
        bool done;
        bool inProgress;
    };
    static constexpr Row rows[] = {
        {"t1", "세포 배양 배지 교체", "Change culture medium", true, false},
        {"t2", "PCR 결과 정리", "Summarize PCR results", false, true},
        {"t3", "랩 미팅 자료 마무리", "Finish lab meeting slides", false, false},
        {"t4", "시약 주문서 제출", "Submit reagent order", false, false},
        {"t5", "논문 초록 수정", "Revise abstract", false, false},
    };
    // The counts are set by hand and must match the rows above: five rows, one of them done.
    // noteId has to be set before the loop, because the row links are built from it.
    TodayNoteWidgetSummary summary;
    summary.locale = locale;
    summary.noteId = "note-today";
    summary.title = en ? "Tue, Sep 22, 2026" : "2026-09-22 (화)";
    summary.total = 5;
    summary.done = 1;
    for (const Row& row : rows)
        summary.items.push_back({row.taskId, en ? row.en : row.ko, row.done, row.inProgress,
                                 links::taskLink(summary.noteId, row.taskId)});
    summary.deepLink = PlumeboardWidgetSnapshot::TodayNote::noteDeepLink(summary.noteId);
    summary.stale = stale;
    summary.dayKey = "2026-09-22";
    return summary;
}

TodayNoteWidgetContent TodayNoteSnapshotAdapter::content(const PlumeboardWidgetSnapshot& snapshot,
                                                         double now) {
    const TimetableLocale locale = timetableLocaleForTag(snapshot.locale);
    // The age decides first; only a young snapshot is asked whether now
    // still lies inside its day.
    const bool stale = snapshot.isStale(now) || !snapshot.minute(now).has_value();
    auto note = snapshot.todayNoteSummary();
    // Even without a note, the day and the staleness are passed on, since the missing-note view
    // shows them and the tap link needs the day.
    if (!note) return TodayNoteWidgetContent::noNote(locale, snapshot.dayKey, stale);

    TodayNoteWidgetSummary summary;
    summary.locale = locale;
    summary.noteId = note->noteId;
    summary.title = note->title;
    summary.total = note->total;
    summary.done = note->done;
    summary.items.reserve(note->items.size());
    // Done wins over in progress here, so a row flagged as both reaches the views as done only.
    for (const auto& item : note->items)
        summary.items.push_back(
            {item.taskId, item.title, item.done, item.inProgress && !item.done, note->itemDeepLink(item)});
    summary.deepLink = note->deepLinkURL();
    summary.stale = stale;
    summary.dayKey = snapshot.dayKey;
    return TodayNoteWidgetContent::summary(std::move(summary));
}

}  // namespace pb::liveactivity
