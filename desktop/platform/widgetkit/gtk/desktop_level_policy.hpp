#pragma once
// How the window manager is asked to keep a widget's desktop-level window.
//
// A desktop-type window, kept below, except under KWin on X11: KWin
// composites a desktop-type window as opaque, so its transparent margins and
// cut corners show black; a normal window it keeps below shows what lies
// behind them. Kept below, that window still lies under every normal window
// (in a layer above the desktop's own), and out of the taskbar, pager and
// window switcher, on every workspace, never taking the keyboard; while KWin
// shows the desktop it is kept above instead, as KWin lifts the desktop-type
// windows then. KWin on Wayland composites an XWayland desktop window with
// its alpha, so it keeps the desktop type. Nothing the window manager
// advertises tells how it composites, so its name does. The type is chosen
// again before each map: a manager that started or was replaced since is
// met too.

#include <memory>

#include "platform/ui/gtk/view_window.hpp"

namespace pb::widgetkit::gtk {

// One per window.
std::shared_ptr<ui::gtk::WindowManagerPolicy> desktop_level_policy();

}  // namespace pb::widgetkit::gtk
