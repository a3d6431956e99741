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
#include <mutex>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/shell/gtk/gtk_bridge.hpp"
#include "platform/shell/gtk/gtk_types.hpp"
#include "platform/shell/window.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace pb::shell::gtk {

class GtkWebviewWindow;
struct WindowSignals;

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
    // A window event (close request, move, resize, focus); a close request
    // that is not prevented destroys the window.
    virtual void window_event(GtkWebviewWindow& window, WindowEvent& event) = 0;
    // The window is gone (destroyed by the program or the window system).
    virtual void window_destroyed(GtkWebviewWindow& window) = 0;
    virtual MainQueue& queue() = 0;
};

class GtkWebviewWindow final : public Window, public std::enable_shared_from_this<GtkWebviewWindow> {
public:
    // Call create() on the GTK thread. With an application the window is
    // one of its windows; the window "main" shows the application's menu bar.
    static std::shared_ptr<GtkWebviewWindow> create(WindowHost& host, GtkApplication* app,
                                                    WebKitWebContext* context, const WindowOptions& options);
    ~GtkWebviewWindow() override;

    const std::string& label() const override { return m_label; }

    Status show() override;
    Status hide() override;
    Status unminimize() override;
    Status set_focus() override;
    Status destroy() override;
    Status center() override;
    Status set_always_below(bool below) override;
    Status set_inner_size(PhysicalSize size) override;
    Status set_outer_position(PhysicalPosition position) override;
    Status start_dragging() override;

    Result<PhysicalSize> inner_size() const override;
    Result<PhysicalPosition> inner_position() const override;
    Result<PhysicalPosition> outer_position() const override;
    Result<PhysicalSize> outer_size() const override;
    Result<double> scale_factor() const override;
    Result<std::optional<Monitor>> current_monitor() const override;
    Result<std::optional<Monitor>> primary_monitor() const override;
    Result<std::vector<Monitor>> available_monitors() const override;
    Result<CursorPosition> cursor_position() const override;

    Result<bool> is_visible() const override;
    Result<bool> is_minimized() const override;
    Result<bool> is_focused() const override;
    Result<std::string> title() const override;

    // Runs in the page's own world of the top frame.
    Status eval(const std::string& script) override;
    Status reload() override;
    Status set_zoom(double factor) override;
    Result<std::string> url() const override;

    void on_event(std::function<void(Window&, WindowEvent&)> listener) override;
    std::vector<std::function<void(Window&, WindowEvent&)>> listeners() const;

    // Hands an event to the page's listeners (through the bridge's world).
    Status emit(const std::string& event, const std::string& payload_json);
    // Runs `body` as an async function in the page's world of the top frame
    // and hands what it returns (awaited) as JSON text, or its error, to
    // `done` on the GTK thread. For tests and tools.
    void call_async(const std::string& body, std::function<void(Result<std::string>)> done);
    // The webview's zoom level, for tests.
    double zoom_level() const;

    struct Widgets;
    friend struct WindowSignals;

private:
    GtkWebviewWindow(WindowHost& host, std::string label);

    // Runs `fn` on the GTK thread and returns what it returns; fails when the
    // window is already gone.
    Status on_gtk(const std::function<Status(Widgets&)>& fn) const;
    template <class T>
    Result<T> query(const std::function<Result<T>(Widgets&)>& fn) const;

    WindowHost& m_host;
    const std::string m_label;
    std::unique_ptr<Widgets> m_widgets;  // touched on the GTK thread only
    mutable std::mutex m_mutex;
    std::vector<std::function<void(Window&, WindowEvent&)>> m_listeners;
};

}  // namespace pb::shell::gtk
