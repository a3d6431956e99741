// Layout and paint of the large agenda widget from the sample at 2x. The two
// lists plan again on every layout pass, so this holds the planner and the
// geometry readers to the widget budget.

#include <benchmark/benchmark.h>

#include "liveactivity/Widget/PlumeboardAgendaViews.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"

namespace {

using namespace pb;
using liveactivity::AgendaSampleData;
using liveactivity::AgendaWidgetContent;
using liveactivity::AgendaWidgetEntry;
using liveactivity::TimetableLocale;

// Logical units, not pixels: painted at scale 2, a layout that fills this size gives a bitmap of
// 728 by 764.
constexpr ui::Size kLarge = {364, 382};

// Sets the family and leaves the rest of the environment at its defaults; both benchmarks use it,
// so they lay out under the same conditions.
ui::Environment largeFamily() {
    ui::Environment environment;
    environment.widget_family = ui::WidgetFamily::system_large;
    return environment;
}

// The entry, the view and the measurer are built before the loop, so their cost stays out of the
// time.
void BM_AgendaLargeLayoutAndPaint(benchmark::State& state) {
    ui::PangoMeasurer measurer;
    AgendaWidgetEntry entry{0, AgendaWidgetContent::summaryOf(AgendaSampleData::summary(TimetableLocale::ko)),
                            false};
    const ui::View view = liveactivity::AgendaWidgetEntryView(entry);
    const ui::Environment environment = largeFamily();
    for (auto _ : state) {
        // Laid out anew on each pass, since painting takes its draw list and size from this
        // result.
        ui::LayoutResult r = ui::layout(view, kLarge, environment, measurer);
        auto bitmap = ui::paint(r.draws, r.size, {.scale = 2, .background = std::nullopt});
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_AgendaLargeLayoutAndPaint)->Unit(benchmark::kMillisecond);

// Same setup as the benchmark above without the paint, so the difference between the two is the
// cost of painting. Keep both setups alike or that comparison is lost.
void BM_AgendaLargeLayoutOnly(benchmark::State& state) {
    ui::PangoMeasurer measurer;
    AgendaWidgetEntry entry{0, AgendaWidgetContent::summaryOf(AgendaSampleData::summary(TimetableLocale::ko)),
                            false};
    const ui::View view = liveactivity::AgendaWidgetEntryView(entry);
    const ui::Environment environment = largeFamily();
    for (auto _ : state) {
        ui::LayoutResult r = ui::layout(view, kLarge, environment, measurer);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AgendaLargeLayoutOnly)->Unit(benchmark::kMillisecond);

}  // namespace
