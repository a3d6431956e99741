#include "platform/widgetkit/gtk/scheme_watch.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/boundary.hpp"

namespace pb::widgetkit::gtk {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// How long the portal has to answer the first read.
constexpr int kReadTimeoutMs = 3000;

// The setting's value, unwrapped from as many variants as the portal put
// around it (Read answers a variant in a variant).
std::optional<std::uint32_t> color_scheme_value(GVariant* value) {
    GVariant* v = g_variant_ref(value);
    while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    std::optional<std::uint32_t> out;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
    g_variant_unref(v);
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return g_ascii_tolower(x) == g_ascii_tolower(y);
           });
}

}  // namespace

bool theme_name_says_dark(std::string_view name) {
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos)
        return equal_ignoring_case(name.substr(colon + 1), "dark");
    if (equal_ignoring_case(name, "HighContrastInverse")) return true;
    for (auto dash = name.find('-'); dash != std::string_view::npos;) {
        const auto next = name.find('-', dash + 1);
        if (equal_ignoring_case(
                name.substr(dash + 1, next == std::string_view::npos ? next : next - dash - 1), "dark"))
            return true;
        dash = next;
    }
    return false;
}

struct SchemeWatch::Impl {
    std::function<void(ui::ColorScheme)> changed;
    GDBusConnection* bus = nullptr;
    GCancellable* cancellable = g_cancellable_new();
    guint subscription = 0;
    // 1 prefers dark, 2 prefers light, 0 has no preference.
    std::optional<std::uint32_t> portal;
    bool gtk_dark = false;
    ui::ColorScheme current = ui::ColorScheme::light;

    ui::ColorScheme resolve() const {
        if (portal == 1u) return ui::ColorScheme::dark;
        if (portal == 2u) return ui::ColorScheme::light;
        return gtk_dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
    }

    void update() {
        const ui::ColorScheme next = resolve();
        if (next == current) return;
        current = next;
        if (changed) boundary_call({"widget host", "scheme change failed"}, [&] { changed(next); });
    }

    void read_gtk() {
        gboolean dark = FALSE;
        gchar* theme = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name",
                     &theme, nullptr);
        // GTK_THEME overrides the setting's theme, as GTK itself does.
        const gchar* forced = g_getenv("GTK_THEME");
        const gchar* used = forced && *forced ? forced : theme;
        gtk_dark = dark || (used && theme_name_says_dark(used));
        g_free(theme);
    }

    static void on_gtk_setting(GObject*, GParamSpec*, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        self->read_gtk();
        self->update();
    }

    static void on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (!reply) {
            // No portal, or one without the setting: GTK's setting holds. A
            // cancelled read means the watch is gone.
            g_clear_error(&error);
            return;
        }
        auto* self = static_cast<Impl*>(data);
        GVariant* value = g_variant_get_child_value(reply, 0);
        self->portal = color_scheme_value(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        self->update();
    }

    static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer data) noexcept {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
        const gchar* ns = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
        auto* self = static_cast<Impl*>(data);
        if (g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) {
            self->portal = color_scheme_value(value);
            self->update();
        }
        g_variant_unref(value);
    }
};

SchemeWatch::SchemeWatch(std::function<void(ui::ColorScheme)> changed) : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.read_gtk();
    d.current = d.resolve();
    d.changed = std::move(changed);
    for (const char* setting : {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"})
        g_signal_connect(gtk_settings_get_default(), setting, G_CALLBACK(Impl::on_gtk_setting), &d);
    d.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!d.bus) return;
    d.subscription = g_dbus_connection_signal_subscribe(d.bus, kPortal, kSettings, "SettingChanged",
                                                        kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                                        Impl::on_setting_changed, &d, nullptr);
    g_dbus_connection_call(d.bus, kPortal, kPortalPath, kSettings, "Read",
                           g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, d.cancellable, Impl::on_read, &d);
}

SchemeWatch::~SchemeWatch() {
    Impl& d = *m_impl;
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), &d);
    g_cancellable_cancel(d.cancellable);
    if (d.subscription) g_dbus_connection_signal_unsubscribe(d.bus, d.subscription);
    if (d.bus) g_object_unref(d.bus);
    g_object_unref(d.cancellable);
}

ui::ColorScheme SchemeWatch::scheme() const {
    return m_impl->current;
}

}  // namespace pb::widgetkit::gtk
