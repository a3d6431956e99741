/*
 * Turns a stored snapshot into the agenda widget's month grid and day list, and decides which days
 * and entries fit into a number of lines. The adapter gathers open counts and holidays, builds the
 * grid around the snapshot's day key, then copies the listed days from that key on; the planner
 * works on those copied days alone. Day keys are compared as text, which follows date order only
 * while they are zero-padded like 2026-09-23. The sample runs through the same adapter as stored
 * data, so a change there shows in both.
 */
#include "liveactivity/Widget/PlumeboardAgendaModel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/numbers.hpp"
#include "liveactivity/Shared/dashboard_palette.hpp"
#include "liveactivity/Shared/widget_scaffolding.hpp"
#include "platform/foundation/calendar.hpp"

namespace pb::liveactivity {
namespace {

using Snapshot = PlumeboardWidgetSnapshot;

std::int64_t count(std::size_t n) {
    return static_cast<std::int64_t>(n);
}

// A key split at "-" with empty pieces and pieces that are not integers
// dropped; exactly three integers must remain.
struct KeyParts {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
};

// "2026-09-23" gives 2026, 9 and 23. Since "-" is the separator, a minus sign cannot survive as
// part of a number. Ranges are not tested here, so callers must check the month or leave it to the
// calendar.
std::optional<KeyParts> splitKey(std::string_view key) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // The bound is inclusive so that a key ending in "-" still ends the loop through one last
    // empty piece, which is dropped.
    while (start <= key.size()) {
        std::size_t dash = key.find('-', start);
        if (dash == std::string_view::npos) dash = key.size();
        std::string_view piece = key.substr(start, dash - start);
        if (!piece.empty()) {
            if (auto n = num::parse_int64(piece)) numbers.push_back(*n);
        }
        start = dash + 1;
    }
    if (numbers.size() != 3) return std::nullopt;
    return KeyParts{numbers[0], numbers[1], numbers[2]};
}

// The zero padding is what lets these keys equal the snapshot's keys in map and set lookups and
// sort by date as text: 3 September 2026 becomes "2026-09-03", not "2026-9-3".
std::string cellKey(const foundation::DateComponents& c) {
    return fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day);
}

AgendaWidgetItem::Kind itemKind(Snapshot::Agenda::Item::Kind kind) {
    switch (kind) {
        case Snapshot::Agenda::Item::Kind::block:
            return AgendaWidgetItem::Kind::block;
        case Snapshot::Agenda::Item::Kind::routine:
            return AgendaWidgetItem::Kind::routine;
        case Snapshot::Agenda::Item::Kind::task:
            return AgendaWidgetItem::Kind::task;
    }
    // Reached only by a value outside the three enumerators, which then counts as a task.
    return AgendaWidgetItem::Kind::task;
}

}  // namespace

// ---- view model --------------------------------------------------------------

std::optional<std::string> AgendaWidgetItem::timeLabel() const {
    if (!startMinute) return std::nullopt;
    // The clamp keeps odd minutes printable: 540 gives "9:00", 615 gives "10:15", and 1440 or more
    // gives "24:00". Hours carry no leading zero, which agendaTimeWidth() relies on when it sizes
    // the time column.
    std::int64_t m = std::clamp<std::int64_t>(*startMinute, 0, 1440);
    return fmt::format("{}:{:02d}", m / 60, m % 60);
}

// The order of the tests decides: today wins over everything, and a holiday on a Saturday is red,
// not blue. Days outside the month keep their hue and only fade, so the fade is applied after the
// base colour is chosen.
ui::Color AgendaGridCell::numberColor() const {
    if (isToday) return ui::Color::white();
    bool weekend = weekday == 0 || weekday == 6;
    ui::Color base = ui::Color::primary();
    if (isHoliday || weekday == 0)
        base = DashboardPalette::overdue;
    else if (weekday == 6)
        base = DashboardPalette::progress;
    if (!inMonth) return base.opacity(0.28);
    return base.opacity(weekend || isHoliday ? 0.9 : 0.86);
}

std::vector<std::vector<AgendaGridCell>> AgendaWidgetSummary::rows() const {
    std::vector<std::vector<AgendaGridCell>> out;
    // The 42 cells of a full grid make six rows. The min() stops the last row at the end of the
    // cells when their number is not a multiple of seven, and no cells give no rows.
    for (std::size_t i = 0; i < cells.size(); i += 7) {
        auto end = cells.begin() + static_cast<std::ptrdiff_t>(std::min(i + 7, cells.size()));
        out.emplace_back(cells.begin() + static_cast<std::ptrdiff_t>(i), end);
    }
    return out;
}

std::string AgendaWidgetSummary::monthLabel() const {
    static constexpr std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (locale == TimetableLocale::ko) return fmt::format("{}월", month);
    // Month 9 becomes index 8, "Sep". The saturating subtraction and the clamp keep the index
    // inside the table for every month value, so the default month 0 reads "Jan".
    std::int64_t index = std::clamp<std::int64_t>(num::saturating_sub(month, 1), 0, 11);
    return names[static_cast<std::size_t>(index)];
}

std::string AgendaWidgetSummary::yearLabel() const {
    if (locale == TimetableLocale::ko) return fmt::format("{}년", year);
    return fmt::format("{}", year);
}

// Both lists live until the program ends, so the returned reference stays valid after the summary
// is gone. Their order must match the weekday numbers 0...6 of the cells.
const std::vector<std::string>& AgendaWidgetSummary::weekdaySymbols() const {
    static const std::vector<std::string> korean = {"일", "월", "화", "수", "목", "금", "토"};
    static const std::vector<std::string> english = {"S", "M", "T", "W", "T", "F", "S"};
    return locale == TimetableLocale::ko ? korean : english;
}

// ---- month grid ----------------------------------------------------------------

std::optional<AgendaMonthGrid::Grid> AgendaMonthGrid::make(std::string_view todayKey,
                                                           const std::map<std::string, std::int64_t>& open,
                                                           const std::set<std::string>& holidays) {
    auto parts = splitKey(todayKey);
    // Only the year and month shape the grid. The day piece is not range-checked, as it matters
    // only in the text comparisons with the whole key below.
    if (!parts || parts->month < 1 || parts->month > 12) return std::nullopt;
    auto calendar = foundation::GregorianCalendar::utc();
    auto first = calendar.date(parts->year, parts->month, 1);
    if (!first) return std::nullopt;
    auto firstParts = calendar.components(*first);
    // The calendar counts weekdays from 1 = Sunday, so weekday - 1 is the number of cells before
    // the 1st. 1 September 2026 is a Tuesday: weekday 3, lead 2, and the grid runs from 2026-08-30
    // to 2026-10-10. Without components the grid starts at the 1st itself.
    int lead = firstParts ? firstParts->weekday - 1 : 0;
    auto start = calendar.adding_days(*first, -lead);
    if (!start) return std::nullopt;

    Grid grid;
    grid.year = parts->year;
    grid.month = parts->month;
    for (int i = 0; i < cellCount; ++i) {
        auto date = calendar.adding_days(*start, i);
        if (!date) continue;
        foundation::DateComponents c;
        if (auto got = calendar.components(*date)) c = *got;
        AgendaGridCell cell;
        cell.key = cellKey(c);
        cell.number = c.day;
        cell.weekday = c.weekday - 1;
        cell.inMonth = c.month == parts->month;
        // Compared as text, so today is marked only when the snapshot writes its key with the same
        // padding as cellKey(). The isPast test below depends on that padding too.
        cell.isToday = cell.key == todayKey;
        cell.isPast = !cell.isToday && cell.key < todayKey;
        cell.isHoliday = holidays.contains(cell.key);
        if (auto it = open.find(cell.key); it != open.end())
            cell.open = std::max<std::int64_t>(it->second, 0);
        // The row index as rows() will cut it: with the grid starting on 2026-08-30, 23 September
        // is cell 24, and 24 / 7 gives week 3. It stays empty when no cell is today.
        if (cell.isToday) grid.currentWeek = i / 7;
        grid.cells.push_back(std::move(cell));
    }
    return grid;
}

std::optional<AgendaMonthGrid::DayParts> AgendaMonthGrid::dayParts(std::string_view key) {
    auto parts = splitKey(key);
    if (!parts) return std::nullopt;
    auto calendar = foundation::GregorianCalendar::utc();
    auto date = calendar.date(parts->year, parts->month, parts->day);
    if (!date) return std::nullopt;
    auto c = calendar.components(*date);
    if (!c) return std::nullopt;
    // The number comes from the key, the weekday from the date the calendar formed. Where the
    // calendar rolls a day over, "2026-09-31" therefore keeps the number 31 but takes the weekday
    // of 1 October, Thursday (4).
    return DayParts{parts->day, c->weekday - 1};
}

// ---- adapter -------------------------------------------------------------------

std::optional<AgendaWidgetSummary> AgendaSnapshotAdapter::summary(const PlumeboardWidgetSnapshot& snapshot,
                                                                  double now) {
    auto agenda = snapshot.agendaSummary();
    if (!agenda) return std::nullopt;

    // A day listed twice keeps its later count.
    std::map<std::string, std::int64_t> open;
    // The calendar section is optional. Without it the grid is still built, with every open count
    // at 0.
    if (snapshot.calendar)
        for (const auto& day : snapshot.calendar->days) open[day.day] = std::max<std::int64_t>(day.open, 0);

    // Holidays come from two places: the separate list can name dates that are not among the
    // agenda's days, and a listed day can carry its own holiday name. The set merges them, so a
    // date named in both counts once.
    std::set<std::string> holidays(agenda->holidayDays.begin(), agenda->holidayDays.end());
    for (const auto& day : agenda->days)
        if (day.holiday) holidays.insert(day.day);

    // The grid comes first because its failure gives up the whole summary; a day that fails
    // further down costs only its own section.
    auto grid = AgendaMonthGrid::make(snapshot.dayKey, open, holidays);
    if (!grid) return std::nullopt;

    AgendaWidgetSummary out;
    out.locale = timetableLocaleForTag(snapshot.locale);
    out.todayKey = snapshot.dayKey;
    out.year = grid->year;
    out.month = grid->month;
    out.cells = std::move(grid->cells);
    out.currentWeek = grid->currentWeek;

    // An unparsable day still uses up its position, so the days after it
    // keep their offsets.
    int position = 0;
    for (const auto& day : agenda->days) {
        // The offset counts listed days, not days on the calendar. agendaDayTitle() calls offset 0
        // "Today" and offset 1 "Tomorrow", so the snapshot has to list its days in order, without
        // gaps, from its day key on.
        if (day.day < snapshot.dayKey) continue;
        if (position == static_cast<int>(maxDays)) break;
        int offset = position++;
        auto parts = AgendaMonthGrid::dayParts(day.day);
        if (!parts) continue;
        AgendaWidgetDay shown;
        shown.key = day.day;
        shown.number = parts->number;
        shown.weekday = parts->weekday;
        shown.offset = offset;
        shown.holiday = day.holiday;
        shown.total = day.total;
        shown.overdue = day.overdue;
        for (const auto& item : day.items) {
            AgendaWidgetItem row;
            row.id = item.id;
            row.kind = itemKind(item.itemKind());
            row.title = item.title;
            row.startMinute = item.startMinute;
            row.endMinute = item.endMinute;
            row.done = item.done;
            row.colorHex = item.color;
            row.link = item.deepLink();
            // An item with no link of its own opens its day, so a tap on its row still leads to
            // the right date.
            if (!row.link) row.link = Snapshot::Agenda::dayDeepLink(day.day);
            shown.items.push_back(std::move(row));
        }
        out.days.push_back(std::move(shown));
    }

    // Either sign is enough: the snapshot counts as outdated at `now`, or it has no minute to give
    // for `now`.
    out.stale = snapshot.isStale(now) || !snapshot.minute(now).has_value();
    return out;
}

// ---- sample --------------------------------------------------------------------

namespace {

// One sample entry with its title in both languages. A null noteId or taskId leaves the field
// unset, and an empty start or end makes an entry without a time.
struct SampleItem {
    const char* id;
    const char* kind;
    const char* ko;
    const char* en;
    const char* noteId;
    const char* taskId;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    bool done;
    const char* color;
};

// Ids must be unique, since sampleItem() returns the first match. That is why the class held on
// two days appears as r1 and r2.
const SampleItem kSampleItems[] = {
    {"r1", "routine", "분자생물학 수업", "Molecular biology", nullptr, nullptr, 540, 615, false, "#64748b"},
    {"b1", "block", "PCR 돌리기", "Run PCR", "n1", "t1", 630, 720, true, "#0ea5e9"},
    {"b2", "block", "랩 미팅 — 데이터 공유", "Lab meeting", "n2", "t2", 840, 900, false, "#d97706"},
    {"b3", "block", "젤 전기영동", "Gel electrophoresis", "n1", "t3", 960, 1020, false, "#10b981"},
    {"t4", "task", "시약 주문서 보내기", "Send reagent order", "n3", "t4", {}, {}, false, "#e11d48"},
    {"t5", "task", "논문 초록 다듬기", "Polish abstract", "n3", "t5", {}, {}, false, "#ca8a04"},
    {"t6", "task", "세포 배지 교체", "Change cell media", "n1", "t6", {}, {}, false, "#10b981"},
    {"r2", "routine", "분자생물학 수업", "Molecular biology", nullptr, nullptr, 540, 615, false, "#64748b"},
    {"b7", "block", "중간 보고서 제출", "Submit interim report", "n4", "t7", 780, 840, false, "#d97706"},
    {"t8", "task", "장비 예약 확인", "Confirm equipment booking", "n4", "t8", {}, {}, false, "#0ea5e9"},
    {"t9", "task", "학회 초록 마감", "Conference abstract due", "n3", "t9", {}, {}, false, "#e11d48"},
};

// Both holiday names are set or both are null, because snapshot() tests only the Korean one before
// it picks either. The total may exceed the listed items: 23 September has 7 with 6 listed, so one
// stays hidden however much room there is.
struct SampleDay {
    const char* day;
    const char* koHoliday;
    const char* enHoliday;
    std::int64_t total;
    std::int64_t overdue;
    std::vector<std::string_view> items;
};

const SampleDay kSampleDays[] = {
    {"2026-09-23", nullptr, nullptr, 7, 2, {"r1", "b1", "b2", "b3", "t4", "t5"}},
    {"2026-09-24", "추석 연휴", "Chuseok", 1, 0, {"t6"}},
    {"2026-09-25", "추석", "Chuseok", 0, 0, {}},
    {"2026-09-26", "추석 연휴", "Chuseok", 0, 0, {}},
    {"2026-09-27", nullptr, nullptr, 0, 0, {}},
    {"2026-09-28", nullptr, nullptr, 3, 0, {"r2", "b7", "t8"}},
    {"2026-09-29", nullptr, nullptr, 1, 0, {"t9"}},
};

Snapshot::Agenda::Item sampleItem(std::string_view id, TimetableLocale locale) {
    for (const auto& s : kSampleItems) {
        if (id != s.id) continue;
        Snapshot::Agenda::Item item;
        item.id = s.id;
        item.kind = s.kind;
        item.title = locale == TimetableLocale::ko ? s.ko : s.en;
        if (s.noteId) item.noteId = s.noteId;
        if (s.taskId) item.taskId = s.taskId;
        item.startMinute = s.start;
        item.endMinute = s.end;
        item.done = s.done;
        item.color = s.color;
        return item;
    }
    // An id that kSampleItems lacks yields a default item instead of an error, so every id in
    // kSampleDays needs its entry there.
    return {};
}

}  // namespace

// All dates are fixed and must agree with one another; only the generation time follows the
// caller, given in seconds and stored in milliseconds (1.5 becomes 1500).
PlumeboardWidgetSnapshot AgendaSampleData::snapshot(TimetableLocale locale, double generatedAt) {
    bool korean = locale == TimetableLocale::ko;
    Snapshot s;
    s.version = 1;
    s.generatedAtMs = num::saturating_trunc<std::int64_t>(generatedAt * 1000.0);
    s.timezone = "Asia/Seoul";
    s.dayKey = "2026-09-23";
    s.dateLabel = korean ? "9월 23일 (수)" : "Wed, Sep 23";
    s.locale = korean ? "ko" : "en";
    s.deepLink = "plumeboard://calendar?view=timegrid&day=2026-09-23";

    Snapshot::MonthCalendar calendar;
    calendar.monthKey = "2026-09";
    calendar.firstWeekday = 2;
    calendar.daysInMonth = 30;
    calendar.deepLink = "plumeboard://calendar?view=calendar&day=2026-09-23";
    calendar.days = {{"2026-09-04", 0, 2}, {"2026-09-10", 1, 0}, {"2026-09-18", 2, 1}, {"2026-09-23", 3, 1},
                     {"2026-09-24", 1, 0}, {"2026-09-28", 2, 0}, {"2026-09-29", 1, 0}};
    s.calendar = std::move(calendar);

    Snapshot::Agenda agenda;
    agenda.holidayDays = {"2026-09-24", "2026-09-25", "2026-09-26"};
    for (const auto& d : kSampleDays) {
        std::vector<Snapshot::Agenda::Item> items;
        for (auto id : d.items) items.push_back(sampleItem(id, locale));
        std::optional<std::string> holiday;
        if (d.koHoliday) holiday = korean ? d.koHoliday : d.enHoliday;
        agenda.days.push_back(
            Snapshot::Agenda::Day::make(d.day, holiday, d.total, d.overdue, std::move(items)));
    }
    s.agenda = std::move(agenda);
    return s;
}

AgendaWidgetSummary AgendaSampleData::summary(TimetableLocale locale) {
    double now = currentDate();
    if (auto summary = AgendaSnapshotAdapter::summary(snapshot(locale, now), now)) {
        // The sample's day is fixed while `now` is the real clock, so the adapter's verdict on its
        // age is overruled.
        summary->stale = false;
        return *summary;
    }
    // Used only if the adapter rejects the sample: no cells and no days, just enough for the month
    // and year labels.
    AgendaWidgetSummary empty;
    empty.locale = locale;
    empty.todayKey = "2026-09-23";
    empty.year = 2026;
    empty.month = 9;
    return empty;
}

// ---- planner -------------------------------------------------------------------

std::int64_t AgendaPlanner::lineBudget(double height, double rowHeight) {
    // Written as a negated comparison so that a NaN row height is turned away along with zero and
    // negative ones.
    if (!(rowHeight > 0) || !std::isfinite(height)) return 0;
    // Saturating: a double beyond int64 has no defined conversion.
    return std::max<std::int64_t>(num::saturating_trunc<std::int64_t>((height + 0.5) / rowHeight), 0);
}

namespace {

// The fewest lines a day needs to be worth showing: its header, plus one entry if it has any.
std::int64_t cost(const AgendaWidgetDay& day) {
    return day.items.empty() ? 1 : 2;
}

// `shown` must lie between 0 and the number of items, or the copy would run past the end. The
// hidden count is taken from the day's total, not from its items: 7 in total with 4 shown leaves
// 3.
AgendaSection section(const AgendaWidgetDay& day, std::int64_t shown) {
    AgendaSection out;
    out.day = day;
    out.items.assign(day.items.begin(), day.items.begin() + static_cast<std::ptrdiff_t>(shown));
    out.hidden = std::max<std::int64_t>(num::saturating_sub(day.total, shown), 0);
    return out;
}

}  // namespace

std::vector<AgendaSection> AgendaPlanner::plan(const std::vector<AgendaWidgetDay>& days,
                                               std::int64_t lineBudget, std::int64_t alwaysShow,
                                               std::int64_t minLaterDays, std::int64_t maxLaterDays) {
    if (lineBudget < 1 || days.empty()) return {};
    std::int64_t dayCount = count(days.size());
    // Capping by the line budget leaves a header line for each leading day. With alwaysShow at 0
    // or below one day still leads, which exists because an empty list has returned already.
    std::int64_t leading = alwaysShow > 0 ? std::min({alwaysShow, dayCount, lineBudget}) : 1;

    std::vector<const AgendaWidgetDay*> chosen;
    for (std::int64_t i = 0; i < leading; ++i) chosen.push_back(&days[static_cast<std::size_t>(i)]);

    std::vector<const AgendaWidgetDay*> candidates;
    // A later day with neither entries nor a holiday is passed over, while the leading days above
    // stay even when empty.
    for (auto i = static_cast<std::size_t>(leading); i < days.size(); ++i)
        if (days[i].total > 0 || days[i].holiday) candidates.push_back(&days[i]);
    std::int64_t candidateCount = count(candidates.size());

    std::int64_t guaranteed =
        std::min(candidateCount, std::max<std::int64_t>(0, std::min(minLaterDays, maxLaterDays)));
    std::int64_t joined = 0;
    for (std::int64_t k = 0; k < guaranteed; ++k) {
        std::int64_t used = 0;
        for (const auto* day : chosen) used += cost(*day);
        const auto* candidate = candidates[static_cast<std::size_t>(k)];
        // Checks the minimum cost of all days chosen so far plus this one. The loop stops at the
        // first day that does not fit instead of trying the next, so the days shown stay in order
        // with none jumped over.
        if (used + cost(*candidate) > lineBudget) break;
        chosen.push_back(candidate);
        ++joined;
    }

    // Every chosen day holds one entry line back for each later chosen day
    // with entries, so the first days cannot starve the others.
    std::vector<AgendaSection> out;
    // Headers are paid first. This cannot go below zero: the leading days are capped by the
    // budget, and a joined day passed the cost check.
    std::int64_t linesLeft = lineBudget - count(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        std::int64_t reserve = 0;
        for (std::size_t j = i + 1; j < chosen.size(); ++j)
            if (!chosen[j]->items.empty()) ++reserve;
        // Example with 8 lines and the sample days, two leading and one guaranteed: 3 headers
        // leave 5 lines. 23 September holds one back for the 24th and shows 4 entries, the 24th
        // shows its 1, and the 25th has none. With 2 lines for two days that have entries, the
        // first gets 0 - 1 = -1, which counts as 0.
        std::int64_t available = linesLeft - reserve;
        std::int64_t shown = available < 0 ? 0 : std::min(available, count(chosen[i]->items.size()));
        linesLeft -= shown;
        out.push_back(section(*chosen[i], shown));
    }

    std::int64_t limit = std::min(std::max<std::int64_t>(maxLaterDays, 0), candidateCount);
    // Spends what is left on further days, resuming after the last one that joined. One remaining
    // line still takes a holiday without entries, but not a day with entries, which needs two.
    for (std::int64_t k = joined; k < limit; ++k) {
        const auto* candidate = candidates[static_cast<std::size_t>(k)];
        if (linesLeft < cost(*candidate)) break;
        linesLeft -= 1;
        std::int64_t shown = std::min(linesLeft, count(candidate->items.size()));
        linesLeft -= shown;
        out.push_back(section(*candidate, shown));
    }
    return out;
}

}  // namespace pb::liveactivity
