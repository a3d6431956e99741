#pragma once
// The window system's screens from the desktop's monitors, as plain data: the
// monitors in the toolkit's terms (logical pixels, y down, any origin) become
// screens in global points, y up from the bottom of the primary monitor, the
// primary first. Kept apart from the toolkit so the mapping can be tested on
// monitor data fed to it.
//
// A Linux monitor has no camera housing: no safe-area inset and no areas
// beside one, so the physical-notch answer is always false.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/screens.hpp"

namespace pb::appkit::gtk {

// One monitor as the toolkit reports it.
struct MonitorFacts {
    // Logical pixels, y down; the work area is the monitor less panels and docks.
    Rect geometry;
    Rect workarea;
    int scale_factor = 1;
    std::string model;
    // The output's connector (eDP-1, HDMI-A-1, …) where the toolkit knows it.
    std::string connector;
    bool primary = false;
};

struct ScreenFacts {
    Rect frame;
    Rect visible_frame;
    double backing_scale = 1;
    std::string name;
    std::uint32_t display_id = 0;
    bool builtin = false;
};

// Whether a connector or model names a laptop's own panel (eDP, LVDS, DSI).
bool is_builtin_connector(const std::string& name);

// The screens for `monitors` in the toolkit's order, the primary (else the
// first) moved to the front. Display ids are the monitors' positions in
// `monitors` plus one. Degenerate values (sizes below 0, scales below 1) are
// mended, never passed on.
std::vector<ScreenFacts> screens_from_monitors(const std::vector<MonitorFacts>& monitors);

// A screen of the facts, as the window system describes it.
ScreenRef make_screen(ScreenFacts facts);

}  // namespace pb::appkit::gtk
