/*
 * Checks and normalises the records exchanged with the overlay, keeping no state between calls.
 * The validating functions stop at the first failure and return its message, while the normalising
 * ones take a copy, refuse unknown names and non-finite numbers, and pull the remaining values
 * into range. trim_snapshot produces the shape that check_overlay_invariant accepts, so it has to
 * run before that check. Texts reported by the overlay are measured and tested for UTF-8 before
 * they are parsed, and a failure there gives none without a reason.
 */
#include "src/mac_notch/checks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/unicode.hpp"

namespace pb::mac_notch {

namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_control(char32_t c) {
    return text::is_c0_control(c) || text::is_del_or_c1_control(c);
}

// Tests the shape dddd-dd-dd and not the calendar.
bool valid_day_key(std::string_view key) {
    if (key.size() != 10) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i == 4 || i == 7) {
            if (key[i] != '-') return false;
        } else if (!is_ascii_digit(key[i])) {
            return false;
        }
    }
    return true;
}

bool valid_accent(std::string_view accent) {
    // The length is tested first, so an empty text never reaches accent[0].
    return accent.size() == 7 && accent[0] == '#' &&
           std::all_of(accent.begin() + 1, accent.end(), [](char c) { return is_hex_digit(c); });
}

bool valid_handoff_id(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
               c == '_' || c == ':' || c == '-';
    });
}

constexpr std::array<std::string_view, 3> kEdges = {"both", "left", "right"};
constexpr std::array<std::string_view, 3> kScreens = {"any", "builtin", "external"};
constexpr std::array<std::string_view, 8> kAnchors = {
    "edge", "top-left", "top-right", "bottom-left", "bottom-right", "left-middle", "right-middle", "custom"};
constexpr std::array<std::string_view, 2> kAnchorEdges = {"left", "right"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view v) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

// With `lo` 0.4, 0.2 gives 0.4 and 1.7 gives 1. A NaN would quietly become `lo`, because std::max
// keeps its first argument when the comparison is false, so callers test isfinite beforehand.
double clamp_unit(double v, double lo) {
    return std::min(1.0, std::max(lo, v));
}

// The text up to its NUL when it is valid UTF-8 within `limit` bytes.
std::optional<std::string_view> report_text(const char* json, std::size_t limit) {
    // Null is ruled out before strlen, which needs a terminated text. The view returned borrows
    // the caller's buffer and is valid only as long as that is.
    if (json == nullptr) return std::nullopt;
    const std::string_view text(json, std::strlen(json));
    if (!text::is_valid_utf8(text) || text.size() > limit) return std::nullopt;
    return text;
}

}  // namespace

// The limit counts UTF-8 bytes, not characters: a Korean syllable takes three, so a 240-byte task
// text holds 80 of them. The encoding is verified before the text is decoded for the character
// tests.
Status check_text_field(std::string_view text, std::size_t max_bytes, std::string_view name) {
    const Err refused{"invalid " + std::string(name)};
    if (text.empty() || text.size() > max_bytes || !text::is_valid_utf8(text)) return refused;
    for (const char32_t c : text::to_utf32(text)) {
        if (is_control(c) || text::is_bidi_control(c)) return refused;
    }
    return {};
}

bool parse_due_time(std::string_view t) {
    // The fixed length makes the indexing below valid and demands leading zeros: "7:30" is
    // refused, "07:30" gives 7 and 30, and "24:00" fails on the hour.
    if (t.size() != 5 || t[2] != ':') return false;
    if (!is_ascii_digit(t[0]) || !is_ascii_digit(t[1]) || !is_ascii_digit(t[3]) || !is_ascii_digit(t[4]))
        return false;
    const int hour = (t[0] - '0') * 10 + (t[1] - '0');
    const int minute = (t[3] - '0') * 10 + (t[4] - '0');
    return hour <= 23 && minute <= 59;
}

Status validate_task_item(const TaskItem& item) {
    PB_TRY(check_text_field(item.note_id, kNoteIdMaxBytes, "noteId"));
    PB_TRY(check_text_field(item.task_id, kTaskIdMaxBytes, "taskId"));
    PB_TRY(check_text_field(item.text, 240, "task text"));
    PB_TRY(check_text_field(item.note_title, 120, "note title"));
    PB_TRY(check_text_field(item.status_label, 48, "status label"));
    if (item.due_time && !parse_due_time(*item.due_time)) return Err{"invalid dueTime"};
    if (item.completed_at && *item.completed_at > kLatestMillis) return Err{"invalid completedAt"};
    return {};
}

Status validate_snapshot(const Snapshot& s) {
    if (s.version != 1) return Err{"unsupported mac notch snapshot version"};
    PB_TRY(check_text_field(s.session_nonce, kSessionNonceMaxBytes, "sessionNonce"));
    if (s.as_of > kLatestMillis || !valid_day_key(s.day_key)) return Err{"invalid snapshot time"};
    PB_TRY(check_text_field(s.date_label, 80, "date label"));
    if (!valid_accent(s.accent_color)) return Err{"invalid accentColor"};
    // The cap covers both lists together: 8 active and 5 completed make 13 and are refused.
    // Checked before the loops below, it also bounds their work.
    if (s.active_tasks.size() + s.completed_tasks.size() > 12) return Err{"too many native notch tasks"};
    for (const std::uint16_t c :
         {s.counts.todo, s.counts.in_progress, s.counts.retrying, s.counts.completed, s.counts.ended}) {
        if (c > 999) return Err{"invalid task count"};
    }
    for (const auto& t : s.active_tasks) PB_TRY(validate_task_item(t));
    for (const auto& t : s.completed_tasks) PB_TRY(validate_task_item(t));
    // The field limits alone do not ensure this. Twelve items can hold 12 × 728 = 8736 bytes of
    // text, and quotes double when escaped, giving 17472 before any key is written. Hence the
    // measure is taken on the serialised form.
    if (snapshot_to_json(s).size() > kSnapshotMaxBytes) return Err{"mac notch snapshot is too large"};
    return {};
}

Snapshot trim_snapshot(Snapshot s) {
    std::vector<TaskItem> kept;
    for (auto& t : s.active_tasks) {
        if (!is_unfinished(t.state)) continue;
        if (kept.size() == kMaxVisibleTasks) break;
        t.completed_at.reset();
        kept.push_back(std::move(t));
    }
    s.active_tasks = std::move(kept);
    s.completed_tasks.clear();
    s.counts.completed = 0;
    s.counts.ended = 0;
    return s;
}

// Refuses where trim_snapshot would repair. The three unfinished counters are not compared with
// the list, since trimming can make them differ.
Status check_overlay_invariant(const Snapshot& s) {
    const bool holds = s.active_tasks.size() <= kMaxVisibleTasks && s.completed_tasks.empty() &&
                       s.counts.completed == 0 && s.counts.ended == 0 &&
                       std::all_of(s.active_tasks.begin(), s.active_tasks.end(), [](const TaskItem& t) {
                           return is_unfinished(t.state) && !t.completed_at;
                       });
    if (!holds) return Err{"mac notch accepts only unfinished tasks"};
    return {};
}

// An empty optional inside a successful result means no screen was named; only an unusable name is
// an error. Trimming comes before the count, so surrounding blanks do not use up the 64 scalars,
// which are characters here and not bytes.
Result<std::optional<std::string>> check_anchor_screen(const std::optional<std::string>& name) {
    if (!name) return std::optional<std::string>();
    const std::string_view trimmed = text::trim_white_space(*name);
    if (trimmed.empty()) return std::optional<std::string>();
    const std::u32string scalars = text::to_utf32(trimmed);
    if (scalars.size() > 64 || std::any_of(scalars.begin(), scalars.end(), is_control))
        return Err{"blob anchor screen name is not usable"};
    return std::optional<std::string>(std::string(trimmed));
}

// Repairs instead of refusing. Controls are gone before the cut and do not count, but blanks do:
// with a limit of 3, two blanks followed by "abc" are cut to two blanks and "a", which gives "a".
std::optional<std::string> sanitize_free_text(const std::optional<std::string>& in, std::size_t max_chars) {
    if (!in) return std::nullopt;
    std::u32string kept;
    for (const char32_t c : text::to_utf32(*in)) {
        if (!is_control(c)) kept.push_back(c);
    }
    // The cut comes before the trim, so leading blanks count.
    if (kept.size() > max_chars) kept.resize(max_chars);
    const std::string cut = text::to_utf8(kept);
    const std::string_view trimmed = text::trim_white_space(cut);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Names outside the fixed lists are refused, as no nearest value exists for them, while numbers
// are clamped: opacity 0.1 becomes 0.4 and anchor height 1.3 becomes 1. Both isfinite tests must
// stay ahead of clamp_unit.
Result<Appearance> normalize_appearance(Appearance a) {
    if (!one_of(kEdges, a.edge)) return Err{"unknown blob edge"};
    if (!one_of(kScreens, a.screen)) return Err{"unknown blob screen"};
    if (!std::isfinite(a.opacity)) return Err{"blob opacity must be a number"};
    if (!one_of(kAnchors, a.anchor)) return Err{"unknown blob anchor"};
    if (!one_of(kAnchorEdges, a.anchor_edge)) return Err{"unknown blob anchor edge"};
    if (!std::isfinite(a.anchor_y)) return Err{"blob anchor height must be a number"};
    auto screen = check_anchor_screen(a.anchor_screen);
    if (!screen.ok()) return Err{std::move(screen).error()};
    a.anchor_screen = std::move(*screen);
    a.opacity = clamp_unit(a.opacity, 0.4);
    a.anchor_y = clamp_unit(a.anchor_y, 0);
    return a;
}

Result<Attention> normalize_attention(Attention a) {
    // An id is refused and never altered, unlike the count and the display texts below: 1200
    // becomes 999 here, whereas validate_snapshot rejects a counter that large.
    if (a.newest_id && !valid_handoff_id(*a.newest_id)) return Err{"invalid handoff id"};
    a.count = std::min<std::uint16_t>(a.count, 999);
    a.newest_title = sanitize_free_text(a.newest_title, 120);
    a.newest_from = sanitize_free_text(a.newest_from, 40);
    return a;
}

std::optional<NativeAction> read_action_text(const char* json) {
    const auto text = report_text(json, kActionMaxBytes);
    if (!text) return std::nullopt;
    auto action = parse_native_action(*text);
    if (!action.ok()) return std::nullopt;
    return std::move(*action);
}

// Judges the nonce's form only; whether it belongs to the current session is for the caller to
// decide.
bool action_header_usable(const NativeAction& a) {
    return a.version == 1 && check_text_field(a.session_nonce, kSessionNonceMaxBytes, "sessionNonce").ok();
}

bool action_ids_usable(const NativeAction& a) {
    // A stray id on refresh or show makes the whole action unusable. Open and complete leave the
    // switch for the check of both ids.
    switch (a.action) {
        case NativeActionKind::Refresh:
        case NativeActionKind::Show:
            return !a.note_id && !a.task_id;
        case NativeActionKind::Open:
        case NativeActionKind::Complete:
            break;
    }
    // An absent id counts as empty, which the text rule refuses.
    return check_text_field(a.note_id.value_or(""), kNoteIdMaxBytes, "noteId").ok() &&
           check_text_field(a.task_id.value_or(""), kTaskIdMaxBytes, "taskId").ok();
}

std::optional<AnchorDrop> read_anchor_text(const char* json) {
    const auto text = report_text(json, kAnchorDropMaxBytes);
    if (!text) return std::nullopt;
    auto parsed = parse_anchor_drop(*text);
    if (!parsed.ok()) return std::nullopt;
    AnchorDrop d = std::move(*parsed);
    if (!one_of(kAnchors, d.anchor)) return std::nullopt;
    if (d.anchor_edge && !one_of(kAnchorEdges, *d.anchor_edge)) return std::nullopt;
    if (d.anchor_y && !std::isfinite(*d.anchor_y)) return std::nullopt;
    // Edge and height are optional for the named anchors, but "custom" needs both to describe a
    // position. This must be tested before the height is clamped only when present.
    if (d.anchor == "custom" && (!d.anchor_edge || !d.anchor_y)) return std::nullopt;
    if (d.anchor_y) d.anchor_y = clamp_unit(*d.anchor_y, 0);
    // The same rule as in normalize_appearance, but its error message is dropped and the whole
    // drop is ignored.
    auto screen = check_anchor_screen(d.anchor_screen);
    if (!screen.ok()) return std::nullopt;
    d.anchor_screen = std::move(*screen);
    return d;
}

}  // namespace pb::mac_notch
