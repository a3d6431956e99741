#pragma once
// The overlay's wire records: what the page sends about today's tasks and the
// overlay's look, what the host hands to the native overlay, what the overlay
// reports back and what the host passes on to the page.
//
// Members are declared in wire order, which is also the order they are
// written in. Reading is strict (see core/json/record.hpp): unknown or repeated
// keys, missing required members, wrong kinds and out-of-range integers refuse
// the whole record; every record that is read also reads from its array
// form, and the enumerations from {"variant": null}. Writing is compact JSON with absent
// optional members left out. Value checks (lengths, ranges, session rules)
// belong to the commands that carry the records.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/document.hpp"
#include "core/json/on_demand_value.hpp"
#include "core/json/writer.hpp"
#include "core/result.hpp"

namespace pb::mac_notch {

enum class TaskState : std::uint8_t { Todo, InProgress, Retrying, Completed, Failure, Abandoned };
// "todo", "in_progress", "retrying", "completed", "failure", "abandoned".
std::span<const std::string_view> json_variants(TaskState);
std::string_view task_state_name(TaskState state);
// The first three states are the unfinished ones.
bool is_unfinished(TaskState state);

enum class NativeActionKind : std::uint8_t { Open, Complete, Refresh, Show };
// "open", "complete", "refresh", "show".
std::span<const std::string_view> json_variants(NativeActionKind);
std::string_view native_action_kind_name(NativeActionKind kind);

struct TaskItem {
    std::string note_id;
    std::string task_id;
    std::string text;
    std::string note_title;
    TaskState state = TaskState::Todo;
    std::string status_label;
    std::optional<std::string> due_time;
    std::optional<std::uint64_t> completed_at;

    bool operator==(const TaskItem&) const = default;
};

struct TaskCounts {
    std::uint16_t todo = 0;
    std::uint16_t in_progress = 0;
    std::uint16_t retrying = 0;
    std::uint16_t completed = 0;
    std::uint16_t ended = 0;

    bool operator==(const TaskCounts&) const = default;
};

struct Snapshot {
    std::uint8_t version = 0;
    std::string session_nonce;
    std::uint64_t generation = 0;
    std::uint64_t as_of = 0;
    std::string day_key;
    std::string date_label;
    std::string accent_color;
    TaskCounts counts;
    std::vector<TaskItem> active_tasks;
    std::vector<TaskItem> completed_tasks;

    bool operator==(const Snapshot&) const = default;
};

struct Appearance {
    std::string edge;
    std::string screen;
    double opacity = 0;
    std::string anchor = "left-middle";
    std::string anchor_edge = "left";
    double anchor_y = 0.5;
    std::optional<std::string> anchor_screen;
    bool follow = false;

    bool operator==(const Appearance&) const = default;
};

struct Attention {
    std::uint16_t count = 0;
    std::optional<std::string> newest_id;
    std::optional<std::string> newest_title;
    std::optional<std::string> newest_from;

    bool operator==(const Attention&) const = default;
};

struct NativeAction {
    std::uint8_t version = 0;
    std::string session_nonce;
    std::uint64_t generation = 0;
    NativeActionKind action = NativeActionKind::Open;
    std::optional<std::string> note_id;
    std::optional<std::string> task_id;

    bool operator==(const NativeAction&) const = default;
};

struct AnchorDrop {
    std::string anchor;
    std::optional<std::string> anchor_edge;
    std::optional<double> anchor_y;
    std::optional<std::string> anchor_screen;
    std::optional<bool> follow;
    std::optional<bool> enabled;
    std::optional<bool> open_settings;

    bool operator==(const AnchorDrop&) const = default;
};

// The answer of mac_notch_capability; written only.
struct NotchCapability {
    bool supported = true;
    bool physical_notch = false;
    std::uint8_t max_visible_tasks = 5;
    bool handoff_attention = true;
    std::optional<std::string> reason;

    bool operator==(const NotchCapability&) const = default;
};

// Strict readers, found by json::decode through argument-dependent lookup.
// On failure the record may hold part of the input; callers discard it.
Status read_json(const json::Element& e, TaskItem& out);
Status read_json(const json::Element& e, TaskCounts& out);
Status read_json(const json::Element& e, Snapshot& out);
Status read_json(const json::Element& e, Appearance& out);
Status read_json(const json::Element& e, Attention& out);
Status read_json(const json::Element& e, NativeAction& out);
Status read_json(const json::Element& e, AnchorDrop& out);

// Their fast readers (core/json/on_demand_value.hpp), which json::decode_text
// tries first.
bool read_json_fast(json::OnDemandValue& v, TaskItem& out);
bool read_json_fast(json::OnDemandValue& v, TaskCounts& out);
bool read_json_fast(json::OnDemandValue& v, Snapshot& out);
bool read_json_fast(json::OnDemandValue& v, Appearance& out);
bool read_json_fast(json::OnDemandValue& v, Attention& out);
bool read_json_fast(json::OnDemandValue& v, NativeAction& out);
bool read_json_fast(json::OnDemandValue& v, AnchorDrop& out);

// Compact writers in member order.
void write_json(json::Writer& w, const TaskItem& v);
void write_json(json::Writer& w, const TaskCounts& v);
void write_json(json::Writer& w, const Snapshot& v);
void write_json(json::Writer& w, const Appearance& v);
void write_json(json::Writer& w, const Attention& v);
void write_json(json::Writer& w, const NativeAction& v);
void write_json(json::Writer& w, const AnchorDrop& v);
void write_json(json::Writer& w, const NotchCapability& v);

// The callbacks' texts: parsed and read strictly.
Result<NativeAction> parse_native_action(std::string_view text);
Result<AnchorDrop> parse_anchor_drop(std::string_view text);

std::string snapshot_to_json(const Snapshot& snapshot);
std::string appearance_to_json(const Appearance& appearance);
std::string attention_to_json(const Attention& attention);
std::string native_action_to_json(const NativeAction& action);
std::string anchor_drop_to_json(const AnchorDrop& drop);
std::string capability_to_json(const NotchCapability& capability);

}  // namespace pb::mac_notch
