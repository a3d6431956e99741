#pragma once
// Webview windows of the shell framework, reached by label. Each window holds
// exactly one webview with the window's label, so the webview operations live
// on the window too. Every operation is fallible: callers decide which
// failures matter.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/geometry.hpp"

namespace pb::shell {

struct WindowOptions {
    std::string label;
    std::string title;
    std::string url;  // the page the webview opens first
    std::optional<LogicalSize> inner_size;
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    // Outer top-left corner; absent: the framework's default place.
    std::optional<PhysicalPosition> position;
    bool center = false;
    bool visible = true;
    bool focused = true;
    bool focusable = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool always_on_top = false;
    bool always_below = false;
    bool visible_on_all_workspaces = false;
    // The framework's own file drag-and-drop events.
    bool drag_drop = true;
    // The webview's own zoom shortcuts.
    bool zoom_hotkeys = false;
    // Private browsing (website data not kept between runs).
    bool incognito = false;
    bool accept_first_mouse = false;
};

enum class WindowEventKind {
    CloseRequested,
    Moved,
    Resized,
    Focused,
    Unfocused,
    ScaleFactorChanged,
    Destroyed
};

// One window event. A close request can be refused with prevent_close().
class WindowEvent {
public:
    explicit WindowEvent(WindowEventKind kind) : m_kind(kind) {}
    static WindowEvent moved(PhysicalPosition p) {
        WindowEvent e(WindowEventKind::Moved);
        e.m_position = p;
        return e;
    }
    static WindowEvent resized(PhysicalSize s) {
        WindowEvent e(WindowEventKind::Resized);
        e.m_size = s;
        return e;
    }

    WindowEventKind kind() const { return m_kind; }
    // The new outer position of a move event.
    PhysicalPosition position() const { return m_position; }
    PhysicalSize size() const { return m_size; }

    void prevent_close() { m_close_prevented = true; }
    bool close_prevented() const { return m_close_prevented; }

private:
    WindowEventKind m_kind;
    PhysicalPosition m_position;
    PhysicalSize m_size;
    bool m_close_prevented = false;
};

enum class PageLoadPhase { Started, Finished };

struct PageLoad {
    std::string url;
    PageLoadPhase phase = PageLoadPhase::Started;
};

class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    // Window operations.
    virtual Status show() = 0;
    virtual Status hide() = 0;
    virtual Status unminimize() = 0;
    virtual Status set_focus() = 0;
    virtual Status destroy() = 0;
    virtual Status center() = 0;
    virtual Status set_always_below(bool below) = 0;
    virtual Status set_inner_size(PhysicalSize size) = 0;
    virtual Status set_outer_position(PhysicalPosition position) = 0;
    virtual Status start_dragging() = 0;

    // Geometry queries, physical pixels.
    virtual Result<PhysicalSize> inner_size() const = 0;
    virtual Result<PhysicalPosition> inner_position() const = 0;
    virtual Result<PhysicalPosition> outer_position() const = 0;
    virtual Result<PhysicalSize> outer_size() const = 0;
    virtual Result<double> scale_factor() const = 0;
    virtual Result<std::optional<Monitor>> current_monitor() const = 0;
    virtual Result<std::optional<Monitor>> primary_monitor() const = 0;
    virtual Result<std::vector<Monitor>> available_monitors() const = 0;
    virtual Result<CursorPosition> cursor_position() const = 0;

    // State queries.
    virtual Result<bool> is_visible() const = 0;
    virtual Result<bool> is_minimized() const = 0;
    virtual Result<bool> is_focused() const = 0;
    virtual Result<std::string> title() const = 0;

    // Webview operations. eval() only queues the script: no result comes back.
    virtual Status eval(const std::string& script) = 0;
    virtual Status reload() = 0;
    virtual Status set_zoom(double factor) = 0;
    virtual Result<std::string> url() const = 0;

    // A listener for this window's own events, called after the app-wide
    // window-event hook.
    virtual void on_event(std::function<void(Window&, WindowEvent&)> listener) = 0;
};

// A label is the main one when it is exactly "main", byte for byte.
inline bool is_main_label(std::string_view label) {
    return label == "main";
}

}  // namespace pb::shell
