#include "platform/shell/gtk/gtk_tray.hpp"

#include <gtk/gtk.h>

#include <cctype>
#include <utility>
#include <vector>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"
#include "platform/shell/gtk/gtk_tray_folders.hpp"
#include "platform/shell/gtk/gtk_tray_indicator.hpp"
#include "platform/shell/gtk/gtk_tray_pixels.hpp"

namespace pb::shell::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// Indicator ids and icon file names: letters, digits, '-' and '_' only.
std::string safe_name(const std::string& id) {
    std::string out;
    for (char c : id)
        out.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_');
    return out.empty() ? std::string("tray") : out;
}

class EmptyMenu final : public Menu {
public:
    Result<std::vector<std::shared_ptr<MenuEntry>>> items() const override {
        return std::vector<std::shared_ptr<MenuEntry>>{};
    }
    Status append(std::shared_ptr<MenuEntry>) override {
        return Err{"menu: the empty tray menu takes no entries"};
    }
};

}  // namespace

struct GtkTrayHost::Impl {
    // The session bus, held for as long as indicators use it: the indicator
    // fetches the shared connection asynchronously, and a shared connection
    // whose last reference is dropped meanwhile can reach it half finalised.
    GDBusConnection* bus = nullptr;
    std::filesystem::path icon_dir;
    bool own_dir = false;
    std::vector<std::unique_ptr<TrayIndicator>> icons;
    std::size_t next_file = 0;
    // Follows the watcher's name: a tray host may start after the program,
    // stop and start again. Without one the icons wait, unseen.
    guint watch = 0;
    bool watcher_present = false;

    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        pb::boundary_call({"gtk", "tray watcher appeared"}, [&] {
            auto* self = static_cast<Impl*>(data);
            self->watcher_present = true;
            for (auto& icon : self->icons) start_connection_checks(*icon);
        });
    }
    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
        pb::boundary_call({"gtk", "tray watcher vanished"}, [&] {
            auto* self = static_cast<Impl*>(data);
            self->watcher_present = false;
            for (auto& icon : self->icons) stop_connection_checks(*icon);
        });
    }

    ~Impl() {
        if (watch) g_bus_unwatch_name(watch);
        for (auto& icon : icons) end_indicator(*icon);
        if (own_dir) remove_tray_folder(icon_dir);
        if (bus) g_object_unref(bus);
    }
};

GtkTrayHost::GtkTrayHost(std::filesystem::path icon_dir) : m_impl(std::make_unique<Impl>()) {
    m_impl->icon_dir = std::move(icon_dir);
    if (m_impl->icon_dir.empty()) sweep_left_folders(g_get_tmp_dir());
}

GtkTrayHost::~GtkTrayHost() = default;

Status GtkTrayHost::add(TrayIconSpec desc, AppHandle app) {
    if (!m_impl->bus) {
        GError* error = nullptr;
        m_impl->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!m_impl->bus) {
            std::string text =
                std::string("tray icon unavailable: no session bus (") + (error ? error->message : "") + ")";
            g_clear_error(&error);
            return Err{std::move(text)};
        }
        m_impl->watch = g_bus_watch_name_on_connection(
            m_impl->bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &Impl::on_watcher_appeared,
            &Impl::on_watcher_vanished, m_impl.get(), nullptr);
    }
    PB_TRY_ASSIGN(const IndicatorApi* api, indicator_api());
    for (const auto& icon : m_impl->icons)
        if (icon->id == desc.id) return Err{"tray icon `" + desc.id + "` exists already"};

    if (m_impl->icon_dir.empty()) {
        PB_TRY_ASSIGN(m_impl->icon_dir, make_tray_folder());
        m_impl->own_dir = true;
    }
    // A fresh file name per icon: the indicator's host may cache by name.
    const std::string stem = safe_name(desc.id) + "-" + std::to_string(m_impl->next_file++);
    PB_TRY(write_tray_icon(desc.icon, desc.icon_as_template, m_impl->icon_dir, stem));

    TrayIndicator icon;
    icon.id = desc.id;
    icon.api = api;
    WeakAppHandle weak = app.weak();
    auto on_menu_event = desc.on_menu_event;
    MenuItemHandler handler = [weak, on_menu_event](const std::string& item_id) {
        if (!on_menu_event) return;
        if (auto handle = weak.lock()) on_menu_event(*handle, item_id);
    };
    // The indicator shows nothing without a menu, so an icon without one gets
    // an empty menu.
    static const EmptyMenu empty;
    PB_TRY_ASSIGN(icon.menu, GtkMenuView::build(desc.menu ? static_cast<const MenuList&>(*desc.menu) : empty,
                                                std::move(handler)));

    icon.indicator_id = safe_name(desc.id);
    icon.icon_name = stem;
    icon.icon_dir = m_impl->icon_dir.string();
    // A host shows the title (as the tooltip, in its list of items, to screen
    // readers); without one given it is the product's name, not the
    // program's id the indicator would show.
    icon.title = desc.title.empty() ? app.context().product_name : desc.title;
    icon.label = desc.title;
    icon.indicator = make_indicator(icon);
    auto held = std::make_unique<TrayIndicator>(std::move(icon));
    if (m_impl->watcher_present) start_connection_checks(*held);
    m_impl->icons.push_back(std::move(held));
    return {};
}

std::size_t GtkTrayHost::size() const {
    return m_impl->icons.size();
}

GtkWidget* GtkTrayHost::menu_widget(const std::string& id) const {
    for (const auto& icon : m_impl->icons)
        if (icon->id == id) return icon->menu ? icon->menu->widget() : nullptr;
    return nullptr;
}

}  // namespace pb::shell::gtk
