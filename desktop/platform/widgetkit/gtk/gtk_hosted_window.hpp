#pragma once
// A widget on the GTK desktop: its desktop-level window (or bottom-layer
// surface), its timers on the GLib main loop, and its clicks. What it shows
// and when is the core's (hosted_widget.hpp).

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/gtk/layer_shell_placement.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "platform/widgetkit/hosted_widget.hpp"

namespace pb::widgetkit::gtk {

// What a widget's window asks of the desktop host.
class WindowHost {
public:
    virtual ui::ColorScheme scheme() const = 0;
    virtual ui::TextMeasurer& measurer() = 0;
    // A click asks to open `url`.
    virtual void open(const std::string& url) = 0;

protected:
    ~WindowHost() = default;
};

class HostedWindow final : public HostedWidgetCore {
public:
    // Asks for the first timeline; the window is shown by show().
    HostedWindow(WindowHost& host, HostReport& report, const HostedWidget& widget, ui::Rect frame,
                 DesktopSurfaces surfaces);
    ~HostedWindow() override;

    void show() { m_window->show(); }
    const ui::gtk::ViewWindow& window() const { return *m_window; }

private:
    void arm_entry_timer(std::optional<std::uint32_t> milliseconds) override;
    void arm_reload_timer(std::optional<std::uint32_t> milliseconds) override;
    void repaint() override { m_window->queue_repaint(); }

    ui::DrawList content();
    void pointer(const ui::gtk::PointerEvent& event);

    WindowHost& m_host;
    std::optional<ui::Point> m_pressed;
    unsigned m_entry_timer = 0;
    unsigned m_reload_timer = 0;
    unsigned m_report_idle = 0;
    bool m_reported = false;
    std::unique_ptr<ui::gtk::ViewWindow> m_window;
};

}  // namespace pb::widgetkit::gtk
