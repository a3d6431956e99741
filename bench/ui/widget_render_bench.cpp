// Layout plus paint of a widget-sized tree (about 60 views, 364x382 points
// painted at 2x), the budget later widget work is held to.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "platform/ui/layout.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/ui/view.hpp"

namespace {

using namespace pb::ui;

// One list row: dot, two-line text column, date. The spacer takes up the free width between the
// column and the date. Hangul and Latin share a string, so Pango has to split it into runs by
// script. The index makes the rows differ: i = 2 gives "9/12".
View row(int i) {
    return HStack(
        {.alignment = VerticalAlignment::first_text_baseline, .spacing = 8},
        {
            Circle().fill(Color::srgb(0.37, 0.55, 0.78)).frame(6, 6),
            VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                   {
                       Text("할 일 " + std::to_string(i) + " — Review the draft")
                           .font(Font::subheadline())
                           .line_limit(1),
                       Text("노트 · Weekly plan").font(Font::caption2()).foreground_style(Color::secondary()),
                   }),
            Spacer(0),
            Text("9/" + std::to_string(10 + i)).font(Font::caption().monospaced_digit()),
        });
}

View widget_tree() {
    std::vector<View> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(row(i));
    std::vector<View> bars;
    // Bar heights run 2, 4, up to 14 for i = 6, which fits the 30-point strip they are placed in.
    // The fixed height is applied first, then the unbounded maximum width, which lets the seven
    // bars share the strip's width.
    for (int i = 0; i < 7; ++i)
        bars.push_back(RoundedRectangle(1.5)
                           .fill(Color::srgb(0.49, 0.84, 0.43))
                           .frame({.height = 2.0 + 2.0 * i})
                           .frame({.max_width = infinity}));
    // The order of the closing modifiers matters. Padding comes before the background, so the
    // background also covers the 14-point margin, and the shadow comes after the clip, because a
    // clip applied later would cut it off. In the ring, the trim to 0.6 agrees with the "60%"
    // label, and the turn by -90 degrees moves the arc's start by a quarter circle.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 10},
               {
                   HStack({
                       Label("오늘의 대시보드", "chart.bar.xaxis").font(Font::headline()),
                       Spacer(),
                       ZStack({
                                  Circle().stroke(Color::orange().opacity(0.18), 4),
                                  Circle()
                                      .trim(0, 0.6)
                                      .stroke(Color::orange(), {.line_width = 4, .line_cap = LineCap::round})
                                      .rotation_effect(Angle::degrees(-90)),
                                  Text("60%").font(Font::caption2().monospaced_digit()).bold(),
                              })
                           .frame(28, 28),
                   }),
                   HStack({.alignment = VerticalAlignment::bottom, .spacing = 2}, bars).frame({.height = 30}),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, rows),
                   Spacer(0),
               })
        .padding(14)
        .background(Color::window_background())
        .clip_shape(RoundedRectangle(22))
        .shadow(Color::black().opacity(0.22), 18, 0, 8);
}

// Counts the node itself plus its subtrees, so a leaf gives 1. Recursion goes as deep as the
// layout tree.
std::size_t count_nodes(const LayoutNode& n) {
    std::size_t total = 1;
    for (const auto& c : n.children) total += count_nodes(c);
    return total;
}

void BM_WidgetLayoutAndPaint(benchmark::State& state) {
    PangoMeasurer measurer;
    const View tree = widget_tree();
    const Environment env;
    std::size_t nodes = 0;
    for (auto _ : state) {
        // Layout works in points and paint applies the scale, so 364x382 becomes a bitmap of
        // 728x764 pixels.
        LayoutResult r = layout(tree, {364, 382}, env, measurer);
        auto bitmap = paint(r.draws, r.size, {.scale = 2, .background = std::nullopt});
        benchmark::DoNotOptimize(bitmap);
        // Overwritten in each iteration; tree, size and environment stay the same, so the last
        // count stands for them all.
        nodes = count_nodes(r.root);
    }
    // Reported beside the time so that a change in the size of the tree shows up. Times taken with
    // different node counts do not measure the same work.
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_WidgetLayoutAndPaint)->Unit(benchmark::kMillisecond);

// Same tree, size and environment as BM_WidgetLayoutAndPaint but without the paint, so the
// difference between the two is mostly painting.
void BM_WidgetLayoutOnly(benchmark::State& state) {
    PangoMeasurer measurer;
    const View tree = widget_tree();
    const Environment env;
    for (auto _ : state) {
        LayoutResult r = layout(tree, {364, 382}, env, measurer);
        // Nothing else reads the result, so this keeps the compiler from dropping the work as
        // unused.
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_WidgetLayoutOnly)->Unit(benchmark::kMillisecond);

}  // namespace
