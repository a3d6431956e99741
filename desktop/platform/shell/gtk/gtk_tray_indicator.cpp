#include "platform/shell/gtk/gtk_tray_indicator.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <utility>

#include "core/boundary.hpp"
#include "core/runtime_library.hpp"

namespace pb::shell::gtk {

// libayatana-appindicator, and the libraries it brings (dbusmenu, ido), are
// loaded when the first tray icon is made rather than at the program's
// start. The slots have the types of the header's functions.
struct IndicatorApi {
    decltype(&::app_indicator_get_type) get_type = nullptr;
    decltype(&::app_indicator_new_with_path) new_with_path = nullptr;
    decltype(&::app_indicator_set_title) set_title = nullptr;
    decltype(&::app_indicator_set_label) set_label = nullptr;
    decltype(&::app_indicator_set_menu) set_menu = nullptr;
    decltype(&::app_indicator_set_status) set_status = nullptr;
};

namespace {

Result<IndicatorApi> load_indicator_api() {
    const auto failed = [](const std::string& why) { return Err{"tray icon: " + why}; };
    auto library = RuntimeLibrary::open(PB_APPINDICATOR_SONAME);
    if (!library.ok()) return failed(library.error());
    IndicatorApi api;
    for (const Status& bound : {library->bind(api.get_type, "app_indicator_get_type"),
                                library->bind(api.new_with_path, "app_indicator_new_with_path"),
                                library->bind(api.set_title, "app_indicator_set_title"),
                                library->bind(api.set_label, "app_indicator_set_label"),
                                library->bind(api.set_menu, "app_indicator_set_menu"),
                                library->bind(api.set_status, "app_indicator_set_status")}) {
        if (!bound.ok()) return failed(bound.error());
    }
    // Without a watcher an indicator falls back, after a moment, to a
    // GtkStatusIcon, whose making crashes now and then (in the library's walk
    // of the icon theme's search path). The icon waits for a watcher instead;
    // the class stays referenced, and so changed, for the program's life.
    auto* klass = static_cast<AppIndicatorClass*>(g_type_class_ref(api.get_type()));
    klass->fallback = nullptr;
    klass->unfallback = nullptr;
    return api;
}

}  // namespace

// Loaded once, on the GTK thread, with the first icon.
Result<const IndicatorApi*> indicator_api() {
    static const Result<IndicatorApi> loaded = load_indicator_api();
    if (!loaded.ok()) return Err{loaded.error()};
    return &*loaded;
}

AppIndicator* make_indicator(const TrayIndicator& icon) {
    const IndicatorApi& api = *icon.api;
    AppIndicator* indicator =
        api.new_with_path(icon.indicator_id.c_str(), icon.icon_name.c_str(),
                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon.icon_dir.c_str());
    if (!icon.title.empty()) api.set_title(indicator, icon.title.c_str());
    if (!icon.label.empty()) api.set_label(indicator, icon.label.c_str(), "");
    api.set_menu(indicator, GTK_MENU(icon.menu->widget()));
    api.set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    return indicator;
}

namespace {

constexpr guint kConnectCheckMs = 500;
constexpr int kConnectChecks = 20;

gboolean remake_indicator(gpointer data) {
    pb::boundary_call({"gtk", "tray icon remake"}, [&] {
        auto* icon = static_cast<TrayIndicator*>(data);
        icon->remake = 0;
        icon->indicator = make_indicator(*icon);
    });
    return G_SOURCE_REMOVE;
}

void on_leaving_gone(gpointer data, GObject* gone) {
    auto* icon = static_cast<TrayIndicator*>(data);
    for (GObject*& slot : icon->leaving)
        if (slot == gone) slot = nullptr;
    if (!icon->leaving[0] && !icon->leaving[1] && !icon->remake)
        icon->remake = g_idle_add(remake_indicator, icon);
}

// Lets the icon's indicator go; a fresh one is made once it and its menu
// server are finalised (whatever still holds them, such as a call of theirs
// in flight), never beside them on the same connection.
void replace_indicator(TrayIndicator& icon) {
    AppIndicator* old = std::exchange(icon.indicator, nullptr);
    icon.api->set_status(old, APP_INDICATOR_STATUS_PASSIVE);
    GObject* server = nullptr;
    g_object_get(old, "dbus-menu-server", &server, nullptr);
    icon.leaving[0] = G_OBJECT(old);
    icon.leaving[1] = server;
    g_object_weak_ref(G_OBJECT(old), on_leaving_gone, &icon);
    if (server) {
        g_object_weak_ref(server, on_leaving_gone, &icon);
        g_object_unref(server);
    }
    g_object_unref(old);
}

// Drops the weak references of an icon that goes before its replaced
// indicator does.
void forget_leaving(TrayIndicator& icon) {
    for (GObject*& slot : icon.leaving)
        if (slot) g_object_weak_unref(std::exchange(slot, nullptr), on_leaving_gone, &icon);
    if (icon.remake) g_source_remove(std::exchange(icon.remake, 0));
}

// The indicator learns of the watcher and of its own bus connection by two
// asynchronous paths; when the watcher's arrival is seen first, it gives up
// on the watcher for good and the item never registers. So with the first
// watcher an icon sees (there at its start, or come later), an indicator
// still unconnected at a check is replaced by a fresh one. A watcher that
// takes the name later (the panel restarted) the indicator follows itself.
gboolean recheck_connection(gpointer data) {
    return pb::boundary_call({"gtk", "tray connection check"}, gboolean{G_SOURCE_REMOVE}, [&] {
        auto* icon = static_cast<TrayIndicator*>(data);
        // While the last replacement is under way, nothing is connected.
        gboolean connected = FALSE;
        if (icon->indicator) g_object_get(icon->indicator, "connected", &connected, nullptr);
        if (connected || --icon->retries_left <= 0) {
            icon->retry = 0;
            return gboolean{G_SOURCE_REMOVE};
        }
        if (icon->indicator) replace_indicator(*icon);
        return gboolean{G_SOURCE_CONTINUE};
    });
}

}  // namespace

void start_connection_checks(TrayIndicator& icon) {
    if (icon.checked) return;
    icon.checked = true;
    icon.retries_left = kConnectChecks;
    if (!icon.retry) icon.retry = g_timeout_add(kConnectCheckMs, recheck_connection, &icon);
}

void stop_connection_checks(TrayIndicator& icon) {
    if (icon.retry) g_source_remove(icon.retry);
    icon.retry = 0;
}

void end_indicator(TrayIndicator& icon) {
    stop_connection_checks(icon);
    forget_leaving(icon);
    if (icon.indicator) {
        icon.api->set_status(icon.indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(icon.indicator);
    }
    icon.menu.reset();
}

}  // namespace pb::shell::gtk
