#pragma once
// Windows the desktop keeps at a level of their own: below every other window
// (a desktop's) or above them (an overlay's).

#include <cstdint>

extern "C" {
typedef struct _GtkWindow GtkWindow;
}

namespace pb::ui::gtk {

enum class DeskLevel : std::uint8_t { below, above };
enum class Workspaces : std::uint8_t { current, all };

// Keeps `window` out of the taskbar and pager, on every workspace where
// asked, and lowers (below) or raises (above) it each time it is mapped, so
// it keeps its level also where no window manager honours the keep-below or
// keep-above hint. A desktop-type window under a window manager is raised
// instead, within the desktop layer the manager keeps under every other, as
// it maps and whenever another window maps, so that it lies over a desktop
// program's own window. The handlers are connected once per window.
void keep_at_desk_level(GtkWindow* window, DeskLevel level, Workspaces workspaces);

}  // namespace pb::ui::gtk
