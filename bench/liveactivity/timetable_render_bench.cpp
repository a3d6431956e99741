// The timetable's large layout drawn as the widget host draws it (layout
// with Pango, paint at 2x, PNG encode) beside a plain cairo fill and PNG
// encode of a surface of the same size, the floor any widget render pays.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cairo_floor.hpp"
#include "liveactivity/Widget/TimetableModel.hpp"
#include "liveactivity/Widget/TimetableViews.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/ui/widget_container.hpp"

namespace {

using namespace pb;

constexpr ui::Size kLarge{364, 382};
constexpr double kScale = 2;
// 2026-09-10 10:20 in Seoul, with the device in Seoul.
constexpr double kTenTwenty = 1789003200.0;

std::string scratchPNG(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(::getpid()) + ".png"))
        .string();
}

void BM_TimetableLargeLayoutPaintEncode(benchmark::State& state) {
    foundation::install_device_time_zone("Asia/Seoul");
    const liveactivity::TimetableWidgetEntry entry{
        kTenTwenty,
        liveactivity::TimetableWidgetContent::ofDay(
            liveactivity::TimetableSampleData::day(liveactivity::TimetableLocale::ko, false)),
        false};
    const ui::View view = ui::widget_container(liveactivity::TimetableWidgetEntryView(entry));
    ui::Environment environment;
    environment.widget_family = ui::WidgetFamily::system_large;
    ui::PangoMeasurer measurer;
    const std::string path = scratchPNG("pb-timetable-bench");
    for (auto _ : state) {
        ui::LayoutResult laidOut = ui::layout(view, kLarge, environment, measurer);
        // Encoded from the canvas, as the widget host writes its PNG.
        if (!ui::paint_to_png(laidOut.draws, laidOut.size, path,
                              {.scale = kScale, .background = std::nullopt})
                 .ok()) {
            state.SkipWithError("render failed");
            break;
        }
    }
    std::filesystem::remove(path);
    foundation::install_device_time_zone(std::nullopt);
}
BENCHMARK(BM_TimetableLargeLayoutPaintEncode)->Unit(benchmark::kMillisecond);

void BM_PlainCairoFillAndEncode(benchmark::State& state) {
    bench::plain_cairo_fill_and_png(state, static_cast<int>(kLarge.width * kScale),
                                    static_cast<int>(kLarge.height * kScale));
}
BENCHMARK(BM_PlainCairoFillAndEncode)->Unit(benchmark::kMillisecond);

}  // namespace
