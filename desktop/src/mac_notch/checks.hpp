#pragma once
// The host's checks of the overlay's messages that need no shell: the text
// rule of every overlay message, the snapshot's validation and trimming, the
// appearance's and attention's normalisation, the screen-name rule and the
// cleaning of display texts, and the callbacks' readings of what the overlay
// reports. Session rules stay with the commands that hold the session.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "src/mac_notch/wire.hpp"

namespace pb::mac_notch {

inline constexpr std::size_t kSessionNonceMaxBytes = 96;
inline constexpr std::size_t kNoteIdMaxBytes = 160;
inline constexpr std::size_t kTaskIdMaxBytes = 160;
inline constexpr std::size_t kSnapshotMaxBytes = 16384;
inline constexpr std::size_t kActionMaxBytes = 2048;
inline constexpr std::size_t kAnchorDropMaxBytes = 1024;
inline constexpr std::size_t kMaxVisibleTasks = 5;
// 2100-01-01T00:00:00Z in milliseconds.
inline constexpr std::uint64_t kLatestMillis = 4102444800000;

// 1 to max_bytes bytes without a control or bidirectional-control
// character; else "invalid " + name.
Status check_text_field(std::string_view text, std::size_t max_bytes, std::string_view name);
// Exactly HH:MM with hour <= 23 and minute <= 59.
bool parse_due_time(std::string_view text);
Status validate_task_item(const TaskItem& item);
// The first failure, in the documented order.
Status validate_snapshot(const Snapshot& snapshot);
// Unfinished active tasks only, the first five, without completedAt; no
// completed tasks; completed and ended counters 0.
Snapshot trim_snapshot(Snapshot snapshot);
// What a trimmed snapshot holds; else "mac notch accepts only unfinished tasks".
Status check_overlay_invariant(const Snapshot& snapshot);

// None stays none; trimmed of white space, empty gives none; over 64
// scalars or holding a control character: "blob anchor screen name is not
// usable".
Result<std::optional<std::string>> check_anchor_screen(const std::optional<std::string>& name);
// Controls dropped, cut to `max_chars` scalars, then trimmed; empty gives none.
std::optional<std::string> sanitize_free_text(const std::optional<std::string>& text, std::size_t max_chars);

// The page's appearance checked and clamped, ready to be written.
Result<Appearance> normalize_appearance(Appearance appearance);
// The page's attention checked, bounded and cleaned.
Result<Attention> normalize_attention(Attention attention);

// The overlay's report texts: null, ill-formed UTF-8, over the limit or not
// the record gives none.
std::optional<NativeAction> read_action_text(const char* json);
// Version 1 and a usable session nonce.
bool action_header_usable(const NativeAction& action);
// "refresh" and "show" carry no ids; "open" and "complete" carry both.
bool action_ids_usable(const NativeAction& action);
// A checked and normalised anchor drop, or none.
std::optional<AnchorDrop> read_anchor_text(const char* json);

}  // namespace pb::mac_notch
