#pragma once
// The GTK window system in the private X server, for the cases that drive it
// alone: GTK initialised on X11, the GTK main queue installed, GDK's
// monitors as the screens (gtk_session's one 1440 x 900 screen), and the
// pointer, buttons and keys of the X server moved as a mouse and keyboard do
// (relative XTest motion). Global points are y up from the screen's bottom.

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "gtk_steps.hpp"
#include "platform/appkit/gtk/gtk_screens.hpp"
#include "platform/appkit/gtk/gtk_windows.hpp"
#include "platform/shell/gtk/gtk_main_queue.hpp"
#include "support/x11.hpp"
#include "window_client.hpp"

namespace pb::appkit::gtk::testing {

namespace x11 = pb::testing::x11;
using namespace pb::testing::steps;
using appkit::testing::Client;
using appkit::testing::RecordingView;

inline constexpr int kScreenHeight = 900;

inline x11::RootPoint root_of(Point p) {
    return {static_cast<int>(std::lround(p.x)), kScreenHeight - static_cast<int>(std::lround(p.y))};
}

// A recording view that paints itself in one colour.
class PaintedView final : public RecordingView, public GtkDrawnContent {
public:
    PaintedView(std::vector<std::string>& told, int number, ui::Rgba colour)
        : RecordingView(told, number), m_colour(colour) {}

    ui::DrawList draw(ui::Size size) override {
        ui::Path p;
        p.move_to({0, 0})
            .line_to({size.width, 0})
            .line_to({size.width, size.height})
            .line_to({0, size.height});
        p.close();
        return {ui::FillCommand{p, m_colour}};
    }

private:
    ui::Rgba m_colour;
};

// A panel above normal windows, as the overlay's are.
inline WindowStyle panel(std::string title, Rect frame) {
    WindowStyle s;
    s.title = std::move(title);
    s.content_rect = frame;
    s.style_mask = kStyleMaskNonactivatingPanel;
    s.level = kStatusWindowLevel + 1;
    s.has_shadow = false;
    return s;
}

class GtkBackend {
public:
    explicit GtkBackend(GtkWindowsOptions options = {})
        : m_windows(std::make_unique<GtkWindows>(m_queue.queue(), screens(), options)), client(*m_windows) {
        install_main_queue(m_queue.queue());
    }

    // GTK on X11, once for the process.
    static bool init() {
        static const bool ready = [] {
            gdk_set_allowed_backends("x11");
            return gtk_init_check(nullptr, nullptr) != FALSE;
        }();
        return ready;
    }

    GtkWindows& windows() { return *m_windows; }

    // A window of ours with a painted recording view, ordered front.
    WindowRef show(const WindowStyle& style, ui::Rgba colour = {0.2, 0.4, 0.8, 1}) {
        auto w = m_windows->create_window(style);
        w->set_content_view(std::make_shared<PaintedView>(client.told, w->number(), colour));
        w->order_front();
        return w;
    }

    static x11::XWin on_server(const WindowRef& w) { return x11::read(w ? gtk_window_of(*w) : nullptr); }

    // Waits until the window is mapped where its frame says.
    static Step until_shown(WindowRef w) {
        return until("window " + std::to_string(w->number()) + " on screen", [w] {
            const auto x = on_server(w);
            const auto at = root_of({w->frame().x, w->frame().max_y()});
            return x.mapped && x.x == at.x && x.y == at.y;
        });
    }

    // Puts the pointer at `p` with relative motion and lets every event it
    // caused be handled, then forgets what the client heard.
    Step park(Point p) {
        return [this, p](Next next) {
            x11::move_to(root_of(p).x, root_of(p).y);
            until("the pointer at " + appkit::testing::where(p),
                  [p] { return x11::pointer() == root_of(p); })([this, next] {
                settle();
                client.told.clear();
                next();
            });
        };
    }

    // Lets every request reach the server and every event it sent back be
    // handled.
    static void settle() {
        gdk_display_sync(gdk_display_get_default());
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

private:
    static GtkScreens& screens() {
        init();
        static auto* s = new GtkScreens();
        return *s;
    }

    shell::gtk::GtkMainQueue m_queue;
    std::unique_ptr<GtkWindows> m_windows;

public:
    Client client;
};

}  // namespace pb::appkit::gtk::testing
