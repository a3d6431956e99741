#include "platform/shell/gtk/gtk_page_keys.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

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

constexpr const char* kBeforePage = "pb-keys-before-page";

// The detailed names of the application's actions whose keys come first.
std::vector<std::string>* before_page(GtkApplication* app) {
    return static_cast<std::vector<std::string>*>(g_object_get_data(G_OBJECT(app), kBeforePage));
}

// Whether the key is the accelerator `accel`, as GTK matches one: the
// modifiers GTK counts equal, and the key equal in any case, or equal to
// what the same physical key gives on the keyboard's other layouts (so that
// Ctrl+Q still quits on a layout without Latin letters).
bool is_accelerator(const GdkEventKey* event, const char* accel) {
    guint keyval = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accel, &keyval, &mods);
    if (keyval == 0) return false;
    const guint mask = gtk_accelerator_get_default_mod_mask();
    if ((event->state & mask) != (mods & mask)) return false;
    if (gdk_keyval_to_lower(event->keyval) == gdk_keyval_to_lower(keyval)) return true;
    GdkKeymapKey* keys = nullptr;
    guint* keyvals = nullptr;
    gint n = 0;
    bool found = false;
    if (gdk_keymap_get_entries_for_keycode(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
                                           event->hardware_keycode, &keys, &keyvals, &n)) {
        for (gint i = 0; i < n && !found; ++i)
            found = keys[i].level == 0 && gdk_keyval_to_lower(keyvals[i]) == gdk_keyval_to_lower(keyval);
        g_free(keys);
        g_free(keyvals);
    }
    return found;
}

// Activates the action that comes before the page and has this key, if any.
bool activate_before_page(GtkWindow* window, const GdkEventKey* event) {
    GtkApplication* app = gtk_window_get_application(window);
    auto* names = app ? before_page(app) : nullptr;
    if (!names) return false;
    for (const std::string& detailed : *names) {
        const std::string action = detailed.substr(detailed.find('.') + 1);
        if (!g_action_group_has_action(G_ACTION_GROUP(app), action.c_str()) ||
            !g_action_group_get_action_enabled(G_ACTION_GROUP(app), action.c_str()))
            continue;
        gchar** accels = gtk_application_get_accels_for_action(app, detailed.c_str());
        bool matches = false;
        for (gchar** a = accels; a && *a && !matches; ++a) matches = is_accelerator(event, *a);
        g_strfreev(accels);
        if (matches) {
            g_action_group_activate_action(G_ACTION_GROUP(app), action.c_str(), nullptr);
            return true;
        }
    }
    return false;
}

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
    if (activate_before_page(window, event)) return TRUE;
    keys->sent(id);
    if (gtk_window_propagate_key_event(window, event)) return TRUE;
    // The view did not take it: GTK's usual order.
    (void)keys->take_returned(id);
    return FALSE;
}

}  // namespace

void act_before_page(GtkApplication* app, const std::string& detailed) {
    auto* names = before_page(app);
    if (!names) {
        names = new std::vector<std::string>;
        g_object_set_data_full(
            G_OBJECT(app), kBeforePage, names,
            +[](gpointer d) { delete static_cast<std::vector<std::string>*>(d); });
    }
    // Actions removed with a replaced menu go; a name comes once.
    std::erase_if(*names, [app](const std::string& name) {
        return !g_action_group_has_action(G_ACTION_GROUP(app), name.substr(name.find('.') + 1).c_str());
    });
    if (std::find(names->begin(), names->end(), detailed) == names->end()) names->push_back(detailed);
}

void route_keys_to_page_first(GtkWidget* window, WebKitWebView* view) {
    auto* keys = new PageKeys{view, {}};
    g_object_set_data_full(
        G_OBJECT(window), "pb-page-keys", keys, +[](gpointer d) { delete static_cast<PageKeys*>(d); });
    g_signal_connect(window, "key-press-event", G_CALLBACK(key_press), keys);
}

}  // namespace pb::shell::gtk
