/*
 * Carries a reload request from the free function to the process-wide centre, which by default
 * rewrites a marker file. The centre is looked up at each request, and the count is kept apart
 * from it.
 */
#include "platform/foundation/widget_reload.hpp"

#include <atomic>
#include <string>

#include "core/files.hpp"
#include "core/process_service.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/storage_layout.hpp"

namespace pb::foundation {

namespace {

std::atomic<std::uint64_t> g_reloads{0};

}  // namespace

MarkerFileWidgetCenter::MarkerFileWidgetCenter(std::filesystem::path widgetkit_dir)
    : m_dir(std::move(widgetkit_dir)) {}

void MarkerFileWidgetCenter::reload_all_timelines() {
    // Joined with an empty directory, the marker name would be a relative path in the working
    // directory.
    if (m_dir.empty()) return;
    if (!files::create_directories(m_dir).ok()) return;
    // The content changes at every request, so a watcher sees each one even
    // when two land within the file system's time resolution.
    static std::atomic<std::uint64_t> sequence{0};
    // The sequence starts at 1 in each process, so the time helps tell apart the markers of
    // different runs.
    const std::string text = std::to_string(++sequence) + " " + std::to_string(clock()->now()) + "\n";
    (void)files::replace_atomically(marker_file(m_dir), text);
}

PB_SHARED_SERVICE(WidgetCenter, widget_center, []() -> std::shared_ptr<WidgetCenter> {
    auto layout = storage_layout_from_environment(process_environment());
    return std::make_shared<MarkerFileWidgetCenter>(layout.ok() ? layout->widgetkit_dir()
                                                                : std::filesystem::path());
});

void reload_all_timelines() {
    // Counted first, so requests that write no marker count too.
    g_reloads.fetch_add(1);
    widget_center()->reload_all_timelines();
}

std::uint64_t reload_all_timelines_count() {
    return g_reloads.load();
}

}  // namespace pb::foundation
