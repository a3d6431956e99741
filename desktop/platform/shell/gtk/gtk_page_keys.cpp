#include "platform/shell/gtk/gtk_page_keys.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstddef>
#include <deque>

#include "platform/shell/gtk/gtk_menus.hpp"

namespace pb::shell::gtk {
namespace {

// A key press as the X server sent it. WebKit hands an unhandled key back as
// a copy of the event, so the copy is known by these fields.
struct KeyId {
    guint32 time;
    guint keyval;
    guint state;
    guint16 keycode;
    bool operator==(const KeyId&) const = default;
};

KeyId key_id(const GdkEventKey* event) {
    return {event->time, event->keyval, event->state, event->hardware_keycode};
}

// Keys the page handled never come back; only the latest few are kept.
constexpr std::size_t kKeysKept = 32;

struct PageKeys {
    WebKitWebView* view;
    std::deque<KeyId> at_page;

    bool take_returned(const KeyId& id) {
        const auto it = std::find(at_page.begin(), at_page.end(), id);
        if (it == at_page.end()) return false;
        at_page.erase(it);
        return true;
    }
    void sent(const KeyId& id) {
        at_page.push_back(id);
        if (at_page.size() > kKeysKept) at_page.pop_front();
    }
};

bool view_has_focus(GtkWindow* window, WebKitWebView* view) {
    GtkWidget* focus = gtk_window_get_focus(window);
    return focus && (focus == GTK_WIDGET(view) || gtk_widget_is_ancestor(focus, GTK_WIDGET(view)));
}

// Runs before the window's own handling, which would try its accelerators
// before the focus widget.
gboolean key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) noexcept {
    auto* keys = static_cast<PageKeys*>(data);
    GtkWindow* window = GTK_WINDOW(widget);
    const KeyId id = key_id(event);
    if (keys->take_returned(id)) {
        // The page left it: the accelerators, else the window's usual order,
        // in which WebKit passes the key on instead of sending it to the
        // page again. WebKit expects the key back once either way: an
        // accelerator that took it still hands it to the view, which passes
        // it on (to nobody) and so sends the next key to the page again.
        if (!gtk_window_activate_key(window, event)) return FALSE;
        (void)gtk_window_propagate_key_event(window, event);
        return TRUE;
    }
    if (!view_has_focus(window, keys->view)) return FALSE;
    if (activate_before_page_key(window, event)) return TRUE;
    keys->sent(id);
    if (gtk_window_propagate_key_event(window, event)) return TRUE;
    // The view did not take it: GTK's usual order.
    (void)keys->take_returned(id);
    return FALSE;
}

}  // namespace

void route_keys_to_page_first(GtkWidget* window, WebKitWebView* view) {
    auto* keys = new PageKeys{view, {}};
    g_object_set_data_full(
        G_OBJECT(window), "pb-page-keys", keys, +[](gpointer d) { delete static_cast<PageKeys*>(d); });
    g_signal_connect(window, "key-press-event", G_CALLBACK(key_press), keys);
}

}  // namespace pb::shell::gtk
