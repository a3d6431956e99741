#pragma once
// A tray icon's indicator from libayatana-appindicator, which is loaded with
// the first icon: made, registered with the watcher, and replaced (once the
// old one is finalised) when it missed the watcher.

#include <memory>
#include <string>

#include "core/result.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"

extern "C" {
typedef struct _AppIndicator AppIndicator;
typedef struct _GObject GObject;
}

namespace pb::shell::gtk {

// The library's functions, bound when it is loaded.
struct IndicatorApi;

// Loaded once, on the GTK thread, with the first icon.
Result<const IndicatorApi*> indicator_api();

struct TrayIndicator {
    std::string id;
    const IndicatorApi* api = nullptr;
    AppIndicator* indicator = nullptr;
    std::unique_ptr<GtkMenuView> menu;
    unsigned retry = 0;  // the connection check's timeout source
    int retries_left = 0;
    bool checked = false;  // whether the checks ran (they run with the first watcher only)
    // A replaced indicator and its menu server, until each is finalised:
    // they hold the item's object paths on the connection, which the new
    // indicator can export only then. `remake` makes it once both have gone.
    GObject* leaving[2] = {nullptr, nullptr};
    unsigned remake = 0;
    std::string indicator_id, icon_name, icon_dir, title, label;
};

// A fresh indicator for `icon`, active, with its menu.
AppIndicator* make_indicator(const TrayIndicator& icon);

// The connection checks, run with the first watcher an icon sees.
void start_connection_checks(TrayIndicator& icon);
void stop_connection_checks(TrayIndicator& icon);

// Takes the icon off the tray: its checks stopped, its indicator made
// passive and let go, its menu destroyed.
void end_indicator(TrayIndicator& icon);

}  // namespace pb::shell::gtk
