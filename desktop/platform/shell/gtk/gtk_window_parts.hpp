#pragma once
// The parts of a GTK webview window that its source files share: the
// widgets it holds, the conversions between GTK's logical geometry and the
// shell's physical pixels, and the signal handlers. GTK thread only; not for
// use outside the window's own files.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/shell/gtk/gtk_window.hpp"

namespace pb::shell::gtk {

struct GtkWebviewWindow::Widgets {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string title;
    bool destroyed = false;
    bool minimized = false;
    // A bottom-layer surface on the compositor's Wayland display (wlroots),
    // placed by its margins: it moves only by its own drag.
    bool on_bottom_layer = false;
    std::optional<std::pair<int, int>> last_position;
    std::optional<std::pair<int, int>> last_size;
};

template <class T>
Result<T> GtkWebviewWindow::query(const std::function<Result<T>(Widgets&)>& fn) const {
    std::optional<Result<T>> out;
    Status st = on_gtk([&](Widgets& w) -> Status {
        out.emplace(fn(w));
        return {};
    });
    if (!st.ok()) return Err{st.error()};
    if (!out) return Err{"the window `" + label() + "` is destroyed"};
    return std::move(*out);
}

namespace window_detail {

// Geometry is logical in GTK and physical in the shell: positions and sizes
// are scaled by the window's scale factor (to_physical of the shell's
// geometry, and back here).
int to_logical(double physical, int scale);
int scale_of(GtkWidget* w);
Monitor monitor_of(GdkMonitor* m);

// A script value as JSON text ("null" for none or undefined).
std::string json_of(JSCValue* value);
// A script string's text.
std::string text_of(JSCValue* value);

// Shows a desktop-level window once its page has painted.
void show_once_painted(GtkWidget* window, WebKitWebView* view);

}  // namespace window_detail

// Signal handlers: static members reach the private state.
struct WindowSignals {
    static gboolean script_message(WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer data) noexcept;
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) noexcept;
    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept;
    static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) noexcept;
    static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) noexcept;
    static void destroyed(GtkWidget*, gpointer data) noexcept;
    static gboolean configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) noexcept;
    static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) noexcept;
    static gboolean focus(GtkWidget*, GdkEventFocus* event, gpointer data) noexcept;
};

}  // namespace pb::shell::gtk
