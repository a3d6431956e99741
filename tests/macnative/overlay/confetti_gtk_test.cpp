// Confetti on the GTK desktop, in the private X server: the window system and
// layers of the GTK backend, the emitters' random source seeded, their clock
// moved by the frames drawn, and what each burst's window shows on the screen.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/main_queue.hpp"
#include "macnative/overlay/confetti.hpp"
#include "platform/appkit/gtk/gtk_layers.hpp"
#include "platform/appkit/gtk/gtk_reduce_motion.hpp"
#include "platform/appkit/gtk_backend.hpp"

namespace pb::macnative {
namespace {

using namespace appkit::gtk::testing;

const appkit::SrgbColor kAccent{0.89, 0.36, 0.44, 1};

// What one confetti window showed: the screen is read after each of its
// frames is painted.
struct Frames {
    GtkWidget* window = nullptr;
    int painted = 0;
    // The frames the confetti's clock has been moved on for.
    int timed = 0;
    bool particles = false;
};

void on_painted(GdkFrameClock*, gpointer data) {
    auto* frames = static_cast<Frames*>(data);
    const auto x = x11::read(GTK_WINDOW(frames->window));
    if (x.mapped && x11::colours(x.x, x.y, x.width, x.height) > 1) frames->particles = true;
    ++frames->painted;
}

// One small burst after another, each in a place of its own so every
// window's pixels are its own, each window's screen pixels looked at in its
// first half second of frames (30 at 60 Hz). The bursts' clock (their
// emitters' time and their timers) moves on 1/60 s for each frame the burst's
// window painted, so a loaded machine's slow frames and late timers change
// nothing. A cell's 0.08 s of emission is about half its birth interval, so a
// burst whose cells all started their count at zero shows nothing.
TEST(ConfettiGtk, EverySmallBurstShowsParticlesInItsFirstHalfSecondOfFrames) {
    ASSERT_TRUE(GtkBackend::init());
    GtkBackend backend;
    appkit::install_window_system(backend.windows());
    ManualMainQueue clock_by_frames;
    install_main_queue(clock_by_frames);
    appkit::gtk::GtkLayers layers(clock_by_frames, 20261217);
    appkit::install_layer_system(layers);
    appkit::gtk::GtkReduceMotion motion;
    appkit::install_reduce_motion_setting(motion);
    ASSERT_FALSE(motion.display_should_reduce_motion());
    PBConfetti confetti;

    constexpr int kBursts = 20;
    constexpr int kFrames = 30;
    constexpr double kFrameTime = 1.0 / 60;
    std::vector<Frames> frames(kBursts);
    appkit::WindowRef current;
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    std::vector<Step> steps;
    for (int i = 0; i < kBursts; ++i) {
        steps.push_back(GtkBackend::act([&, i] {
            // Windows 180 x 200 in three rows of seven on a 1440 x 900 screen.
            confetti.burst(PBConfettiStyle::taskDone, {100.0 + 180 * (i % 7), 130.0 + 200 * (i / 7)},
                           std::nullopt, kAccent);
            current = confetti.windows().back();
            Frames& f = frames[static_cast<std::size_t>(i)];
            f.window = GTK_WIDGET(appkit::gtk::gtk_window_of(*current));
            clock = gtk_widget_get_frame_clock(f.window);
            handler = clock ? g_signal_connect(clock, "after-paint", G_CALLBACK(on_painted), &f) : 0;
        }));
        steps.push_back(backend.until("burst " + std::to_string(i) + " looked at", [&, i] {
            Frames& f = frames[static_cast<std::size_t>(i)];
            // Moved on outside the paint, which may order windows out.
            clock_by_frames.advance((f.painted - f.timed) * kFrameTime);
            f.timed = f.painted;
            // Ordered out before its frames were seen: it showed nothing.
            if (clock && !f.particles && f.painted <= kFrames && current->is_visible()) return false;
            if (handler != 0) g_signal_handler_disconnect(clock, handler);
            return true;
        }));
    }
    steps.push_back(GtkBackend::act([&] { clock_by_frames.advance(2); }));
    steps.push_back(backend.until("every window ordered out", [&] { return confetti.windowCount() == 0; }));
    EXPECT_TRUE(backend.play(std::move(steps)));
    for (int i = 0; i < kBursts; ++i)
        EXPECT_TRUE(frames[static_cast<std::size_t>(i)].particles)
            << "burst " << i << " in " << frames[static_cast<std::size_t>(i)].painted << " frames";
}

}  // namespace
}  // namespace pb::macnative
