/*
 * Converts the overlay's records between C++ structs and JSON through one constexpr table per
 * record, which pairs each struct member with its wire key. The read_json, read_json_fast and
 * write_json overloads only hand that table to the record functions in core/json, so reading and
 * writing share the same keys and order. Incoming callback text enters through the parse
 * functions, and outgoing text leaves through to_json. A member added to a struct needs an entry
 * in its table too, or it is neither read nor written.
 */
#include "src/mac_notch/wire.hpp"

#include "core/json/on_demand_record.hpp"
#include "core/json/record.hpp"

namespace pb::mac_notch {

namespace {

// Indexed by the enumerator's value, so the order must match TaskState: Failure is 4 and entry 4
// is "failure". Reordering one side alone still compiles but puts the wrong word on the wire.
constexpr std::string_view kTaskStateNames[] = {"todo",      "in_progress", "retrying",
                                                "completed", "failure",     "abandoned"};
// Follows NativeActionKind in the same way: Refresh is 2 and entry 2 is "refresh".
constexpr std::string_view kNativeActionKindNames[] = {"open", "complete", "refresh", "show"};

using json::defaulted;
using json::member;

// The order is part of the format: it sets the order of written keys and the position of each
// value in the array form, where state is the fifth element. Swapping two string members still
// compiles, but exchanges their values for a sender that uses arrays.
constexpr json::Member<TaskItem> kTaskItemMembers[] = {
    member<&TaskItem::note_id>("noteId"),   member<&TaskItem::task_id>("taskId"),
    member<&TaskItem::text>("text"),        member<&TaskItem::note_title>("noteTitle"),
    member<&TaskItem::state>("state"),      member<&TaskItem::status_label>("statusLabel"),
    member<&TaskItem::due_time>("dueTime"), member<&TaskItem::completed_at>("completedAt"),
};
constexpr json::Record<TaskItem> kTaskItem{"TaskItem", kTaskItemMembers, json::UnknownKeys::Refuse,
                                           json::ArrayForm::Accept};

// The counts are taken as sent and not compared with the task lists. Each is a 16-bit unsigned
// number, so 65535 is the largest accepted and 65536 refuses the record.
constexpr json::Member<TaskCounts> kTaskCountsMembers[] = {
    member<&TaskCounts::todo>("todo"),         member<&TaskCounts::in_progress>("inProgress"),
    member<&TaskCounts::retrying>("retrying"), member<&TaskCounts::completed>("completed"),
    member<&TaskCounts::ended>("ended"),
};
constexpr json::Record<TaskCounts> kTaskCounts{"TaskCounts", kTaskCountsMembers, json::UnknownKeys::Refuse,
                                               json::ArrayForm::Accept};

// Counts and both task lists are themselves records with tables above, so a change to TaskItem or
// TaskCounts also changes the snapshot's format.
constexpr json::Member<Snapshot> kSnapshotMembers[] = {
    member<&Snapshot::version>("version"),          member<&Snapshot::session_nonce>("sessionNonce"),
    member<&Snapshot::generation>("generation"),    member<&Snapshot::as_of>("asOf"),
    member<&Snapshot::day_key>("dayKey"),           member<&Snapshot::date_label>("dateLabel"),
    member<&Snapshot::accent_color>("accentColor"), member<&Snapshot::counts>("counts"),
    member<&Snapshot::active_tasks>("activeTasks"), member<&Snapshot::completed_tasks>("completedTasks"),
};
constexpr json::Record<Snapshot> kSnapshot{"Snapshot", kSnapshotMembers, json::UnknownKeys::Refuse,
                                           json::ArrayForm::Accept};

// A defaulted member may be missing and then keeps the struct's initial value. The array
// ["top","main",0.8] therefore sets edge, screen and opacity, and leaves anchor at "left-middle",
// anchorEdge at "left", anchorY at 0.5 and follow at false. Moving a defaulted member before
// opacity would break the count of three below.
constexpr json::Member<Appearance> kAppearanceMembers[] = {
    member<&Appearance::edge>("edge"),
    member<&Appearance::screen>("screen"),
    member<&Appearance::opacity>("opacity"),
    defaulted<&Appearance::anchor>("anchor"),
    defaulted<&Appearance::anchor_edge>("anchorEdge"),
    defaulted<&Appearance::anchor_y>("anchorY"),
    member<&Appearance::anchor_screen>("anchorScreen"),
    defaulted<&Appearance::follow>("follow"),
};
// The array form needs the three required members; the tail keeps its defaults.
constexpr json::Record<Appearance> kAppearance{"Appearance", kAppearanceMembers, json::UnknownKeys::Refuse,
                                               json::ArrayForm::Accept, 3};

// Only count is required; {"count":0} is a complete record with the three newest members unset.
constexpr json::Member<Attention> kAttentionMembers[] = {
    member<&Attention::count>("count"),
    member<&Attention::newest_id>("newestId"),
    member<&Attention::newest_title>("newestTitle"),
    member<&Attention::newest_from>("newestFrom"),
};
constexpr json::Record<Attention> kAttention{"Attention", kAttentionMembers, json::UnknownKeys::Refuse,
                                             json::ArrayForm::Accept};

// Both ids are optional for every action kind, so a "complete" without a taskId still reads. Code
// that acts on the record must check for the ids it needs.
constexpr json::Member<NativeAction> kNativeActionMembers[] = {
    member<&NativeAction::version>("version"),       member<&NativeAction::session_nonce>("sessionNonce"),
    member<&NativeAction::generation>("generation"), member<&NativeAction::action>("action"),
    member<&NativeAction::note_id>("noteId"),        member<&NativeAction::task_id>("taskId"),
};
constexpr json::Record<NativeAction> kNativeAction{"NativeAction", kNativeActionMembers,
                                                   json::UnknownKeys::Refuse, json::ArrayForm::Accept};

// Only anchor is required. The rest are optional rather than defaulted, so the receiver can tell a
// missing follow (no value) from an explicit false.
constexpr json::Member<AnchorDrop> kAnchorDropMembers[] = {
    member<&AnchorDrop::anchor>("anchor"),
    member<&AnchorDrop::anchor_edge>("anchorEdge"),
    member<&AnchorDrop::anchor_y>("anchorY"),
    member<&AnchorDrop::anchor_screen>("anchorScreen"),
    member<&AnchorDrop::follow>("follow"),
    member<&AnchorDrop::enabled>("enabled"),
    member<&AnchorDrop::open_settings>("openSettings"),
};
constexpr json::Record<AnchorDrop> kAnchorDrop{"AnchorDrop", kAnchorDropMembers, json::UnknownKeys::Refuse,
                                               json::ArrayForm::Accept};

constexpr json::Member<NotchCapability> kNotchCapabilityMembers[] = {
    member<&NotchCapability::supported>("supported"),
    member<&NotchCapability::physical_notch>("physicalNotch"),
    member<&NotchCapability::max_visible_tasks>("maxVisibleTasks"),
    member<&NotchCapability::handoff_attention>("handoffAttention"),
    member<&NotchCapability::reason>("reason"),
};
// No reader exists for this record, so the choices for unknown keys and the array form are left at
// their defaults.
constexpr json::Record<NotchCapability> kNotchCapability{"NotchCapability", kNotchCapabilityMembers};

template <class T>
std::string to_json(const T& value) {
    return json::encode_text(value);
}

}  // namespace

// The argument's value is ignored; its type alone picks the list that belongs to the enumeration.
std::span<const std::string_view> json_variants(TaskState) {
    return kTaskStateNames;
}
std::span<const std::string_view> json_variants(NativeActionKind) {
    return kNativeActionKindNames;
}

// The index is not checked, so state must be one of the declared enumerators.
std::string_view task_state_name(TaskState state) {
    return kTaskStateNames[static_cast<std::size_t>(state)];
}

std::string_view native_action_kind_name(NativeActionKind kind) {
    return kNativeActionKindNames[static_cast<std::size_t>(kind)];
}

// Failure and Abandoned count as finished along with Completed. A new state is finished too unless
// it is added here.
bool is_unfinished(TaskState state) {
    return state == TaskState::Todo || state == TaskState::InProgress || state == TaskState::Retrying;
}

// The strict readers return a Status, which can carry the reason for a refusal up to the caller.
Status read_json(const json::Element& e, TaskItem& out) {
    return json::read_record(e, kTaskItem, out);
}
Status read_json(const json::Element& e, TaskCounts& out) {
    return json::read_record(e, kTaskCounts, out);
}
Status read_json(const json::Element& e, Snapshot& out) {
    return json::read_record(e, kSnapshot, out);
}
Status read_json(const json::Element& e, Appearance& out) {
    return json::read_record(e, kAppearance, out);
}
Status read_json(const json::Element& e, Attention& out) {
    return json::read_record(e, kAttention, out);
}
Status read_json(const json::Element& e, NativeAction& out) {
    return json::read_record(e, kNativeAction, out);
}
Status read_json(const json::Element& e, AnchorDrop& out) {
    return json::read_record(e, kAnchorDrop, out);
}

// The fast readers use the same tables as the strict ones, so a key changed there changes for
// both. They answer only true or false, without a reason for a failure.
bool read_json_fast(json::OnDemandValue& v, TaskItem& out) {
    return json::read_record_fast(v, kTaskItem, out);
}
bool read_json_fast(json::OnDemandValue& v, TaskCounts& out) {
    return json::read_record_fast(v, kTaskCounts, out);
}
bool read_json_fast(json::OnDemandValue& v, Snapshot& out) {
    return json::read_record_fast(v, kSnapshot, out);
}
bool read_json_fast(json::OnDemandValue& v, Appearance& out) {
    return json::read_record_fast(v, kAppearance, out);
}
bool read_json_fast(json::OnDemandValue& v, Attention& out) {
    return json::read_record_fast(v, kAttention, out);
}
bool read_json_fast(json::OnDemandValue& v, NativeAction& out) {
    return json::read_record_fast(v, kNativeAction, out);
}
bool read_json_fast(json::OnDemandValue& v, AnchorDrop& out) {
    return json::read_record_fast(v, kAnchorDrop, out);
}

// Reached for each element of a snapshot's task lists; no function here writes a single task as
// text.
void write_json(json::Writer& w, const TaskItem& v) {
    json::write_record(w, kTaskItem, v);
}
void write_json(json::Writer& w, const TaskCounts& v) {
    json::write_record(w, kTaskCounts, v);
}
void write_json(json::Writer& w, const Snapshot& v) {
    json::write_record(w, kSnapshot, v);
}
void write_json(json::Writer& w, const Appearance& v) {
    json::write_record(w, kAppearance, v);
}
void write_json(json::Writer& w, const Attention& v) {
    json::write_record(w, kAttention, v);
}
void write_json(json::Writer& w, const NativeAction& v) {
    json::write_record(w, kNativeAction, v);
}
void write_json(json::Writer& w, const AnchorDrop& v) {
    json::write_record(w, kAnchorDrop, v);
}
void write_json(json::Writer& w, const NotchCapability& v) {
    json::write_record(w, kNotchCapability, v);
}

// Checks the form only. An action outside the four names is refused, but version, session nonce
// and generation are passed on as read for the caller to compare.
Result<NativeAction> parse_native_action(std::string_view text) {
    return json::decode_text<NativeAction>(text);
}
Result<AnchorDrop> parse_anchor_drop(std::string_view text) {
    return json::decode_text<AnchorDrop>(text);
}

std::string snapshot_to_json(const Snapshot& snapshot) {
    return to_json(snapshot);
}
std::string appearance_to_json(const Appearance& appearance) {
    return to_json(appearance);
}
std::string attention_to_json(const Attention& attention) {
    return to_json(attention);
}
std::string native_action_to_json(const NativeAction& action) {
    return to_json(action);
}
std::string anchor_drop_to_json(const AnchorDrop& drop) {
    return to_json(drop);
}
// A default capability gives
// {"supported":true,"physicalNotch":false,"maxVisibleTasks":5,"handoffAttention":true}; reason
// appears only when it is set.
std::string capability_to_json(const NotchCapability& capability) {
    return to_json(capability);
}

}  // namespace pb::mac_notch
