#pragma once
// A GTK window whose content is a draw list of the view layer, painted with
// the same painter that writes the widgets' PNGs, at the scale factor of the
// monitor the window is on.
//
// The window is undecorated and app-paintable, with an RGBA visual when the
// screen has one; what is not painted is transparent. Without a compositor a
// transparent pixel would show black, so the window's shape is then cut to
// the content's outline (the pixels at least half covered) and no shadow is
// drawn; the window follows a compositor coming and going.
//
// Roles:
//   desktop  below every other window, out of the taskbar and pager, on
//            every workspace; lowered again whenever it is mapped, so it is
//            also below when no window manager keeps it there; how the
//            window manager is asked to type and keep it is the options'
//            policy
//   overlay  above normal windows, out of the taskbar and pager, on every
//            workspace; takes the keyboard only while that is allowed; on
//            X11 override-redirect, outside the window manager's care
//   normal   an ordinary undecorated window
// Click-through (an empty input shape) goes with any role.
//
// Everything here runs on the GTK main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/accessibility_tree.hpp"
#include "platform/ui/color.hpp"
#include "platform/ui/draw_list.hpp"
#include "platform/ui/geometry.hpp"

extern "C" {
typedef struct _GtkWindow GtkWindow;
}

namespace pb::ui::gtk {

enum class WindowLevel { normal, desktop, overlay };
enum class ClickThrough { no, yes };
enum class Keyboard { refused, allowed };

// How the window manager is asked to keep a window, where that depends on
// the manager: asked before each map (the manager reads a window's type
// then) and told once the window is mapped.
class WindowManagerPolicy {
public:
    virtual ~WindowManagerPolicy() = default;
    virtual void before_map(GtkWindow* window) = 0;
    virtual void mapped(GtkWindow* window) = 0;
};

struct ViewWindowOptions {
    std::string title;
    WindowLevel level = WindowLevel::normal;
    ClickThrough click_through = ClickThrough::no;
    Keyboard keyboard = Keyboard::refused;
    // Painted under the content; none: transparent.
    std::optional<Rgba> background;
    // None: the window's type is GTK's default, normal.
    std::shared_ptr<WindowManagerPolicy> policy;
};

struct PointerEvent {
    enum class Kind { press, release, motion, leave, enter };
    Kind kind = Kind::motion;
    Point position;  // in the window, points
    Point screen;    // on the screen, points
    int button = 0;  // 1 primary, 2 middle, 3 secondary; 0 for motion and crossings
    // For motion: a button is held (pressed here or elsewhere).
    bool buttons_held = false;
    // For leave: the pointer went to the root window, over no other window
    // (a move, not a grab taking the pointer).
    bool to_root = false;
};

class ViewWindow {
public:
    // The draw list for the window's content laid out in `size` points.
    using Content = std::function<DrawList(Size size)>;
    using PointerHandler = std::function<void(const PointerEvent&)>;
    // The accessibility tree of the content, in the window's points; asked
    // for at every paint.
    using AccessibilityContent = std::function<AccessibilityTree()>;

    ViewWindow(Size size, ViewWindowOptions options, Content content);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    void set_pointer_handler(PointerHandler handler);
    // Exposes the tree to assistive technology; its elements' clicks go
    // through the pointer handler.
    void set_accessibility(AccessibilityContent accessibility);

    // The window's top-left corner on the screen, in points.
    void move_to(Point origin);
    void resize(Size size);
    Size size() const;
    void show();
    void hide();
    bool is_visible() const;

    // Draws the content at `offset` in the window (points), laid out in
    // `size` (the window's size when none).
    void place_content(Point offset, std::optional<Size> size);

    // Asks for the content again and paints it at the next frame.
    void queue_repaint();

    void set_click_through(ClickThrough click_through);
    void set_keyboard(Keyboard keyboard);

    // Device pixels per point of the monitor the window is on.
    int scale_factor() const;
    // Whether the screen composites, so transparency is real rather than cut.
    bool is_composited() const;
    // Where the content stands for a material that blurs what lies behind
    // the window (points): the compositor is asked to blur behind the
    // painted part of these areas; empty asks for nothing.
    void set_blur_behind(std::vector<Rect> areas);
    // Whether the screen's compositor announces that it blurs behind windows.
    bool blurs_behind() const;
    // Paints done so far (tests wait on it).
    std::uint64_t paint_count() const;
    // The X window id once realized on an X11 display.
    std::optional<std::uint64_t> x11_id() const;

    // Whether the realized window is outside the window manager's care.
    bool is_override_redirect() const;

    GtkWindow* gtk_window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::ui::gtk
