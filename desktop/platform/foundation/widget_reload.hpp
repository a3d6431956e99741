#pragma once
// Reloading every widget timeline, as the widget system's shared centre
// offers it to the desktop program.
//
// The process counts the requests (tests read the count); the centre
// rewrites the marker file <widgetkit dir>/reload-marker, whose change the
// widget host watches for. A failure to write the marker is not reported:
// the platform's reload request has no result either.

#include <cstdint>
#include <filesystem>
#include <memory>

namespace pb::foundation {

class WidgetCenter {
public:
    virtual ~WidgetCenter() = default;
    virtual void reload_all_timelines() = 0;
};

class MarkerFileWidgetCenter final : public WidgetCenter {
public:
    // The marker goes into `widgetkit_dir` (created when missing); an empty
    // path writes no marker.
    explicit MarkerFileWidgetCenter(std::filesystem::path widgetkit_dir);
    void reload_all_timelines() override;

    static std::filesystem::path marker_file(const std::filesystem::path& widgetkit_dir) {
        return widgetkit_dir / "reload-marker";
    }

private:
    std::filesystem::path m_dir;
};

// The process-wide centre: until one is installed, a marker-file centre under
// the layout the environment gives (without a marker when it gives none).
void install_widget_center(std::shared_ptr<WidgetCenter> center);
std::shared_ptr<WidgetCenter> widget_center();

// Asks the process-wide centre to reload every timeline and counts the request.
void reload_all_timelines();
// Requests made through reload_all_timelines() in this process.
std::uint64_t reload_all_timelines_count();

}  // namespace pb::foundation
