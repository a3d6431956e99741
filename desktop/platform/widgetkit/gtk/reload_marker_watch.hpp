#pragma once
// Watches the reload marker the desktop program's reload-all request
// rewrites (foundation/widget_reload.hpp): changes close together (150 ms)
// are heard once. The marker's folder is made so the first marker is seen
// too; a marker that cannot be watched is said once through `diagnostic`.

#include <filesystem>
#include <functional>
#include <string>

extern "C" {
typedef struct _GFileMonitor GFileMonitor;
}

namespace pb::widgetkit::gtk {

class ReloadMarkerWatch {
public:
    ReloadMarkerWatch(const std::filesystem::path& marker, std::function<void()> changed,
                      const std::function<void(const std::string&)>& diagnostic);
    ~ReloadMarkerWatch();
    ReloadMarkerWatch(const ReloadMarkerWatch&) = delete;
    ReloadMarkerWatch& operator=(const ReloadMarkerWatch&) = delete;

    // A change of the marker: heard once the changes settle.
    void heard();

private:
    std::function<void()> m_changed;
    GFileMonitor* m_monitor = nullptr;
    unsigned m_settle = 0;
};

}  // namespace pb::widgetkit::gtk
