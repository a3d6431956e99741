/*
 * Turns one burst request into a borderless window with a particle emitter, then takes it down
 * again through two delayed steps on the main queue. A burst picks the numbers and frame of its
 * style, builds window and view, fills the emitter with cells for the palette and shows the
 * result. The list of live windows gains an entry at each burst and loses it at order-out. It sits
 * in shared state that the last step holds only weakly.
 */
#include "macnative/overlay/confetti.hpp"

#include <algorithm>
#include <numbers>
#include <utility>

#include "core/main_queue.hpp"
#include "platform/appkit/reduce_motion.hpp"

namespace pb::macnative {

namespace {

struct StyleValues {
    float birthRate;
    double velocity;
    double scale;
    double stopAfter;      // seconds until no new particles
    double orderOutAfter;  // seconds until the window goes
};

StyleValues valuesFor(PBConfettiStyle style) {
    // With both images there are 12 cells (6 colours times 2), and the rate counts per cell: 38 a
    // second for 0.16 s gives about 6 particles each, some 73 in all. The taskDone row gives 7 *
    // 0.08 * 12, about 7.
    if (style == PBConfettiStyle::dayDone) return {38, 430, 0.6, 0.16, 3.2};
    return {7, 150, 0.42, 0.08, 1.4};
}

// Can join all spaces, transient, ignored by window cycling, auxiliary in
// full-screen spaces.
constexpr std::uint64_t kConfettiBehaviour = appkit::kCollectionCanJoinAllSpaces |
                                             appkit::kCollectionTransient | appkit::kCollectionIgnoresCycle |
                                             appkit::kCollectionFullScreenAuxiliary;
constexpr int kConfettiLevel = 27;

appkit::Rect windowFrame(PBConfettiStyle style, appkit::Point p, const std::optional<appkit::Rect>& rect) {
    // The point lies 90 from either side, 90 below the top and 110 above the bottom. At velocity
    // 150 and acceleration -620 a particle is far below that bottom after 1.4 s, when the window
    // goes.
    if (style == PBConfettiStyle::taskDone) return {p.x - 90, p.y - 110, 180, 200};
    // Without a rectangle, a 320 by 400 box centred on the point stands in for it.
    const appkit::Rect base = rect.value_or(appkit::Rect{p.x - 160, p.y - 200, 320, 400});
    return base.grown(170, 150);
}

appkit::WindowStyle windowStyle(const appkit::Rect& frame) {
    appkit::WindowStyle s;
    s.content_rect = frame;
    s.style_mask = appkit::kStyleMaskBorderless;
    s.backing = appkit::kBackingStoreBuffered;
    s.defer = false;
    s.opaque = false;
    s.clear_background = true;
    s.has_shadow = false;
    s.ignores_mouse_events = true;
    // The shared references own the window, so closing it must not release it a second time.
    s.released_when_closed = false;
    s.level = kConfettiLevel;
    s.collection_behavior = kConfettiBehaviour;
    // A borderless window never becomes key or main.
    s.can_become_key = false;
    s.can_become_main = false;
    return s;
}

}  // namespace

struct PBConfetti::State {
    std::vector<appkit::WindowRef> windows;

    // The two particle images, made on first use; none when making one failed.
    bool imagesMade = false;
    appkit::BitmapImageRef bar;
    appkit::BitmapImageRef oval;

    void makeImages() {
        if (imagesMade) return;
        // Set before the attempt, so an image that failed is not tried again and later bursts go
        // on with whatever was made.
        imagesMade = true;
        auto& layers = appkit::layer_system();
        bar = layers.make_bitmap({.kind = appkit::FilledShape::Kind::rounded_rectangle,
                                  .size = {10, 5},
                                  .radius_x = 1.2,
                                  .radius_y = 1.2});
        oval = layers.make_bitmap({.kind = appkit::FilledShape::Kind::oval, .size = {7, 7}});
    }
};

PBConfetti::PBConfetti() : m_state(std::make_shared<State>()) {}
PBConfetti::~PBConfetti() = default;

PBConfetti& PBConfetti::shared() {
    // Never destroyed: delayed steps may still be queued at exit.
    static auto* confetti = new PBConfetti();
    return *confetti;
}

std::vector<appkit::SrgbColor> PBConfetti::palette(const appkit::SrgbColor& color) {
    return {
        color,
        {0.98, 0.75, 0.18, 1},
        {0.20, 0.78, 0.53, 1},
        {0.27, 0.62, 0.98, 1},
        {0.96, 0.40, 0.53, 1},
        {0.62, 0.48, 0.98, 1},
    };
}

std::vector<appkit::EmitterCell> PBConfetti::cells(const appkit::SrgbColor& color, float birthRate,
                                                   double velocity, double scale) {
    m_state->makeImages();
    std::vector<appkit::EmitterCell> out;
    for (const auto& image : {m_state->bar, m_state->oval}) {
        // A failed image only thins the burst; with neither image the result is empty.
        if (!image) continue;
        appkit::EmitterCell cell;
        cell.contents = image;
        cell.color = color;
        cell.birth_rate = birthRate;
        cell.lifetime = 2.6f;
        cell.lifetime_range = 0.6f;
        cell.velocity = velocity;
        cell.velocity_range = velocity * 0.45;
        // Straight up, since y grows upwards; the range spreads the directions by about 82
        // degrees, and the negative acceleration then pulls the paper down.
        cell.emission_longitude = std::numbers::pi / 2;
        cell.emission_range = std::numbers::pi / 2.2;
        cell.y_acceleration = -620;
        cell.spin = 3.5;
        cell.spin_range = 7;
        cell.scale = scale;
        cell.scale_range = scale * 0.4;
        // Opacity runs out after about 1 / 0.32 = 3.1 s, close to the longest lifetime of 2.6 +
        // 0.6 = 3.2 s.
        cell.alpha_speed = -0.32f;
        out.push_back(std::move(cell));
    }
    return out;
}

void PBConfetti::burst(PBConfettiStyle style, appkit::Point point, std::optional<appkit::Rect> rect,
                       const appkit::SrgbColor& color) {
    if (appkit::display_should_reduce_motion()) return;
    // Like the controller, the bursts show nothing in a process that has not
    // installed the systems they draw with.
    if (!has_main_queue() || !appkit::has_window_system() || !appkit::has_layer_system()) return;

    const StyleValues values = valuesFor(style);
    const appkit::Rect frame = windowFrame(style, point, rect);
    const appkit::WindowRef window = appkit::window_system().create_window(windowStyle(frame));
    const std::shared_ptr<appkit::LayerView> view =
        appkit::layer_system().make_layer_view(*window, {0, 0, frame.width, frame.height});

    appkit::EmitterDescriptor desc;
    desc.frame = view->frame();
    if (style == PBConfettiStyle::taskDone) {
        desc.shape = appkit::EmitterShape::point;
        // Screen coordinates become view coordinates by subtracting the frame's origin; for this
        // style the result is (90, 110).
        desc.position = {point.x - frame.min_x(), point.y - frame.min_y()};
    } else {
        // The fallback is the frame already grown, so without a rectangle the line lies 24 below
        // the window's own top edge.
        const appkit::Rect src = rect.value_or(frame);
        desc.shape = appkit::EmitterShape::line;
        desc.position = {src.mid_x() - frame.min_x(), src.max_y() - frame.min_y() - 24};
        desc.size = appkit::Size{src.width * 0.6, 1};
    }
    for (const auto& c : palette(color)) {
        for (auto& cell : cells(c, values.birthRate, values.velocity, values.scale))
            desc.cells.push_back(cell);
    }

    window->set_content_view(view);
    const appkit::EmitterLayerRef emitter = view->add_emitter(std::move(desc));
    // Shows the window even while the application is inactive; view and emitter are already in
    // place by then.
    window->order_front_regardless();
    m_state->windows.push_back(window);

    MainQueue& queue = main_queue();
    // Stops new particles only; those already born live on until they fade or the window goes.
    queue.post_after(values.stopAfter, [window, emitter] { emitter->set_birth_rate(0); });
    // The window is captured strongly, so it is ordered out even if the confetti object is gone by
    // then; the weak state merely skips the list update in that case.
    queue.post_after(values.orderOutAfter, [window, weak = std::weak_ptr<State>(m_state)] {
        window->order_out();
        if (const auto state = weak.lock()) std::erase(state->windows, window);
    });
}

std::size_t PBConfetti::windowCount() const {
    return m_state->windows.size();
}

// The reference is to the live list: a later burst or order-out changes it and may invalidate
// iterators, so copy it to keep it across queue steps.
const std::vector<appkit::WindowRef>& PBConfetti::windows() const {
    return m_state->windows;
}

}  // namespace pb::macnative
