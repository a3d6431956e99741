#pragma once
// Tasks, snapshots and layout helpers shared by the overlay view tests.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "macnative/overlay/snapshot_model.hpp"
#include "platform/ui/layout.hpp"

namespace pb::macnative::testing {

inline PBTaskItem task(std::string taskId, std::string text, PBTaskState state = PBTaskState::todo,
                       std::optional<std::string> dueTime = std::nullopt, std::string noteTitle = "Notes") {
    PBTaskItem item;
    item.noteId = "note-1";
    item.taskId = std::move(taskId);
    item.text = std::move(text);
    item.noteTitle = std::move(noteTitle);
    item.state = state;
    item.statusLabel = "status label";
    item.dueTime = std::move(dueTime);
    item.completedAt =
        state == PBTaskState::completed ? std::optional<std::uint64_t>(1700000000000) : std::nullopt;
    return item;
}

inline PBSnapshot snapshotWith(std::vector<PBTaskItem> active, std::vector<PBTaskItem> completed,
                               std::string dateLabel = "9월 23일") {
    PBSnapshot s;
    s.version = 1;
    s.sessionNonce = "nonce";
    s.generation = 1;
    s.dayKey = "2026-09-23";
    s.dateLabel = std::move(dateLabel);
    s.accentColor = "#E35D70";
    s.activeTasks = std::move(active);
    s.completedTasks = std::move(completed);
    return s;
}

// Laid out with the fixed-advance measurer: a scalar is 0.5 × the font size
// wide, a line one font size high, the baseline at 0.8 of it.
inline ui::LayoutResult layFixed(const ui::View& view, ui::Size size) {
    ui::FixedAdvanceMeasurer measurer;
    return ui::layout(view, size, ui::Environment{}, measurer);
}

// The node of `kind` whose attribute `name` is `value`; fails the test when
// there is none.
inline const ui::LayoutNode& nodeWith(const ui::LayoutNode& root, std::string_view kind,
                                      std::string_view name, std::string_view value) {
    const ui::LayoutNode* n = root.find(kind, name, value);
    if (n == nullptr) {
        ADD_FAILURE() << "no " << kind << " with " << name << "=" << value;
        static const ui::LayoutNode none;
        return none;
    }
    return *n;
}

inline const ui::LayoutNode& textNode(const ui::LayoutNode& root, std::string_view text) {
    return nodeWith(root, "Text", "text", text);
}

// The n-th node of `kind` in tree order.
inline const ui::LayoutNode& nth(const ui::LayoutNode& root, std::string_view kind, std::size_t n) {
    const auto all = root.find_all(kind);
    if (n >= all.size()) {
        ADD_FAILURE() << "fewer than " << n + 1 << " " << kind;
        static const ui::LayoutNode none;
        return none;
    }
    return *all[n];
}

// Frames to within float noise: sums like 6 + 5.9 are not exact in binary.
inline ::testing::AssertionResult rectNear(const char* got_expr, const char* want_expr, const ui::Rect& got,
                                           const ui::Rect& want) {
    constexpr double tolerance = 1e-9;
    const auto close = [](double a, double b) { return a - b < tolerance && b - a < tolerance; };
    if (close(got.x, want.x) && close(got.y, want.y) && close(got.width, want.width) &&
        close(got.height, want.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got_expr << " is (" << got.x << "," << got.y << " " << got.width
                                         << "x" << got.height << "), " << want_expr << " is (" << want.x
                                         << "," << want.y << " " << want.width << "x" << want.height << ")";
}

}  // namespace pb::macnative::testing

#define EXPECT_RECT(got, ...) EXPECT_PRED_FORMAT2(::pb::macnative::testing::rectNear, got, (__VA_ARGS__))
