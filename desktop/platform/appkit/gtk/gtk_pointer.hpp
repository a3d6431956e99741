#pragma once
// The pointer on GTK, fed into the window core. Presses, releases and motion
// over our windows come from GTK as local events; XInput 2 raw events on the
// root window give the global monitors motion, presses and releases anywhere
// else (and the drags and the release of a press made elsewhere, also over
// our windows), with no polling. Raw motion is selected only while it is
// wanted, and passed on at most once a display frame: the first at once,
// those later in the frame as one at its end.

#include <functional>
#include <memory>
#include <optional>

#include "platform/appkit/gtk/gtk_points.hpp"
#include "platform/appkit/window_core.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "platform/ui/gtk/x11_raw_pointer.hpp"

namespace pb::appkit::gtk {

class GtkPointer {
public:
    struct Hooks {
        // Whether motion outside our windows matters while no button is
        // held.
        std::function<bool()> motion_wanted;
        // A press in another client's window.
        std::function<void()> pressed_elsewhere;
        // A raw event was handled: raw motion may be wanted or no longer.
        std::function<void()> handled;
    };

    // `core` owns this object; `points` outlives it.
    GtkPointer(WindowCore& core, const GtkPoints& points, Hooks hooks);
    ~GtkPointer();
    GtkPointer(const GtkPointer&) = delete;
    GtkPointer& operator=(const GtkPointer&) = delete;

    // Selects the raw events (inactive off X11 or without XInput 2).
    void watch_raw();
    // Stops the raw events and the frame's timer.
    void stop();
    bool watching_raw() const;
    // Whether raw motion is selected; presses and releases always are.
    ui::gtk::RawPointerWatch::Motion motion() const;
    void select_motion(ui::gtk::RawPointerWatch::Motion motion);
    // Whether motion matters now: a button is held, or the hooks say so.
    bool motion_wanted() const;
    // The pointer where the last raw event found it.
    std::optional<Point> raw_location() const { return m_raw_location; }

    // A GTK pointer event in our window `number`.
    void local_event(int number, const ui::gtk::PointerEvent& p);
    // A raw event; a strip the pointer entered sends a motion.
    void raw_event(const ui::gtk::RawPointerEvent& r);
    // The pointer left one of our windows or strips for the root window.
    // Under XWayland that is the pointer leaving every X window (for another
    // client's surface or the bare desktop), where the X server no longer
    // sees it: the monitors hear a move to outside every screen, and the
    // pointer stays there until the server sees it elsewhere. `at`: where
    // the server saw it leave, in GDK's points (none: where it sees it now).
    void left_for_root(std::optional<ui::Point> at = std::nullopt);
    // The X server sees the pointer over a window (a strip) again.
    void seen_over_window();

    // The pointer now, in global points.
    Point location() const;

private:
    struct PointerNow;

    // Asks the display where the pointer is.
    Point query() const;
    // The pointer where the display reports it, in GDK's points.
    static std::optional<ui::Point> gdk_position();
    void deliver_raw(const ui::gtk::RawPointerEvent& r);

    WindowCore& m_core;
    const GtkPoints& m_points;
    Hooks m_hooks;
    std::unique_ptr<ui::gtk::RawPointerWatch> m_raw;
    // A button held anywhere on the desktop (from the raw events), and
    // whether it was pressed in one of our windows.
    std::optional<MouseButton> m_global_button;
    bool m_global_press_ours = false;
    unsigned m_motion_frame = 0;
    bool m_motion_pending = false;
    // The window of ours the pointer is over, by its own crossings and
    // motion (0: none); its own motion tells every move there.
    int m_over = 0;
    bool over_ours();
    std::optional<Point> m_raw_location;
    // Where the pointer is, while an event that just read it is delivered.
    std::optional<Point> m_now;
    // The X server sees the pointer only over X windows (XWayland).
    bool m_xwayland = false;
    // Where the X server last saw the pointer as it left every X window
    // (GDK's points): while the server still reports it there, it is
    // outside everything.
    mutable std::optional<ui::Point> m_gone_from;
};

}  // namespace pb::appkit::gtk
