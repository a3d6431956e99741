#pragma once
// Tray icons on GTK: one ayatana-appindicator (a StatusNotifierItem) per
// icon, with the icon's menu as a GtkMenu. An icon is registered with the
// session's StatusNotifierWatcher (the panel's tray host) whenever one
// owns its name: without one the icon waits, unseen, and it is registered
// again after the host restarts.
//
// An indicator reports menu choices only: every click opens its menu, so
// the icon-event handler, a tooltip and "menu on a left click" have nothing
// to act on. The panel's colour cannot be read, so a template image (its
// glyph in the alpha channel) is given twice under one name: as a symbolic
// icon ("<name>-symbolic.svg"), which hosts that draw symbolic icons colour
// for their panel, and as a picture that reads on any panel ("<name>.png"):
// the glyph in black inside a mid-grey halo that stands out from dark and
// light panels alike.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/gtk/gtk_types.hpp"
#include "platform/shell/tray.hpp"

namespace pb::shell::gtk {

// The halo's colour: the grey that stands out alike from a dark panel
// (#353535, 3.37:1) and a light one (#f6f5f4, 3.34:1; white, 3.62:1).
inline constexpr std::uint8_t kHaloGrey = 0x86;

// The template `image` for a panel of any colour: the glyph in black over a
// kHaloGrey halo that extends it by `halo_width(image)` pixels on every
// side, the picture that much larger on every side. Opaque where the glyph
// is, the halo's coverage beyond it.
RgbaImage template_with_halo(const RgbaImage& image);
std::uint32_t halo_width(const RgbaImage& image);

// The template `image` as a symbolic icon: an SVG of its size drawing the
// glyph's alpha in black, one rectangle per run of equal alpha in a row.
std::string template_as_symbolic_svg(const RgbaImage& image);

// Removes the icon folders ("pb-tray-*") under `tmp` that runs of this user
// which no longer run left behind: a folder whose "owner" file names a
// process of this pid namespace that has ended, or whose pid now belongs to
// a process started at another time. A default host sweeps the temporary
// directory when it is made.
void sweep_left_folders(const std::filesystem::path& tmp);

// Removes the icon folders the tray hosts of this process made, for an end
// that skips their own teardown. Any thread.
void remove_tray_folders_now();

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
