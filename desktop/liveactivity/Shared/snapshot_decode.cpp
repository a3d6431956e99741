// Reading the widget snapshot document with the keyed-decoding building
// blocks of core/json: required members reject their record, strict optional
// members reject it only when of the wrong type, lenient ones fall back to
// their default, and lists leave out the elements that do not decode.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Shared/snapshot_decode.hpp"

namespace pb::liveactivity {
namespace {

using json::Element;
using json::Keyed;
using Snapshot = PlumeboardWidgetSnapshot;

// ---- day records ------------------------------------------------------------

// Blocks and unscheduled entries are the bulk of a large document: they are
// read into the list's element itself.
Status readBlock(const Element& e, Snapshot::Block& b) {
    // Reading stops at the first member that fails, with b holding the members read so far; the
    // list then leaves that element out.
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    PB_TRY(k->require_into("id", b.id));
    PB_TRY(k->require_into("noteId", b.noteId));
    PB_TRY(k->require_into("taskId", b.taskId));
    PB_TRY(k->require_into("title", b.title));
    PB_TRY(k->require_into("noteTitle", b.noteTitle));
    PB_TRY(k->require_into("startMinute", b.startMinute));
    PB_TRY(k->require_into("endMinute", b.endMinute));
    PB_TRY(k->require_into("done", b.done));
    PB_TRY(k->require_into("inProgress", b.inProgress));
    PB_TRY(k->require_into("inherited", b.inherited));
    // The one optional member here, and a strict one: a block without a color stays, a block whose
    // color has the wrong type is rejected.
    PB_TRY(k->if_present_into("color", b.color));
    return {};
}

Status readUnscheduled(const Element& e, Snapshot::Unscheduled& u) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    PB_TRY(k->require_into("id", u.id));
    PB_TRY(k->require_into("noteId", u.noteId));
    PB_TRY(k->require_into("taskId", u.taskId));
    PB_TRY(k->require_into("title", u.title));
    PB_TRY(k->require_into("done", u.done));
    return {};
}

Result<Snapshot::Counts> readCounts(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::Counts c;
    // Each count is read by itself, so a bad member costs only its own value: {"total": 5,
    // "completed": "x"} reads as 5 and 0.
    c.total = k->try_if_present<std::int64_t>("total").value_or(0);
    c.completed = k->try_if_present<std::int64_t>("completed").value_or(0);
    c.inProgress = k->try_if_present<std::int64_t>("inProgress").value_or(0);
    c.scheduledMinutes = k->try_if_present<std::int64_t>("scheduledMinutes").value_or(0);
    return c;
}

// ---- "dashboard" --------------------------------------------------------------

Result<Snapshot::Dashboard::Assignee> readAssignee(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::Dashboard::Assignee a;
    // The name is the one member an assignee cannot do without: a bad count becomes 0, but an
    // entry without a name is left out of the list.
    PB_TRY_ASSIGN(a.name, k->require<std::string>("name"));
    a.total = k->try_if_present<std::int64_t>("total").value_or(0);
    a.completed = k->try_if_present<std::int64_t>("completed").value_or(0);
    return a;
}

// Unlike the section's other optional members, "due" and "inProgress" are
// strict: a value of the wrong type rejects the entry.
Result<Snapshot::Dashboard::Spotlight> readSpotlight(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    PB_TRY_ASSIGN(std::string id, k->require<std::string>("id"));
    PB_TRY_ASSIGN(std::string noteId, k->require<std::string>("noteId"));
    PB_TRY_ASSIGN(std::string taskId, k->require<std::string>("taskId"));
    PB_TRY_ASSIGN(std::string title, k->require<std::string>("title"));
    PB_TRY_ASSIGN(std::string noteTitle, k->require<std::string>("noteTitle"));
    PB_TRY_ASSIGN(std::optional<std::string> due, k->if_present<std::string>("due"));
    PB_TRY_ASSIGN(std::string state, k->require<std::string>("state"));
    PB_TRY_ASSIGN(std::optional<bool> inProgress, k->if_present<bool>("inProgress"));
    return Snapshot::Dashboard::Spotlight::make(std::move(id), std::move(noteId), std::move(taskId),
                                                std::move(title), std::move(noteTitle), std::move(due),
                                                std::move(state), inProgress.value_or(false));
}

// No member can reject this section: an empty object reads as a dashboard of zeros and empty lists
// with the default link, while a value that is no object leaves the snapshot's dashboard unset.
Result<Snapshot::Dashboard> readDashboard(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::Dashboard d;
    d.total = k->try_if_present<std::int64_t>("total").value_or(0);
    d.completed = k->try_if_present<std::int64_t>("completed").value_or(0);
    d.inProgress = k->try_if_present<std::int64_t>("inProgress").value_or(0);
    d.overdue = k->try_if_present<std::int64_t>("overdue").value_or(0);
    d.dueToday = k->try_if_present<std::int64_t>("dueToday").value_or(0);
    d.dueSoon = k->try_if_present<std::int64_t>("dueSoon").value_or(0);
    d.completedThisWeek = k->try_if_present<std::int64_t>("completedThisWeek").value_or(0);
    d.completedLastWeek = k->try_if_present<std::int64_t>("completedLastWeek").value_or(0);
    d.completionRate = k->try_if_present<double>("completionRate").value_or(0.0);
    d.completedByDay = k->lossy_array<std::int64_t>("completedByDay");
    d.dueByDay = k->lossy_array<std::int64_t>("dueByDay");
    d.assignees = k->lossy_array("assignees", readAssignee);
    d.spotlight = k->lossy_array("spotlight", readSpotlight);
    // Only a missing or mistyped link is replaced here. An empty text is kept, and
    // Dashboard::deepLinkURL falls back when the link is asked for.
    d.deepLink = k->try_if_present<std::string>("deepLink")
                     .value_or(std::string(Snapshot::Dashboard::defaultDeepLink));
    return d;
}

// ---- "calendar" ---------------------------------------------------------------

Result<Snapshot::MonthCalendar::Day> readCalendarDay(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::MonthCalendar::Day d;
    PB_TRY_ASSIGN(d.day, k->require<std::string>("day"));
    d.open = k->try_if_present<std::int64_t>("open").value_or(0);
    d.done = k->try_if_present<std::int64_t>("done").value_or(0);
    return d;
}

Result<Snapshot::MonthCalendar> readCalendar(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::MonthCalendar c;
    // Read first: both the inferred month length and the default link below are worked out from
    // this key.
    PB_TRY_ASSIGN(c.monthKey, k->require<std::string>("monthKey"));
    c.firstWeekday = k->try_if_present<std::int64_t>("firstWeekday").value_or(0);
    auto daysInMonth = k->try_if_present<std::int64_t>("daysInMonth");
    // A stored length is used without a range check; the month key is consulted only when no
    // length reads.
    c.daysInMonth = daysInMonth ? *daysInMonth : Snapshot::MonthCalendar::inferredDaysInMonth(c.monthKey);
    c.days = k->lossy_array("days", readCalendarDay);
    auto link = k->try_if_present<std::string>("deepLink");
    c.deepLink = link ? *link : Snapshot::MonthCalendar::defaultDeepLink(c.monthKey);
    return c;
}

// ---- "todayNote" --------------------------------------------------------------

Result<Snapshot::TodayNote::Item> readNoteItem(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::TodayNote::Item item;
    PB_TRY_ASSIGN(item.taskId, k->require<std::string>("taskId"));
    PB_TRY_ASSIGN(item.title, k->require<std::string>("title"));
    item.done = k->try_if_present<bool>("done").value_or(false);
    item.inProgress = k->try_if_present<bool>("inProgress").value_or(false);
    return item;
}

Result<Snapshot::TodayNote> readTodayNote(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::TodayNote n;
    PB_TRY_ASSIGN(n.noteId, k->require<std::string>("noteId"));
    n.title = k->try_if_present<std::string>("title").value_or(std::string());
    n.items = k->lossy_array("items", readNoteItem);
    // The totals default to what the items that decoded say.
    auto doneItems = std::count_if(n.items.begin(), n.items.end(), [](const auto& i) { return i.done; });
    // A stored total wins even when it differs from the list. Without stored totals, five items of
    // which one does not decode and two of the rest are done give total 4 and done 2.
    n.total = k->try_if_present<std::int64_t>("total").value_or(static_cast<std::int64_t>(n.items.size()));
    n.done = k->try_if_present<std::int64_t>("done").value_or(static_cast<std::int64_t>(doneItems));
    auto link = k->try_if_present<std::string>("deepLink");
    n.deepLink = link ? *link : "plumeboard://note?id=" + n.noteId;
    return n;
}

// ---- "agenda" -----------------------------------------------------------------

Result<Snapshot::Agenda::Item> readAgendaItem(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::Agenda::Item item;
    PB_TRY_ASSIGN(item.id, k->require<std::string>("id"));
    PB_TRY_ASSIGN(item.title, k->require<std::string>("title"));
    item.kind = k->try_if_present<std::string>("kind").value_or("task");
    // An id of the wrong type counts as missing here, so the entry stays in the list and only
    // loses its link; the id and title above would reject it.
    item.noteId = k->try_if_present<std::string>("noteId");
    item.taskId = k->try_if_present<std::string>("taskId");
    auto start = k->try_if_present<std::int64_t>("startMinute");
    auto end = k->try_if_present<std::int64_t>("endMinute");
    // A timed entry needs both bounds inside the day, in order.
    if (start && end && *start >= 0 && *start < *end && *end <= 1440) {
        item.startMinute = start;
        item.endMinute = end;
    }
    item.done = k->try_if_present<bool>("done").value_or(false);
    item.color = k->try_if_present<std::string>("color");
    return item;
}

Result<Snapshot::Agenda::Day> readAgendaDay(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::Agenda::Day d;
    PB_TRY_ASSIGN(d.day, k->require<std::string>("day"));
    auto holiday = k->try_if_present<std::string>("holiday");
    // An empty name counts as no holiday, so a holiday set here always has some text.
    if (holiday && !holiday->empty()) d.holiday = std::move(holiday);
    d.items = k->lossy_array("items", readAgendaItem);
    // The total is never below the number of items that decoded: 2 stored with 5 items gives 5, 12
    // stored with 5 items stays 12, and a missing or negative one gives the item count.
    d.total = std::max(k->try_if_present<std::int64_t>("total").value_or(0),
                       static_cast<std::int64_t>(d.items.size()));
    // A negative count is raised to 0. The type is spelled out because the literal 0 is an int and
    // std::max needs both arguments of one type.
    d.overdue = std::max<std::int64_t>(k->try_if_present<std::int64_t>("overdue").value_or(0), 0);
    return d;
}

Result<Snapshot::Agenda> readAgenda(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot::Agenda a;
    a.days = k->lossy_array("days", readAgendaDay);
    // Days are ordered by the text of their keys, which is date order only for zero-padded keys
    // that run from year to day. Days with equal keys are not merged and keep their stored order.
    std::stable_sort(a.days.begin(), a.days.end(),
                     [](const auto& l, const auto& r) { return l.day < r.day; });
    a.holidayDays = k->lossy_array<std::string>("holidayDays");
    return a;
}

// ---- the root -----------------------------------------------------------------

Result<Snapshot> readRoot(const Element& e) {
    const auto k = Keyed::of(e);
    if (!k) return Err{"not an object"};
    Snapshot s;
    // Required, but any integer passes: the value is kept and not compared with a supported
    // version here.
    PB_TRY_ASSIGN(s.version, k->require<std::int64_t>("version"));
    PB_TRY_ASSIGN(s.generatedAtMs, k->require<std::int64_t>("generatedAtMs"));
    // The optional texts of the root are strict: a missing one takes its default, but one of the
    // wrong type makes the whole snapshot fail, and the loader then moves on to its next
    // candidate.
    PB_TRY_ASSIGN(auto timezone, k->if_present<std::string>("timezone"));
    s.timezone = timezone.value_or(std::string(Snapshot::defaultTimezone));
    PB_TRY_ASSIGN(s.dayKey, k->require<std::string>("dayKey"));
    PB_TRY_ASSIGN(auto dateLabel, k->if_present<std::string>("dateLabel"));
    s.dateLabel = dateLabel.value_or(std::string());
    PB_TRY_ASSIGN(auto locale, k->if_present<std::string>("locale"));
    s.locale = locale.value_or(std::string(Snapshot::defaultLocale));
    s.counts = k->try_if_present("counts", readCounts).value_or(Snapshot::Counts{});
    s.blocks = k->lossy_array_in_place<Snapshot::Block>("blocks", readBlock);
    s.unscheduled = k->lossy_array_in_place<Snapshot::Unscheduled>("unscheduled", readUnscheduled);
    // Unlike the sections' links this one is required, so its absence rejects the snapshot. An
    // empty text still passes, and Snapshot::deepLinkURL then builds the link from dayKey.
    PB_TRY_ASSIGN(s.deepLink, k->require<std::string>("deepLink"));
    // A section that is missing or fails leaves its own member empty without touching the others:
    // a calendar without a monthKey is dropped while the agenda still loads.
    s.dashboard = k->try_if_present("dashboard", readDashboard);
    s.calendar = k->try_if_present("calendar", readCalendar);
    s.todayNote = k->try_if_present("todayNote", readTodayNote);
    s.agenda = k->try_if_present("agenda", readAgenda);
    return s;
}

}  // namespace

namespace snapshot_decode {

std::optional<std::int64_t> generatedAtMs(const Element& root) {
    auto k = Keyed::of(root);
    if (!k) return std::nullopt;
    // The same call readRoot makes for this member. The loader picks the newest copy by this time
    // before decoding, so the two readings have to change together, or its order would no longer
    // match the decoded times.
    auto at = k->require<std::int64_t>("generatedAtMs");
    if (!at.ok()) return std::nullopt;
    return *at;
}

// The reason for a failure ends here: callers learn only that there is no snapshot.
std::optional<PlumeboardWidgetSnapshot> fromRoot(const Element& root) {
    auto snapshot = readRoot(root);
    if (!snapshot.ok()) return std::nullopt;
    return std::move(snapshot).value();
}

}  // namespace snapshot_decode

std::optional<PlumeboardWidgetSnapshot> PlumeboardWidgetSnapshot::fromJSON(std::string_view json) {
    auto document = json::Document::parse(json);
    if (!document.ok()) return std::nullopt;
    return snapshot_decode::fromRoot(document->root());
}

std::optional<PlumeboardWidgetSnapshot> PlumeboardWidgetSnapshot::decode(std::string_view bytes) {
    // The limit counts bytes, and a text of exactly readLimit bytes is still read. The loader
    // makes the same test in parsedAtAll before it parses, so a change here belongs there too.
    // Calling fromJSON directly applies no limit.
    if (bytes.empty() || bytes.size() > readLimit) return std::nullopt;
    return fromJSON(bytes);
}

}  // namespace pb::liveactivity
