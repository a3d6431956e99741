#pragma once
// The expanded summary: header with the day's progress and a close button,
// the hand-off card, today's task rows (or the empty-day text) and the footer.
// Holds no state; every tap leaves through a callback that the controller
// wires.

#include <cstddef>
#include <functional>
#include <vector>

#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/snapshot_model.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/view.hpp"

namespace pb::macnative {

// One task row: a click on the completion mark calls only onToggle, a click
// anywhere else in the row only onOpen.
struct PBBlobRowView {
    PBTaskItem item;
    ui::Color accent;
    std::function<void()> onOpen = nullptr;
    std::function<void()> onToggle = nullptr;

    ui::View body() const;
};

struct PBBlobExpandedView {
    PBSnapshot snapshot;
    PBCompactProgress progress;
    ui::Color accent;
    PBHandoffAttention attention;
    std::function<void()> onOpenHandoffs = nullptr;
    std::function<void(const PBTaskItem&)> onOpenItem = nullptr;
    std::function<void(const PBTaskItem&)> onToggleItem = nullptr;
    std::function<void()> onOpenToday = nullptr;
    std::function<void()> onCollapse = nullptr;

    ui::View body() const;
};

// At most this many rows are listed: the active tasks, then the completed.
inline constexpr std::size_t kExpandedRowLimit = 12;

// The rows the summary lists, in order.
std::vector<PBTaskItem> expandedRows(const PBSnapshot& snapshot);

}  // namespace pb::macnative
