#pragma once
// The GTK window system in the private X server, for the cases that drive it
// alone: GTK initialised on X11, the GTK main queue installed, GDK's
// monitors as the screens (gtk_session's one 1440 x 900 screen), a client
// that writes down what it is told, and the steps that move and press the
// X server's pointer and keys as a mouse and keyboard do (relative XTest
// motion), run on the shared GTK run helper. Global points are y up from the
// screen's bottom.

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/gtk/gtk_screens.hpp"
#include "platform/appkit/gtk/gtk_windows.hpp"
#include "platform/shell/gtk/gtk_main_queue.hpp"
#include "support/gtk_run.hpp"
#include "support/x11.hpp"
#include "window_client.hpp"

namespace pb::appkit::gtk::testing {

namespace x11 = pb::testing::x11;
using appkit::testing::Client;
using appkit::testing::RecordingView;
using appkit::testing::where;
using Run = pb::testing::GtkRun<>;
using Step = Run::Step;
using Next = Run::Next;

inline constexpr int kScreenHeight = 900;

// The root pixel a pointer at `p` is on: the point is the pixel's bottom-left
// corner, so (x, 0) is the bottom row and (x, 899) the top one.
inline x11::RootPoint root_of(Point p) {
    return {static_cast<int>(std::lround(p.x)), kScreenHeight - 1 - static_cast<int>(std::lround(p.y))};
}

// Where a window of this frame has its top-left corner on the root window.
inline x11::RootPoint root_origin_of(const Rect& frame) {
    return {static_cast<int>(std::lround(frame.x)),
            kScreenHeight - static_cast<int>(std::lround(frame.max_y()))};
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

    // Runs the steps on the GTK loop until they end.
    ::testing::AssertionResult play(std::vector<Step> steps) { return m_run.run(std::move(steps)); }

    static Step act(std::function<void()> fn) { return Run::act(std::move(fn)); }
    Step until(std::string what, std::function<bool()> done) const {
        return m_run.until(std::move(what), std::move(done));
    }

    // A window of ours with a painted recording view, ordered front.
    WindowRef show(const WindowStyle& style, ui::Rgba colour = {0.2, 0.4, 0.8, 1}) {
        auto w = m_windows->create_window(style);
        w->set_content_view(std::make_shared<PaintedView>(client.told, w->number(), colour));
        w->order_front();
        return w;
    }

    static x11::XWin on_server(const WindowRef& w) { return x11::read(w ? gtk_window_of(*w) : nullptr); }

    // Waits until the window is mapped where its frame says.
    Step until_shown(WindowRef w) const {
        return until("window " + std::to_string(w->number()) + " on screen", [w] {
            const auto x = on_server(w);
            const auto at = root_origin_of(w->frame());
            return x.mapped && x.x == at.x && x.y == at.y;
        });
    }

    // Puts the pointer at `p` with relative motion and lets every event it
    // caused be handled, then forgets what the client heard.
    Step park(Point p) {
        const Step there = until("the pointer at " + where(p), [p] { return x11::pointer() == root_of(p); });
        return [this, p, there](Next next) {
            x11::move_to(root_of(p).x, root_of(p).y);
            there([this, next] {
                settle();
                client.told.clear();
                next();
            });
        };
    }

    // A relative move to `p`, done once the client has heard `heard` there.
    Step move(Point p, std::string heard) {
        const Step told = until(heard + " at " + where(p),
                                [this, p, heard] { return client.heard(heard + " " + where(p)); });
        return [p, told](Next next) {
            x11::move_to(root_of(p).x, root_of(p).y);
            told(std::move(next));
        };
    }

    // A button pressed or let go, done once the client has heard `heard`.
    Step button(int b, bool down, std::string heard) {
        const Step told = until(heard, [this, heard] { return client.heard(heard); });
        return [b, down, told](Next next) {
            x11::button(b, down);
            told(std::move(next));
        };
    }

    // A right press and its release at once, as a click's, done once the
    // client has heard `heard`.
    Step right_click(std::string heard) {
        const Step told = until(heard, [this, heard] { return client.heard(heard); });
        return [told](Next next) {
            x11::button(3, true);
            x11::button(3, false);
            told(std::move(next));
        };
    }

    // Lets every request reach the server and every event it sent back be
    // handled.
    static void settle() {
        gdk_display_sync(gdk_display_get_default());
        pb::testing::drain_gtk_events();
    }

private:
    static GtkScreens& screens() {
        init();
        static auto* s = new GtkScreens();
        return *s;
    }

    shell::gtk::GtkMainQueue m_queue;
    std::unique_ptr<GtkWindows> m_windows;
    Run m_run;

public:
    Client client;
};

}  // namespace pb::appkit::gtk::testing
