#include "platform/widgetkit/gtk/desktop_level_policy.hpp"

#include <gtk/gtk.h>

#include <cstdint>

#include "platform/ui/gtk/x11_showing_desktop.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::widgetkit::gtk {

namespace {

enum class DesktopType : std::uint8_t { desktop, normal_kept_below };

DesktopType desktop_type(GdkDisplay* display) {
    const auto wm = ui::gtk::window_manager_name(display);
    return wm && *wm == "KWin" && !ui::gtk::is_xwayland(display) ? DesktopType::normal_kept_below
                                                                 : DesktopType::desktop;
}

class DesktopLevelPolicy final : public ui::gtk::WindowManagerPolicy {
public:
    void before_map(GtkWindow* window) override {
        m_window = window;
        m_typed = desktop_type(gtk_widget_get_display(GTK_WIDGET(window)));
        gtk_window_set_type_hint(window, m_typed == DesktopType::desktop ? GDK_WINDOW_TYPE_HINT_DESKTOP
                                                                         : GDK_WINDOW_TYPE_HINT_NORMAL);
        if (m_typed == DesktopType::desktop) {
            m_showing_desktop.reset();
            gtk_window_set_keep_above(window, FALSE);
            gtk_window_set_keep_below(window, TRUE);
            return;
        }
        if (!m_showing_desktop)
            m_showing_desktop = std::make_unique<ui::gtk::ShowingDesktopWatch>(
                gtk_widget_get_display(GTK_WIDGET(window)),
                [this](ui::gtk::ShowingDesktopWatch::Showing showing) { keep_over_shown_desktop(showing); });
        keep_over_shown_desktop(m_showing_desktop->showing());
    }

    // Once mapped: GTK sets no switcher state, and KWin honours its own once
    // asked; a normal window that may not take the focus when it is mapped
    // is marked as asking for attention, which a widget never does.
    void mapped(GtkWindow* window) override {
        if (m_typed != DesktopType::normal_kept_below) return;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        ui::gtk::change_x11_wm_state(gdk, ui::gtk::WmStateChange::add, "_KDE_NET_WM_STATE_SKIP_SWITCHER");
        ui::gtk::change_x11_wm_state(gdk, ui::gtk::WmStateChange::remove, "_NET_WM_STATE_DEMANDS_ATTENTION");
    }

private:
    // While KWin shows the desktop it lifts the desktop-type windows over
    // every other; kept above meanwhile, a normal window stays over them, as
    // a desktop-type one would.
    void keep_over_shown_desktop(ui::gtk::ShowingDesktopWatch::Showing showing) {
        const bool shown = showing == ui::gtk::ShowingDesktopWatch::Showing::desktop;
        gtk_window_set_keep_below(m_window, shown ? FALSE : TRUE);
        gtk_window_set_keep_above(m_window, shown ? TRUE : FALSE);
    }

    GtkWindow* m_window = nullptr;
    DesktopType m_typed = DesktopType::desktop;
    std::unique_ptr<ui::gtk::ShowingDesktopWatch> m_showing_desktop;
};

}  // namespace

std::shared_ptr<ui::gtk::WindowManagerPolicy> desktop_level_policy() {
    return std::make_shared<DesktopLevelPolicy>();
}

}  // namespace pb::widgetkit::gtk
