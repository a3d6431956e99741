#pragma once
// Tray icons on GTK: one ayatana-appindicator (a StatusNotifierItem) per
// icon, with the icon's menu as a GtkMenu. An icon is registered with the
// session's StatusNotifierWatcher (the panel's tray host) whenever one
// owns its name: without one the icon waits, unseen, and it is registered
// again after the host restarts.
//
// An indicator reports menu choices only: every click opens its menu, so
// the icon-event handler, a tooltip and "menu on a left click" have nothing
// to act on. A template image is given as a symbolic icon and as a picture
// that reads on any panel (gtk_tray_pixels.hpp).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/gtk/gtk_types.hpp"
#include "platform/shell/tray.hpp"

namespace pb::shell::gtk {

class GtkTrayHost {
public:
    // `icon_dir`: where icon images are written for the indicator to read
    // (default: a fresh private directory under the temporary directory,
    // removed with the host).
    explicit GtkTrayHost(std::filesystem::path icon_dir = {});
    ~GtkTrayHost();
    GtkTrayHost(const GtkTrayHost&) = delete;
    GtkTrayHost& operator=(const GtkTrayHost&) = delete;

    // Shows the icon (once a tray host is there); it stays until the host is
    // destroyed. Its title is desc.title, or else the product's name from
    // `app`. GTK thread. Menu choices reach desc.on_menu_event with `app`
    // (held weakly).
    Status add(TrayIconSpec desc, AppHandle app);

    std::size_t size() const;
    // The indicator's GtkMenu of icon `id`, null when there is none (tests).
    GtkWidget* menu_widget(const std::string& id) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::shell::gtk
