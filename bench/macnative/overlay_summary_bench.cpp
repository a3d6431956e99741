// One frame of the overlay's summary as the GTK backend paints it: the view
// tree of five open tasks laid out with Pango at the summary's size and
// painted at 2x, against painting its finished draw list alone.

#include <benchmark/benchmark.h>

#include <string>

#include "macnative/overlay/blob_expanded_view.hpp"
#include "macnative/overlay/blob_geometry.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"

namespace {

using namespace pb;
using namespace pb::macnative;

std::string snapshotJson() {
    std::string tasks;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        // The comma goes in front of a task from the second one on, so the array has no trailing
        // comma, which JSON does not allow. For i = 2 the ids are n2 and t2.
        tasks += (i > 1 ? "," : "") + std::string(R"({"noteId":"n)") + n + R"(","taskId":"t)" + n +
                 R"(","text":"할 일 )" + n +
                 R"( — 주간 보고서 검토","noteTitle":"제품 노트","state":"todo","statusLabel":"할 일"})";
    }
    return R"({"version":1,"sessionNonce":"s","generation":1,"asOf":1765843200000,"dayKey":"2026-12-16",)"
           R"("dateLabel":"12월 16일","accentColor":"#336699","counts":{"todo":5,"inProgress":0,"retrying":0,)"
           R"("completed":0,"ended":0},"activeTasks":[)" +
           tasks + R"(],"completedTasks":[]})";
}

ui::View summary() {
    // Decoded on the first call and kept for the life of the program, so the second benchmark
    // reuses it.
    static const PBSnapshot snapshot = *PBSnapshot::decode(snapshotJson());
    const PBCompactProgress progress(snapshot.counts);
    return PBBlobExpandedView{snapshot, progress, ui::Color::srgb(0.2, 0.4, 0.6, 1),
                              PBHandoffAttention::none()}
        .body();
}

ui::Size summarySize() {
    return {340, PBBlobGeometry::expandedHeight(1, 5)};
}

void BM_SummaryLayoutAndPaint2x(benchmark::State& state) {
    ui::PangoMeasurer measurer;
    // Built ahead of the loop, which keeps JSON decoding and tree building out of the measured
    // time.
    const ui::View view = summary();
    const ui::PaintOptions options{.scale = 2, .background = std::nullopt};
    for (auto _ : state) {
        ui::LayoutResult r = ui::layout(view, summarySize(), ui::Environment{}, measurer);
        auto bitmap = ui::paint(r.draws, r.size, options);
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_SummaryLayoutAndPaint2x)->Unit(benchmark::kMillisecond);

void BM_SummaryPaintDrawList2x(benchmark::State& state) {
    ui::PangoMeasurer measurer;
    // Laid out once; the loop paints r.draws again and again. The gap to the benchmark above is
    // therefore roughly the cost of layout.
    const ui::LayoutResult r = ui::layout(summary(), summarySize(), ui::Environment{}, measurer);
    const ui::PaintOptions options{.scale = 2, .background = std::nullopt};
    for (auto _ : state) {
        auto bitmap = ui::paint(r.draws, r.size, options);
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_SummaryPaintDrawList2x)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main(). A program can have one main, so a bench file linked together with this one
// must register its benchmarks without repeating this line.
BENCHMARK_MAIN();
