#pragma once
// Webview windows of the shell framework, reached by label. Each window holds
// exactly one webview with the window's label, so the webview operations live
// on the window too. Every operation is fallible: callers decide which
// failures matter.

#include <functional>
#include <memory>
#include <mutex>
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

// A window and its webview. The public methods are the one place where
// arguments are checked, so every backend answers bad input alike; each then
// hands over to the backend's protected `*_impl` hook. The label and the
// window's own event listeners are kept here too.
class Window {
public:
    explicit Window(std::string label) : m_label(std::move(label)) {}
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& label() const { return m_label; }

    // Window operations.
    Status show() { return show_impl(); }
    Status hide() { return hide_impl(); }
    Status unminimize() { return unminimize_impl(); }
    Status set_focus() { return set_focus_impl(); }
    Status destroy() { return destroy_impl(); }
    Status center() { return center_impl(); }
    Status set_always_below(bool below) { return set_always_below_impl(below); }
    Status set_inner_size(PhysicalSize size) { return set_inner_size_impl(size); }
    Status set_outer_position(PhysicalPosition position) { return set_outer_position_impl(position); }
    Status start_dragging() { return start_dragging_impl(); }

    // Geometry queries, physical pixels.
    Result<PhysicalSize> inner_size() const { return inner_size_impl(); }
    Result<PhysicalPosition> inner_position() const { return inner_position_impl(); }
    Result<PhysicalPosition> outer_position() const { return outer_position_impl(); }
    Result<PhysicalSize> outer_size() const { return outer_size_impl(); }
    Result<double> scale_factor() const { return scale_factor_impl(); }
    Result<std::optional<Monitor>> current_monitor() const { return current_monitor_impl(); }
    Result<std::optional<Monitor>> primary_monitor() const { return primary_monitor_impl(); }
    Result<std::vector<Monitor>> available_monitors() const { return available_monitors_impl(); }
    Result<CursorPosition> cursor_position() const { return cursor_position_impl(); }

    // State queries.
    Result<bool> is_visible() const { return is_visible_impl(); }
    Result<bool> is_minimized() const { return is_minimized_impl(); }
    Result<bool> is_focused() const { return is_focused_impl(); }
    Result<std::string> title() const { return title_impl(); }

    // Webview operations. eval() only queues the script: no result comes back.
    Status eval(const std::string& script) { return eval_impl(script); }
    Status reload() { return reload_impl(); }
    // A factor that is not a finite number above 0 is refused before the
    // backend sees it: no webview has a meaning for it.
    Status set_zoom(double factor);
    Result<std::string> url() const { return url_impl(); }

    // A listener for this window's own events, called after the app-wide
    // window-event hook.
    void on_event(std::function<void(Window&, WindowEvent&)> listener);
    // Runs this window's listeners in the order they were added; the shell
    // runtime calls it while delivering an event.
    void notify_listeners(WindowEvent& event);

protected:
    virtual Status show_impl() = 0;
    virtual Status hide_impl() = 0;
    virtual Status unminimize_impl() = 0;
    virtual Status set_focus_impl() = 0;
    virtual Status destroy_impl() = 0;
    virtual Status center_impl() = 0;
    virtual Status set_always_below_impl(bool below) = 0;
    virtual Status set_inner_size_impl(PhysicalSize size) = 0;
    virtual Status set_outer_position_impl(PhysicalPosition position) = 0;
    virtual Status start_dragging_impl() = 0;

    virtual Result<PhysicalSize> inner_size_impl() const = 0;
    virtual Result<PhysicalPosition> inner_position_impl() const = 0;
    virtual Result<PhysicalPosition> outer_position_impl() const = 0;
    virtual Result<PhysicalSize> outer_size_impl() const = 0;
    virtual Result<double> scale_factor_impl() const = 0;
    virtual Result<std::optional<Monitor>> current_monitor_impl() const = 0;
    virtual Result<std::optional<Monitor>> primary_monitor_impl() const = 0;
    virtual Result<std::vector<Monitor>> available_monitors_impl() const = 0;
    virtual Result<CursorPosition> cursor_position_impl() const = 0;

    virtual Result<bool> is_visible_impl() const = 0;
    virtual Result<bool> is_minimized_impl() const = 0;
    virtual Result<bool> is_focused_impl() const = 0;
    virtual Result<std::string> title_impl() const = 0;

    virtual Status eval_impl(const std::string& script) = 0;
    virtual Status reload_impl() = 0;
    virtual Status set_zoom_impl(double factor) = 0;
    virtual Result<std::string> url_impl() const = 0;

private:
    const std::string m_label;
    std::mutex m_listeners_mutex;
    std::vector<std::function<void(Window&, WindowEvent&)>> m_listeners;
};

// A label is the main one when it is exactly "main", byte for byte.
inline bool is_main_label(std::string_view label) {
    return label == "main";
}

}  // namespace pb::shell
