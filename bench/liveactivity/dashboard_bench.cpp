// What a dashboard reload costs: the timeline request over a stored snapshot
// (loading twice and the receipt), and drawing the large family at 2x to PNG,
// beside a plain fill and PNG encode of a surface of the same size.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "cairo_floor.hpp"
#include "core/files.hpp"
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "liveactivity/Widget/PlumeboardDashboardWidget.hpp"
#include "platform/foundation/app_groups.hpp"
#include "platform/foundation/app_identity.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/device_locale.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "platform/widgetkit/widget_host.hpp"

namespace {

namespace foundation = pb::foundation;
using pb::liveactivity::PlumeboardDashboardWidget;

// One hour after the snapshot's generatedAtMs (1790035200000 ms is 09:00 in Seoul) and on its
// dayKey. Move these together, or the snapshot no longer belongs to the day the clock shows.
constexpr double kNow = 1790038800.0;  // 2026-09-22 10:00 in Seoul

// Builds the JSON by joining text, with eight spotlight tasks. The state follows the index, not
// the due date: task 1 is overdue and due on the 21st, task 2 is today and due on the 22nd, task 3
// is progress and due on the 23rd.
std::string dashboardSnapshot() {
    std::string spotlight;
    for (int i = 1; i <= 8; ++i) {
        // The comma goes before each item but the first, so the array has no trailing one. The
        // std::string is needed because two plain literals cannot be added.
        spotlight += (i > 1 ? "," : "") + std::string(R"({"id":"n1:t)") + std::to_string(i) +
                     R"(","noteId":"n1","taskId":"t)" + std::to_string(i) + R"(","title":"PCR 결과 정리 )" +
                     std::to_string(i) + R"(","noteTitle":"실험 준비","due":"2026-09-2)" +
                     std::to_string(i % 10) + R"(","state":")" +
                     (i % 3 == 0 ? "progress"
                      : i % 2    ? "overdue"
                                 : "today") +
                     "\"}";
    }
    // Some figures depend on each other: the assignees add up to the totals (14+8+4=26, and
    // 9+3+1=13 completed), and dueByDay starts with dueToday (3) and sums to dueSoon (7).
    return R"({"version":1,"dayKey":"2026-09-22","timezone":"Asia/Seoul","generatedAtMs":1790035200000,)"
           R"("locale":"ko","blocks":[],"deepLink":"plumeboard://calendar?view=timegrid&day=2026-09-22",)"
           R"("dashboard":{"total":26,"completed":13,"inProgress":3,"overdue":2,"dueToday":3,"dueSoon":7,)"
           R"("completedThisWeek":8,"completedLastWeek":5,"completionRate":12.5,)"
           R"("completedByDay":[1,0,2,1,3,0,1,2,1,0,2,1,1,3],"dueByDay":[3,1,0,2,1,0,0],)"
           R"("assignees":[{"name":"Jiwoo","total":14,"completed":9},{"name":"Minjun","total":8,"completed":3},)"
           R"({"name":"","total":4,"completed":1}],"spotlight":[)" +
           spotlight + "]}}";
}

// A storage root with the snapshot stored in both containers, the clock
// held at kNow; removed with the benchmark.
class StoredSnapshot {
public:
    // What it installs is shared by the whole process and the root is named by pid alone, so only
    // one instance may live at a time: a second would clear the first one's files, and whichever
    // ended first would uninstall the other's services.
    StoredSnapshot() {
        root = std::filesystem::temp_directory_path() / ("pb-dashboard-bench-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same pid may have left behind.
        std::filesystem::remove_all(root);
        auto layout = foundation::StorageLayout::under(root);
        // The same list registers the containers and drives the writing loop below, so a group
        // added here gets both.
        const std::vector<std::string> groups = {
            std::string(pb::liveactivity::PlumeboardWidgetSnapshot::macTeamAppGroupID),
            std::string(pb::app_identity::app_group_id)};
        foundation::install_app_group_containers(
            std::make_shared<foundation::DiskAppGroupContainers>(layout.groups_dir(), groups));
        foundation::install_user_defaults(std::make_shared<foundation::DiskUserDefaults>(
            layout.defaults_dir(), std::string(pb::app_identity::bundle_identifier)));
        // A held clock makes the request see the same moment on whichever day the benchmark runs.
        foundation::install_clock(std::make_shared<foundation::ManualClock>(kNow));
        foundation::install_device_locale(foundation::DeviceLocale{{"ko-KR"}, "ko-KR"});
        foundation::install_device_time_zone(std::string("Asia/Seoul"));
        for (const auto& group : groups) {
            // The path is spelled out here while the containers take theirs from the layout, so
            // both must name the same directory.
            std::filesystem::create_directories(root / "groups" / group);
            (void)pb::files::replace_atomically(root / "groups" / group / "timetable-widget-v1.json",
                                                dashboardSnapshot());
        }
    }
    // Uninstalls the services before deleting the files, so none is left pointing at a removed
    // root.
    ~StoredSnapshot() {
        foundation::install_app_group_containers(nullptr);
        foundation::install_user_defaults(nullptr);
        foundation::install_clock(nullptr);
        foundation::install_device_locale(std::nullopt);
        foundation::install_device_time_zone(std::nullopt);
        std::error_code ec;
        // The error_code form does not throw on a failed removal; an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(root, ec);
    }

    // Public so that the render benchmarks can put their PNG here and have it removed with the
    // rest.
    std::filesystem::path root;
};

// The snapshot is declared first and so destroyed last, after the configuration that relies on the
// installed services.
void BM_DashboardTimeline(benchmark::State& state) {
    StoredSnapshot stored;
    auto configuration = PlumeboardDashboardWidget().body();
    for (auto _ : state) {
        // Asks for a new timeline on each pass, so the loading is timed again while building the
        // configuration is not.
        auto timeline = configuration.provider().timeline({});
        benchmark::DoNotOptimize(timeline);
    }
}
BENCHMARK(BM_DashboardTimeline)->Unit(benchmark::kMicrosecond);

void BM_DashboardLargeRender(benchmark::State& state) {
    StoredSnapshot stored;
    auto configuration = PlumeboardDashboardWidget().body();
    // Requested once before the loop, which keeps snapshot loading out of the render time.
    auto timeline = configuration.provider().timeline({});
    // Also guards the front() below, which is undefined on an empty list.
    if (!timeline.ok() || timeline->entries.empty()) {
        state.SkipWithError("no timeline");
        return;
    }
    pb::ui::PangoMeasurer measurer;
    const std::string png = (stored.root / "large.png").string();
    for (auto _ : state) {
        // Draws the first entry alone, however many the timeline holds. Layout is inside the loop,
        // so the time covers layout, painting, encoding and writing the file.
        auto laid = pb::widgetkit::WidgetHost::layout_entry(configuration, timeline->entries.front(),
                                                            pb::ui::WidgetFamily::system_large,
                                                            pb::ui::ColorScheme::light, measurer);
        auto written =
            pb::ui::paint_to_png(laid.draws, laid.size, png, {.scale = 2, .background = std::nullopt});
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_DashboardLargeRender)->Unit(benchmark::kMillisecond);

// The floor under the render: a cairo surface of the same pixel size filled
// with one colour and encoded, with no layout and no text.
void BM_PlainCairoFillAndEncode(benchmark::State& state) {
    // Doubled to match the scale of 2 in the large render, and doubled before the cast so that a
    // half unit survives: 182.5 gives 365, not 364.
    const pb::ui::Size size = pb::widgetkit::family_size(pb::ui::WidgetFamily::system_large);
    pb::bench::plain_cairo_fill_and_png(state, static_cast<int>(size.width * 2),
                                        static_cast<int>(size.height * 2));
}
BENCHMARK(BM_PlainCairoFillAndEncode)->Unit(benchmark::kMillisecond);

// The same surface filled and encoded through the painter.
void BM_PlainFillAndPNG(benchmark::State& state) {
    // Used here for its temporary directory; the stored snapshot is not read.
    StoredSnapshot stored;
    const std::string png = (stored.root / "plain.png").string();
    const pb::ui::Size size = pb::widgetkit::family_size(pb::ui::WidgetFamily::system_large);
    // The background supplies the fill, since the draw list passed below is empty.
    const pb::ui::PaintOptions options{.scale = 2, .background = pb::ui::Rgba{0.965, 0.961, 0.953, 1}};
    for (auto _ : state) {
        // Set against the plain cairo fill this shows what the painter adds, and set against the
        // large render what layout and content add.
        auto written = pb::ui::paint_to_png({}, size, png, options);
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_PlainFillAndPNG)->Unit(benchmark::kMillisecond);

}  // namespace
