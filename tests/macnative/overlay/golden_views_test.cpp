// The overlay's views on the demo page's snapshot (golden/demo-overlay.json,
// the three tasks the embedded demo page sends, on 2026-09-22): the resting
// tab on either edge and with a hand-off badge, and the summary panel (as it
// comes, with a pending hand-off, and with every task done), laid
// out with the fixed-advance measurer at the sizes the controller gives
// them, as the dumps of golden/.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "macnative/overlay/accent.hpp"
#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/blob_expanded_view.hpp"
#include "macnative/overlay/blob_geometry.hpp"
#include "macnative/overlay/blob_resting_view.hpp"
#include "macnative/overlay/snapshot_model.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/layout.hpp"
#include "support/files.hpp"
#include "support/golden.hpp"

namespace pb::macnative {
namespace {

PBSnapshot demoSnapshot() {
    auto snapshot = PBSnapshot::decode(pb::testing::file_text(std::string(PB_TEST_SOURCE_DIR) +
                                                              "/macnative/overlay/golden/demo-overlay.json"));
    if (!snapshot) throw std::runtime_error("the demo overlay snapshot does not decode");
    return *snapshot;
}

std::string dumpOf(const ui::View& view, ui::Size size) {
    ui::FixedAdvanceMeasurer measurer;
    return ui::dump(ui::layout(view, size, ui::Environment{}, measurer));
}

// The overlay keeps its own dark appearance whatever the desktop's scheme,
// so each view has one dump.
TEST(OverlayGolden, TheRestingTabOnEitherEdgeAndTheSummary) {
    const PBSnapshot snapshot = demoSnapshot();
    const PBCompactProgress progress(snapshot.counts);
    const RGBColor c = accentFor(snapshot.accentColor);
    const ui::Color accent = ui::Color::srgb(c.red, c.green, c.blue, 1);
    const auto rows = static_cast<std::int64_t>(std::min<std::size_t>(
        snapshot.activeTasks.size() + snapshot.completedTasks.size(), kExpandedRowLimit));
    const ui::Size summarySize{PBBlobGeometry::expandedWidth, PBBlobGeometry::expandedHeight(1, rows)};
    const ui::Size tabSize{PBBlobGeometry::restingSize.width, PBBlobGeometry::restingSize.height};

    const struct {
        const char* name;
        PBBlobEdge edge;
        std::optional<std::string> badge;
    } tabs[] = {
        {"resting-left", PBBlobEdge::left, std::nullopt},
        {"resting-right", PBBlobEdge::right, std::nullopt},
        {"resting-left-handoff", PBBlobEdge::left, "2"},
    };
    for (const auto& tab : tabs)
        EXPECT_TRUE(pb::testing::matches_golden(
            "macnative/overlay/golden/" + std::string(tab.name) + ".dump",
            dumpOf(PBBlobRestingView{progress, tab.edge, tab.badge}.body(), tabSize)));
    const PBBlobExpandedView summary{snapshot, progress, accent, PBHandoffAttention::none(), nullptr, nullptr,
                                     nullptr,  nullptr,  nullptr};
    EXPECT_TRUE(pb::testing::matches_golden("macnative/overlay/golden/summary.dump",
                                            dumpOf(summary.body(), summarySize)));
}

// The summary with a pending hand-off (its card above the tasks), and on a
// day whose every task is done (the demo's three tasks completed).
TEST(OverlayGolden, TheSummaryWithAHandOffAndWithEveryTaskDone) {
    const PBSnapshot demo = demoSnapshot();
    PBSnapshot done = demo;
    for (PBTaskItem task : done.activeTasks) {
        task.state = PBTaskState::completed;
        task.statusLabel = "완료";
        done.completedTasks.push_back(std::move(task));
    }
    done.activeTasks.clear();
    done.counts = {0, 0, 0, static_cast<std::int64_t>(done.completedTasks.size()), 0};
    const PBHandoffAttention handoff(2, std::string("handoff-2"), std::string("실험 결과 정리"),
                                     std::string("민준"));
    const struct {
        const char* name;
        const PBSnapshot& snapshot;
        const PBHandoffAttention& attention;
    } cases[] = {
        {"summary-handoff", demo, handoff},
        {"summary-all-done", done, PBHandoffAttention::none()},
    };
    for (const auto& c : cases) {
        const PBCompactProgress progress(c.snapshot.counts);
        const RGBColor rgb = accentFor(c.snapshot.accentColor);
        const auto rows = static_cast<std::int64_t>(std::min<std::size_t>(
            c.snapshot.activeTasks.size() + c.snapshot.completedTasks.size(), kExpandedRowLimit));
        const PBBlobExpandedView summary{
            c.snapshot,  progress, ui::Color::srgb(rgb.red, rgb.green, rgb.blue, 1),
            c.attention, nullptr,  nullptr,
            nullptr,     nullptr,  nullptr};
        EXPECT_TRUE(pb::testing::matches_golden(
            "macnative/overlay/golden/" + std::string(c.name) + ".dump",
            dumpOf(summary.body(),
                   {PBBlobGeometry::expandedWidth, PBBlobGeometry::expandedHeight(1, rows)})));
    }
}

}  // namespace
}  // namespace pb::macnative
