#pragma once
// The window system on GTK: every window a borderless GTK window painted by
// the view layer's painter (platform/ui/gtk/view_window.hpp), out of the
// taskbar and pager, on every workspace; windows above the normal level stay
// above normal windows. Frames are global points, y up, mapped to GDK's
// coordinates through the screens; a window with alpha 0 or ordered out is
// unmapped; a window that ignores mouse events has an empty input shape.
//
// Content: a view-layer hosting view is painted from its own layout (the one
// its clicks are hit-tested on) at the window's scale; a content view that
// draws itself (GtkDrawnContent) is painted from its draw list. The window
// repaints when its content view is replaced or asks for it.
//
// Events: presses, releases and motion over our windows reach the local
// monitors first, then the view that took the press (drags and the release
// too); XInput 2 raw events on the root window feed the global monitors
// with motion, presses and releases anywhere else (and the drags and the
// release of a press made elsewhere, also over our windows), with no
// polling. Under XWayland, where the X server sees the pointer only over
// windows, transparent strips along the sensed edges feed them too. Without
// a window manager, windows above the normal level are raised again over a
// window another client maps or raises over them. A left press in a window
// that may become key makes it key before the monitors hear it (it takes the
// X focus), and the keyboard follows to such a window brought front while
// one of ours is key; Escape in a window runs its cancel operation (a beep
// without one).
// Animations run along the platform's curves on a timer at the display's
// rate, only while one runs; completions run once as main-queue work.
// Context menus are GTK menus at the event.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/appkit/gtk/gtk_screens.hpp"
#include "platform/appkit/window_core.hpp"
#include "platform/ui/draw_list.hpp"

extern "C" {
typedef struct _GtkWindow GtkWindow;
}

namespace pb::appkit::gtk {

// A content view that draws itself.
class GtkDrawnContent {
public:
    virtual ~GtkDrawnContent() = default;
    // The draw list for the view laid out in `size` points, y down.
    virtual ui::DrawList draw(ui::Size size) = 0;
};

// How the window system watches the pointer outside its windows.
struct GtkWindowsOptions {
    // XInput 2 raw events on the root window feed the global monitors.
    bool raw_pointer = true;
    // Where the strips along the sensed edges are made: only where the X
    // server sees the pointer only over windows (XWayland), or on any X
    // server (tests).
    enum class EdgeStrips { xwayland, always };
    EdgeStrips edge_strips = EdgeStrips::xwayland;
    // How long a key overlay window keeps the keyboard with the user neither
    // typing nor moving the pointer over our windows. A person reading the
    // summary with the pointer resting moves it or presses Escape within
    // this; a screen locker that starts outside the screen saver's notice (a
    // timer, a remote command) waits no longer than that for the keyboard.
    unsigned keyboard_idle_ms = 5000;
};

class GtkWindows final : public CoreWindowSystem {
public:
    // Needs GTK initialised; `queue` and `screens` outlive this object.
    GtkWindows(MainQueue& queue, GtkScreens& screens, GtkWindowsOptions options = {});
    ~GtkWindows() override;
    GtkWindows(const GtkWindows&) = delete;
    GtkWindows& operator=(const GtkWindows&) = delete;

    bool menu_open() const;
    // Whether the global monitors are fed by raw pointer events.
    bool watching_pointer() const;
    // Whether raw motion is selected now (only while it matters).
    bool following_motion() const;
    // The X windows of the edge strips.
    std::vector<std::uint64_t> edge_strips() const;

    Point mouse_location() const override;
    void pop_up_context_menu(Menu menu, const Event& event, View& view,
                             std::function<void()> completion) override;
    void set_sensed_edges(std::vector<Rect> edges) override;
    void set_sensed_areas(std::vector<Rect> areas) override;
    void set_pointer_followed_while_shown(bool followed) override;

    struct State;

private:
    GtkWindows(std::shared_ptr<State> state, GtkWindowsOptions options);

    std::shared_ptr<State> m_state;
};

// The GTK window behind one of ours; null for any other window.
GtkWindow* gtk_window_of(const Window& window);
// Asks one of our windows to paint its content again.
void queue_repaint(Window& window);

}  // namespace pb::appkit::gtk
