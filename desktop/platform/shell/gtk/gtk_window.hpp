#pragma once
// One configured window of the GTK backend: a GtkWindow holding one
// WebKitWebView, with the bridge scripts in its content manager.
//
// Operations may be called from any thread: each runs on the GTK thread
// (inline there, else through the main queue, waiting for it). What the
// webview reports (script messages, navigations, page loads, the end of its
// web process, close requests and moves) goes to the window's host on the
// GTK thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/shell/gtk/gtk_bridge.hpp"
#include "platform/shell/gtk/gtk_types.hpp"
#include "platform/shell/tray.hpp"
#include "platform/shell/window.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace pb::shell::gtk {

class GtkWebviewWindow;
struct WindowSignals;

// A GdkPixbuf of `image` (a new reference), or null when its pixels do not
// match its size. GTK thread.
GdkPixbuf* icon_pixbuf(const RgbaImage& image);

// What a window reports, on the GTK thread.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // A call from the page; `reply` settles it once, from any thread.
    virtual void page_call(GtkWebviewWindow& window, BridgeCall call,
                           std::function<void(InvokeOutcome)> reply) = 0;
    // A navigation the webview is about to make; false refuses it.
    virtual bool navigation(GtkWebviewWindow& window, const std::string& url) = 0;
    virtual void page_load(GtkWebviewWindow& window, const PageLoad& load) = 0;
    virtual void web_content_terminated(GtkWebviewWindow& window) = 0;
    // The window system asks to close the window (it stays unless the
    // host destroys it).
    virtual void close_requested(GtkWebviewWindow& window) = 0;
    // A move, resize or focus change.
    virtual void window_event(GtkWebviewWindow& window, WindowEvent& event) = 0;
    // The window entered or left full screen, or was iconified or restored.
    virtual void window_state_changed(GtkWebviewWindow&) {}
    // The window is gone (destroyed by the program or the window system).
    virtual void window_destroyed(GtkWebviewWindow& window) = 0;
    virtual MainQueue& queue() = 0;
};

class GtkWebviewWindow final : public Window, public std::enable_shared_from_this<GtkWebviewWindow> {
public:
    // Call create() on the GTK thread. With an application the window is
    // one of its windows; the window "main" shows the application's menu bar.
    // With `related` the webview shares that window's web process (and its
    // web context).
    static std::shared_ptr<GtkWebviewWindow> create(WindowHost& host, GtkApplication* app,
                                                    WebKitWebContext* context, const WindowOptions& options,
                                                    const GtkWebviewWindow* related = nullptr);
    ~GtkWebviewWindow() override;

    // Hands an event to the page's listeners of `listener_ids` (those whose
    // listen the runtime granted), through the bridge's world.
    Status emit(const std::string& event, const std::string& payload_json,
                const std::vector<long>& listener_ids);
    // The window's icon (the window manager's, the task switcher's).
    Status set_icon(const RgbaImage& icon);
    // The window's icon in several sizes; the window system picks one.
    Status set_icons(const std::vector<RgbaImage>& icons);
    // What the framework's default menu items do to the window.
    Status iconify();
    Status toggle_fullscreen();
    // Whether the window is in full screen now (GTK thread).
    bool is_fullscreen() const;
    // One of WebKit's editing commands ("Undo", "Redo", "Cut", "Copy",
    // "Paste", "SelectAll") in the webview.
    Status run_editing_command(const std::string& command);
    // Whether `window` is this window's GtkWindow (GTK thread).
    bool is_gtk_window(const GtkWindow* window) const;
    // The GtkWindow, for tests (GTK thread; null once destroyed).
    GtkWidget* gtk_widget() const;
    // Runs `body` as an async function in the page's world of the top frame
    // and hands what it returns (awaited) as JSON text, or its error, to
    // `done` on the GTK thread. For tests and tools.
    void call_async(const std::string& body, std::function<void(Result<std::string>)> done);
    // The webview's zoom level, for tests.
    double zoom_level() const;

    struct Widgets;
    friend struct WindowSignals;

protected:
    Status show_impl() override;
    Status hide_impl() override;
    Status unminimize_impl() override;
    Status set_focus_impl() override;
    Status destroy_impl() override;
    Status center_impl() override;
    Status set_always_below_impl(bool below) override;
    Status set_inner_size_impl(PhysicalSize size) override;
    Status set_outer_position_impl(PhysicalPosition position) override;
    Status start_dragging_impl() override;

    Result<PhysicalSize> inner_size_impl() const override;
    Result<PhysicalPosition> inner_position_impl() const override;
    Result<PhysicalPosition> outer_position_impl() const override;
    Result<PhysicalSize> outer_size_impl() const override;
    Result<double> scale_factor_impl() const override;
    Result<std::optional<Monitor>> current_monitor_impl() const override;
    Result<std::optional<Monitor>> primary_monitor_impl() const override;
    Result<std::vector<Monitor>> available_monitors_impl() const override;
    Result<CursorPosition> cursor_position_impl() const override;

    Result<bool> is_visible_impl() const override;
    Result<bool> is_minimized_impl() const override;
    Result<bool> is_focused_impl() const override;
    Result<std::string> title_impl() const override;

    // Scripts run in the page's own world of the top frame.
    Status eval_impl(const std::string& script) override;
    Status reload_impl() override;
    Status set_zoom_impl(double factor) override;
    Result<std::string> url_impl() const override;

private:
    GtkWebviewWindow(WindowHost& host, std::string label);

    // Runs `fn` on the GTK thread and returns what it returns; fails when the
    // window is already gone.
    Status on_gtk(const std::function<Status(Widgets&)>& fn) const;
    template <class T>
    Result<T> query(const std::function<Result<T>(Widgets&)>& fn) const;

    WindowHost& m_host;
    std::unique_ptr<Widgets> m_widgets;  // touched on the GTK thread only
};

}  // namespace pb::shell::gtk
