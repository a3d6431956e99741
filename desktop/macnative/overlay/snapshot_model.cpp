/*
 * Decodes the host's snapshot text into plain records, encodes actions for the way back and works
 * out the day's progress. Decoding goes top down, from snapshot to counts and task lists to single
 * tasks, and an error at any depth travels up until PBSnapshot::decode turns it into none. The
 * progress type is separate from decoding and repairs odd counts itself, since the decoder lets
 * negative ones through.
 */
#include "macnative/overlay/snapshot_model.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "core/json/writer.hpp"
#include "core/numbers.hpp"
#include "core/result.hpp"
#include "macnative/overlay/raw_values.hpp"

namespace pb::macnative {

namespace {

constexpr detail::RawValues<PBTaskState, 6> kTaskStates{{
    {PBTaskState::todo, "todo"},
    {PBTaskState::inProgress, "in_progress"},
    {PBTaskState::retrying, "retrying"},
    {PBTaskState::completed, "completed"},
    {PBTaskState::failure, "failure"},
    {PBTaskState::abandoned, "abandoned"},
}};

// An unsigned 64-bit integer in the keyed decoder's manner: any number whose
// value is a whole number within the range (the core reader covers int64 only).
Result<std::uint64_t> decodeUInt64(const json::Element& e) {
    // Numbers written with a fraction or exponent arrive here: 3.0 and 1e3 pass as 3 and 1000,
    // while 1.5 and -1.0 fail.
    if (e.type() == json::ElementType::DOUBLE) {
        // The bound is exclusive because 2^64 - 1 has no exact double; it would round up to 2^64,
        // and converting that to uint64 is undefined.
        constexpr double kLimit = 18446744073709551616.0;  // 2^64
        if (const auto d = json::get<double>(e);
            d && std::isfinite(*d) && std::trunc(*d) == *d && *d >= 0 && *d < kLimit)
            return static_cast<std::uint64_t>(*d);
    } else if (const auto v = json::get<std::uint64_t>(e)) {
        return *v;  // a uint64, or an int64 that is not negative
    }
    return Err{"not an unsigned 64-bit integer"};
}

Result<PBTaskItem> decodeTask(const json::Element& e) {
    const auto k = json::Keyed::of(e);
    if (!k) return Err{"task is not an object"};
    PBTaskItem item;
    PB_TRY_ASSIGN(item.noteId, k->require<std::string>("noteId"));
    PB_TRY_ASSIGN(item.taskId, k->require<std::string>("taskId"));
    PB_TRY_ASSIGN(item.text, k->require<std::string>("text"));
    PB_TRY_ASSIGN(item.noteTitle, k->require<std::string>("noteTitle"));
    PB_TRY_ASSIGN(const std::string state, k->require<std::string>("state"));
    // An unknown state is an error rather than a default, so a new state on the host's side needs
    // a row in the table first.
    const auto parsedState = taskStateFromRaw(state);
    if (!parsedState) return Err{"unknown task state"};
    item.state = *parsedState;
    PB_TRY_ASSIGN(item.statusLabel, k->require<std::string>("statusLabel"));
    // Only these last two members may be missing; the row fails without any of the others.
    PB_TRY_ASSIGN(item.dueTime, k->if_present<std::string>("dueTime"));
    PB_TRY_ASSIGN(item.completedAt, k->if_present("completedAt", decodeUInt64));
    return item;
}

// Every task must decode: one bad row loses the whole snapshot.
Result<std::vector<PBTaskItem>> decodeTasks(const json::Element& e) {
    const auto array = json::get<json::Array>(e);
    if (!array) return Err{"tasks are not an array"};
    std::vector<PBTaskItem> tasks;
    for (const json::Element element : *array) {
        PB_TRY_ASSIGN(auto task, decodeTask(element));
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// Any int64 is accepted, negative ones included; PBCompactProgress raises those to 0 when it reads
// them.
Result<PBTaskCounts> decodeCounts(const json::Element& e) {
    const auto k = json::Keyed::of(e);
    if (!k) return Err{"counts are not an object"};
    PBTaskCounts counts;
    PB_TRY_ASSIGN(counts.todo, k->require<std::int64_t>("todo"));
    PB_TRY_ASSIGN(counts.inProgress, k->require<std::int64_t>("inProgress"));
    PB_TRY_ASSIGN(counts.retrying, k->require<std::int64_t>("retrying"));
    PB_TRY_ASSIGN(counts.completed, k->require<std::int64_t>("completed"));
    PB_TRY_ASSIGN(counts.ended, k->require<std::int64_t>("ended"));
    return counts;
}

Result<PBSnapshot> decodeSnapshot(const json::Element& e) {
    const auto k = json::Keyed::of(e);
    if (!k) return Err{"snapshot is not an object"};
    PBSnapshot s;
    PB_TRY_ASSIGN(s.version, k->require<std::int64_t>("version"));
    PB_TRY_ASSIGN(s.sessionNonce, k->require<std::string>("sessionNonce"));
    // Generation and asOf use the unsigned reader, as the core one stops at the int64 maximum.
    PB_TRY_ASSIGN(s.generation, k->require("generation", decodeUInt64));
    PB_TRY_ASSIGN(s.asOf, k->require("asOf", decodeUInt64));
    PB_TRY_ASSIGN(s.dayKey, k->require<std::string>("dayKey"));
    PB_TRY_ASSIGN(s.dateLabel, k->require<std::string>("dateLabel"));
    PB_TRY_ASSIGN(s.accentColor, k->require<std::string>("accentColor"));
    PB_TRY_ASSIGN(s.counts, k->require("counts", decodeCounts));
    PB_TRY_ASSIGN(s.activeTasks, k->require("activeTasks", decodeTasks));
    PB_TRY_ASSIGN(s.completedTasks, k->require("completedTasks", decodeTasks));
    return s;
}

}  // namespace

std::string_view rawValue(PBTaskState state) {
    return detail::rawOf(kTaskStates, state);
}

std::optional<PBTaskState> taskStateFromRaw(std::string_view raw) {
    return detail::fromRaw(kTaskStates, raw);
}

std::string PBTaskItem::id() const {
    return noteId + ":" + taskId;
}

std::optional<PBSnapshot> PBSnapshot::decode(std::string_view json) {
    auto doc = json::Document::parse(json);
    if (!doc.ok()) return std::nullopt;
    // The document stays alive in this function while its elements are read; the snapshot holds
    // its own strings and can outlive it.
    auto snapshot = decodeSnapshot(doc->root());
    if (!snapshot.ok()) return std::nullopt;
    return std::move(snapshot).value();
}

std::string PBAction::encode() const {
    json::Writer w;
    w.begin_object();
    w.key("version").integer(version);
    w.key("sessionNonce").string(sessionNonce);
    w.key("generation").unsigned_integer(generation);
    w.key("action").string(action);
    if (noteId) w.key("noteId").string(*noteId);
    if (taskId) w.key("taskId").string(*taskId);
    w.end_object();
    return std::move(w).take();
}

PBCompactProgress::PBCompactProgress(const PBTaskCounts& counts) : done(0), total(0) {
    const auto nonNegative = [](std::int64_t v) { return std::max<std::int64_t>(v, 0); };
    done = nonNegative(counts.completed);
    total = num::saturating_add(num::saturating_add(num::saturating_add(done, nonNegative(counts.todo)),
                                                    nonNegative(counts.inProgress)),
                                nonNegative(counts.retrying));
}

std::int64_t PBCompactProgress::percent() const {
    // Guards the division; the constructor taking two numbers checks neither, so total can be 0 or
    // negative.
    if (total <= 0) return 0;
    // The clamp also serves that constructor: 5 of 4 gives 100, not 125.
    const double fraction = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    // 1 of 8 is 12.5 and becomes 13. Likewise 399 of 400 is 99.75 and becomes 100, so compare done
    // with total to learn whether the day is finished.
    return static_cast<std::int64_t>(num::round_half_away(fraction * 100));
}

std::string PBCompactProgress::accessibilityLabel() const {
    // Only a total of exactly 0 gets the text for a day without tasks. Otherwise total, done and
    // percent follow in that order, such as 6, 2 and 33.
    if (total == 0) return "Plumeboard 오늘 할 일 없음";
    return "Plumeboard 오늘 할 일 " + std::to_string(total) + "개 중 " + std::to_string(done) + "개 완료, " +
           std::to_string(percent()) + "퍼센트";
}

}  // namespace pb::macnative
