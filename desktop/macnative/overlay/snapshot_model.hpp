#pragma once
// The overlay's records of today's tasks, decoded from the host's snapshot
// text; the action record it hands back; and the day's compact progress.
//
// Compared with the host's strict reader, decoding here ignores unknown keys
// at every level, takes any int64 for the version and the counts, and reads
// only the object form. A required member that is missing, null or of the
// wrong kind, or an unknown state string, still fails the whole snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pb::macnative {

enum class PBTaskState { todo, inProgress, retrying, completed, failure, abandoned };

// "todo", "in_progress", "retrying", "completed", "failure", "abandoned".
std::string_view rawValue(PBTaskState state);
std::optional<PBTaskState> taskStateFromRaw(std::string_view raw);

struct PBTaskItem {
    std::string noteId;
    std::string taskId;
    std::string text;
    std::string noteTitle;
    PBTaskState state = PBTaskState::todo;
    std::string statusLabel;
    std::optional<std::string> dueTime;
    std::optional<std::uint64_t> completedAt;

    // noteId + ":" + taskId; the expanded list keys its rows by it.
    std::string id() const;

    friend bool operator==(const PBTaskItem&, const PBTaskItem&) = default;
};

struct PBTaskCounts {
    std::int64_t todo = 0;
    std::int64_t inProgress = 0;
    std::int64_t retrying = 0;
    std::int64_t completed = 0;
    std::int64_t ended = 0;

    friend bool operator==(const PBTaskCounts&, const PBTaskCounts&) = default;
};

struct PBSnapshot {
    std::int64_t version = 0;
    std::string sessionNonce;
    std::uint64_t generation = 0;
    std::uint64_t asOf = 0;
    std::string dayKey;
    std::string dateLabel;
    std::string accentColor;
    PBTaskCounts counts;
    std::vector<PBTaskItem> activeTasks;
    std::vector<PBTaskItem> completedTasks;

    // None when the text does not decode; the version is not checked here.
    static std::optional<PBSnapshot> decode(std::string_view json);

    friend bool operator==(const PBSnapshot&, const PBSnapshot&) = default;
};

struct PBAction {
    std::int64_t version = 1;
    std::string sessionNonce;
    std::uint64_t generation = 0;
    // One of the host's action strings; not a closed set here.
    std::string action;
    std::optional<std::string> noteId;
    std::optional<std::string> taskId;

    // Compact JSON; noteId and taskId only when present, never as null.
    std::string encode() const;
};

struct PBCompactProgress {
    // Done and total from the counts, negatives taken as 0, ended not used;
    // sums saturate at the int64 maximum.
    explicit PBCompactProgress(const PBTaskCounts& counts);
    PBCompactProgress(std::int64_t doneCount, std::int64_t totalCount) : done(doneCount), total(totalCount) {}

    std::int64_t done;
    std::int64_t total;

    // 0 ... 100: done / total clamped into [0, 1], rounded half away from zero.
    std::int64_t percent() const;
    std::string accessibilityLabel() const;

    friend bool operator==(const PBCompactProgress&, const PBCompactProgress&) = default;
};

}  // namespace pb::macnative
