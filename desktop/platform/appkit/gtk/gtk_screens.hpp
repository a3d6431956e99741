#pragma once
// The window system's screens on GTK: GDK's monitors mapped by
// monitor_screens.hpp, read once and again after a change, with the
// screen-parameters observers called after monitors are added, removed or
// changed and after the desktop's work area (or the current desktop) changes.

#include <map>
#include <memory>
#include <vector>

#include "platform/appkit/gtk/monitor_screens.hpp"
#include "platform/appkit/screens.hpp"

namespace pb::appkit::gtk {

class GtkScreens final : public ScreenSystem {
public:
    // Needs GTK initialised; uses the default display.
    GtkScreens();
    ~GtkScreens() override;
    GtkScreens(const GtkScreens&) = delete;
    GtkScreens& operator=(const GtkScreens&) = delete;

    // The monitors as GDK reports them, kept until a change is reported.
    std::vector<MonitorFacts> monitors() const;

    std::vector<ScreenRef> screens() const override;
    ScreenRef main_screen() const override;
    bool display_is_builtin(std::uint32_t display_id) const override;
    OsVersion operating_system_version() const override;
    ObserverId add_screen_parameters_observer(std::function<void()> fn) override;
    void remove_screen_parameters_observer(ObserverId id) override;

    // Calls the observers once, from an idle callback, for any number of
    // changes reported before it runs.
    void changed();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::appkit::gtk
