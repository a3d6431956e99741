#include "liveactivity/Widget/TimetableModel.hpp"

#include <algorithm>

#include "core/numbers.hpp"
#include "liveactivity/Widget/timetable_copy.hpp"

namespace pb::liveactivity {

WidgetURL TimetableWidgetBlock::taskLink() const {
    return links::taskLink(noteId, taskId);
}

std::optional<std::string> TimetableWidgetBlock::relativeLabel(std::int64_t at,
                                                               TimetableLocale locale) const {
    if (done) return std::nullopt;
    if (at < startMinute) {
        const std::int64_t ahead = num::saturating_sub(startMinute, at);
        if (ahead > 720) return std::nullopt;
        return startsIn(locale, ahead);
    }
    if (at >= endMinute) return std::nullopt;
    return endsIn(locale, num::saturating_sub(endMinute, at));
}

std::optional<TimetableWidgetBlock> TimetableWidgetDay::current(std::int64_t at) const {
    for (const auto& block : blocks) {
        if (!block.done && block.startMinute <= at && at < block.endMinute) return block;
    }
    return std::nullopt;
}

std::optional<TimetableWidgetBlock> TimetableWidgetDay::next(std::int64_t after) const {
    for (const auto& block : blocks) {
        if (!block.done && block.startMinute > after) return block;
    }
    return std::nullopt;
}

std::vector<TimetableWidgetBlock> TimetableWidgetDay::window(std::int64_t at, std::size_t count) const {
    std::vector<TimetableWidgetBlock> pending;
    std::vector<TimetableWidgetBlock> finished;
    for (const auto& block : blocks) {
        (!block.done && at < block.endMinute ? pending : finished).push_back(block);
    }
    if (count <= pending.size()) {
        pending.resize(count);
        return pending;
    }
    const std::size_t before = std::min(count - pending.size(), finished.size());
    std::vector<TimetableWidgetBlock> out(finished.end() - static_cast<std::ptrdiff_t>(before),
                                          finished.end());
    out.insert(out.end(), pending.begin(), pending.end());
    return out;
}

std::vector<TimetableWidgetUnscheduled> TimetableWidgetDay::pendingUnscheduled() const {
    std::vector<TimetableWidgetUnscheduled> out;
    for (const auto& task : unscheduled) {
        if (!task.done) out.push_back(task);
    }
    return out;
}

TimetableMinuteSpan TimetableWidgetDay::railSpan(std::int64_t at) const {
    std::int64_t earliest = 540;
    std::int64_t latest = 1080;
    if (!blocks.empty()) {
        earliest = blocks.front().startMinute;
        latest = blocks.front().endMinute;
        for (const auto& block : blocks) {
            earliest = std::min(earliest, block.startMinute);
            latest = std::max(latest, block.endMinute);
        }
    }
    const std::int64_t lo = at >= 0 && at < earliest ? at : earliest;
    const std::int64_t hi = at >= 0 && at > latest ? at : latest;
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    if (num::saturating_sub(hi, lo) > 239) {
        lower = std::clamp<std::int64_t>(lo, 0, 1440);
        upper = std::min<std::int64_t>(hi, 1440);
    } else {
        // Shorter than four hours: four hours around the middle.
        const std::int64_t sum = num::saturating_add(lo, hi);
        const std::int64_t mid = sum / 2;
        lower = std::clamp<std::int64_t>(sum >= 240 ? mid - 120 : 0, 0, 1440);
        upper = std::min<std::int64_t>(std::min<std::int64_t>(mid, 1320) + 120, 1440);
    }
    return {lower, std::max(lower + 1, upper)};
}

TimetableWidgetContent TimetableWidgetContent::sample(TimetableWidgetDay day) {
    return {Case::sample, std::move(day)};
}

TimetableWidgetContent TimetableWidgetContent::ofDay(TimetableWidgetDay day) {
    return {Case::day, std::move(day)};
}

TimetableWidgetContent TimetableWidgetContent::needsApp(TimetableLocale locale) {
    return {Case::needsApp, locale};
}

std::string TimetableWidgetContent::caseName() const {
    switch (m_case) {
        case Case::sample:
            return "sample";
        case Case::day:
            return "day";
        case Case::needsApp:
            return "needsApp";
    }
    return "needsApp";
}

TimetableLocale TimetableWidgetContent::locale() const {
    if (const auto* day = shownDay()) return day->locale;
    return std::get<TimetableLocale>(m_payload);
}

std::int64_t TimetableWidgetEntry::nowMinute() const {
    return nowMinute(foundation::GregorianCalendar::device());
}

std::int64_t TimetableWidgetEntry::nowMinute(const foundation::GregorianCalendar& calendar) const {
    const auto components = calendar.components(date);
    if (!components) return 0;
    return components->hour * 60 + components->minute;
}

std::optional<TimetableWidgetDay> TimetableSnapshotAdapter::day(const PlumeboardWidgetSnapshot& snapshot,
                                                                double now) {
    if (snapshot.version != 1) return std::nullopt;
    TimetableWidgetDay day;
    for (const auto& b : snapshot.blocks) {
        day.blocks.push_back({b.id, b.noteId, b.taskId, b.title, b.noteTitle, b.startMinute, b.endMinute,
                              b.done, b.inProgress, b.inherited, b.color});
    }
    std::stable_sort(day.blocks.begin(), day.blocks.end(), [](const auto& a, const auto& b) {
        if (a.startMinute != b.startMinute) return a.startMinute < b.startMinute;
        return a.endMinute < b.endMinute;
    });
    for (const auto& u : snapshot.unscheduled)
        day.unscheduled.push_back({u.id, u.noteId, u.taskId, u.title, u.done});
    day.locale = timetableLocaleForTag(snapshot.locale);
    day.deepLink = links::parse(snapshot.deepLink);
    day.stale = now - snapshot.generatedAt() > PlumeboardWidgetSnapshot::staleInterval ||
                !snapshot.minute(now).has_value();
    day.dateLabel = snapshot.dateLabel;
    day.counts = {snapshot.counts.total, snapshot.counts.completed, snapshot.counts.inProgress,
                  snapshot.counts.scheduledMinutes};
    day.dayKey = snapshot.dayKey;
    return day;
}

}  // namespace pb::liveactivity
