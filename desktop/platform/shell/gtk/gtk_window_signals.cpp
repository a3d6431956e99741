// The webview's and the window's signals, each entering C++ through
// boundary_call so that no exception crosses GLib's C frames.

#include <string>
#include <utility>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_window_parts.hpp"

namespace pb::shell::gtk {
namespace {

using window_detail::scale_of;
using window_detail::text_of;

// A page call's answer is made in the context of the message it answers,
// held from the message until the reply is sent and no longer. WebKit makes
// the values of messages and script results in a shared context that it
// drops after a pause and makes anew, each time with a virtual machine of
// its own (with its own table of strings). Nothing here outlives one
// message or one result, so no value of an older virtual machine meets
// a newer one and each is torn down once WebKit and the last reply made in
// it are done with it.
class PendingReply {
public:
    PendingReply(JSCValue* message, WebKitScriptMessageReply* reply)
        : m_context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
          m_reply(webkit_script_message_reply_ref(reply)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (m_reply) webkit_script_message_reply_unref(m_reply);
        g_object_unref(m_context);
    }

    // Sends the answer; once.
    void send(const std::string& text) {
        if (!m_reply) return;
        JSCValue* answer = jsc_value_new_string(m_context, text.c_str());
        webkit_script_message_reply_return_value(m_reply, answer);
        g_object_unref(answer);
        webkit_script_message_reply_unref(m_reply);
        m_reply = nullptr;
    }

private:
    JSCContext* m_context;
    WebKitScriptMessageReply* m_reply;
};

}  // namespace

gboolean WindowSignals::script_message(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer data) noexcept {
    auto* self = static_cast<GtkWebviewWindow*>(data);
    boundary_call({"gtk", "page call failed"}, [&] {
        // The bridge sends each call as its JSON text.
        auto call = jsc_value_is_string(value) ? decode_bridge_message(text_of(value))
                                               : Result<BridgeCall>(Err{"bridge message is not a text"});
        if (!call.ok()) {
            webkit_script_message_reply_return_error_message(reply, call.error().c_str());
            return;
        }
        // Freed on the GTK thread by the answer; an answer that never
        // comes keeps it (and its context) for the rest of the run.
        auto* pending = new PendingReply(value, reply);
        MainQueue* queue = &self->m_host.queue();
        auto deliver = [pending](const InvokeOutcome& outcome) {
            pending->send(encode_reply(outcome));
            delete pending;
        };
        self->m_host.page_call(*self, std::move(*call), [queue, deliver](InvokeOutcome outcome) {
            // The reply object belongs to the GTK thread.
            if (queue->is_main_thread())
                deliver(outcome);
            else
                queue->post([deliver, outcome = std::move(outcome)] { deliver(outcome); });
        });
    });
    return TRUE;
}

gboolean WindowSignals::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) noexcept {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* self = static_cast<GtkWebviewWindow*>(data);
    bool allowed = false;
    boundary_call({"gtk", "navigation decision failed"}, [&] {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        allowed = self->m_host.navigation(*self, uri ? uri : "");
    });
    // This shell opens no second webview: a new-window request that the
    // chain allows is not followed either.
    if (!allowed || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

void WindowSignals::load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
    if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
    auto* self = static_cast<GtkWebviewWindow*>(data);
    boundary_call({"gtk", "page load hook failed"}, [&] {
        const char* uri = webkit_web_view_get_uri(view);
        self->m_host.page_load(
            *self, PageLoad{uri ? uri : "", event == WEBKIT_LOAD_COMMITTED ? PageLoadPhase::Started
                                                                           : PageLoadPhase::Finished});
    });
}

void WindowSignals::terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) noexcept {
    auto* self = static_cast<GtkWebviewWindow*>(data);
    boundary_call({"gtk", "web-content hook failed"}, [&] { self->m_host.web_content_terminated(*self); });
}

gboolean WindowSignals::delete_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
    auto* self = static_cast<GtkWebviewWindow*>(data);
    // The host decides; GTK never destroys the window on its own.
    boundary_call({"gtk", "close request failed"}, [&] {
        auto keep = self->shared_from_this();
        self->m_host.close_requested(*self);
    });
    return TRUE;
}

void WindowSignals::destroyed(GtkWidget*, gpointer data) noexcept {
    auto* self = static_cast<GtkWebviewWindow*>(data);
    if (self->m_widgets->destroyed) return;
    self->m_widgets->destroyed = true;
    boundary_call({"gtk", "window destroyed hook failed"}, [&] {
        auto keep = self->shared_from_this();
        self->m_host.window_destroyed(*self);
    });
}

gboolean WindowSignals::configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) noexcept {
    auto* self = static_cast<GtkWebviewWindow*>(data);
    boundary_call({"gtk", "window event failed"}, [&] {
        auto& w = *self->m_widgets;
        const int scale = scale_of(widget);
        const std::pair<int, int> pos{event->x, event->y}, size{event->width, event->height};
        // A bottom-layer surface reports no place of its own.
        if (w.last_position && *w.last_position != pos && !w.on_bottom_layer) {
            WindowEvent e =
                WindowEvent::moved({to_physical(pos.first, scale), to_physical(pos.second, scale)});
            self->m_host.window_event(*self, e);
        }
        if (w.last_size && *w.last_size != size) {
            WindowEvent e = WindowEvent::resized({to_physical<std::uint32_t>(size.first, scale),
                                                  to_physical<std::uint32_t>(size.second, scale)});
            self->m_host.window_event(*self, e);
        }
        w.last_position = pos;
        w.last_size = size;
    });
    return FALSE;
}

gboolean WindowSignals::window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) noexcept {
    auto* self = static_cast<GtkWebviewWindow*>(data);
    self->m_widgets->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (event->changed_mask & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED))
        boundary_call({"gtk", "window event failed"}, [&] { self->m_host.window_state_changed(*self); });
    return FALSE;
}

gboolean WindowSignals::focus(GtkWidget*, GdkEventFocus* event, gpointer data) noexcept {
    auto* self = static_cast<GtkWebviewWindow*>(data);
    boundary_call({"gtk", "window event failed"}, [&] {
        WindowEvent e(event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused);
        self->m_host.window_event(*self, e);
    });
    return FALSE;
}

}  // namespace pb::shell::gtk
