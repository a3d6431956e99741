/*
 * Simulates particles on the CPU and turns them into draw commands. A view's timer only asks for a
 * repaint; the repaint calls draw(), which advances each emitter in small steps up to the current
 * time and then emits its particles. Births build up as fractions per cell and become particles
 * when they reach one. All views of one GtkLayers share the random source that seeds their
 * emitters, so the order in which emitters are added decides their seeds.
 */
#include "platform/appkit/gtk/gtk_layers.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "platform/appkit/gtk/gtk_windows.hpp"
#include "platform/ui/shape.hpp"

namespace pb::appkit::gtk {

namespace {

// More particles than any burst keeps alive at once.
constexpr std::size_t kParticleLimit = 4000;
// Longer gaps between frames are simulated as this much time.
constexpr double kLongestStep = 0.1;

// Four cubic curves, one per quarter, starting at the right end. `k` sets how far the control
// points stand from each quarter's ends, as a share of the radius: a 20 by 10 rectangle at the
// origin has its first control point at (20, 7.76).
ui::Path ellipse(const ui::Rect& r) {
    constexpr double k = 0.5522847498;
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const double rx = r.width / 2, ry = r.height / 2;
    ui::Path p;
    p.move_to({cx + rx, cy});
    p.cubic_curve_to({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p.cubic_curve_to({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p.cubic_curve_to({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p.cubic_curve_to({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p.close();
    return p;
}

// `cell` indexes the descriptor's cells, so that list must keep its order while particles live.
// `age` and `life` are in seconds.
struct Particle {
    std::size_t cell = 0;
    double x = 0, y = 0;  // the view's own points, y up
    double vx = 0, vy = 0;
    double angle = 0, spin = 0;
    double scale = 1;
    double alpha = 1;
    double age = 0, life = 1;
};

// Owns the particles of one emitter. Time comes in from two sides: step() is told its time by the
// view, while set_birth_rate() reads the queue's clock, and both meet in accrue().
class GtkEmitter final : public EmitterLayer {
public:
    // Each cell's first particle comes at a random phase of its birth
    // interval: a burst shorter than one interval still shows some.
    GtkEmitter(EmitterDescriptor descriptor, const MainQueue& queue, std::uint32_t seed)
        : m_descriptor(std::move(descriptor)), m_queue(queue), m_accrued(queue.uptime()), m_random(seed) {
        // With a phase of 0.7 and 10 births a second, the first particle is due after 0.03
        // seconds.
        std::uniform_real_distribution<double> phase(0.0, 1.0);
        m_pending.reserve(m_descriptor.cells.size());
        for (std::size_t i = 0; i < m_descriptor.cells.size(); ++i) m_pending.push_back(phase(m_random));
    }

    const EmitterDescriptor& descriptor() const override { return m_descriptor; }
    float birth_rate() const override { return m_rate; }
    // The births up to now count at the rate they came at.
    void set_birth_rate(float rate) override {
        // Must come before the new rate is stored, or the time already passed would be counted at
        // the new rate. A whole birth counted here still appears at the next step, even when the
        // new rate is 0.
        accrue(m_queue.uptime());
        m_rate = rate;
    }

    bool live() const { return m_rate > 0 || !m_particles.empty(); }

    // Moves the particles by `dt` and makes those born up to `now`.
    void step(double dt, double now) {
        // Velocity changes before position, so the acceleration already acts on this step's
        // movement.
        for (auto& p : m_particles) {
            const EmitterCell& c = m_descriptor.cells[p.cell];
            p.vy += c.y_acceleration * dt;
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            p.angle += p.spin * dt;
            p.alpha += static_cast<double>(c.alpha_speed) * dt;
            p.age += dt;
        }
        // Dead particles go before births, which frees places under the limit. The newborn are
        // added last, so they are neither moved nor aged in the step that makes them.
        std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.life || p.alpha <= 0; });
        accrue(now);
        for (std::size_t i = 0; i < m_descriptor.cells.size(); ++i) {
            while (m_pending[i] >= 1) {
                // The birth is used up even when the limit leaves no room, so no backlog bursts
                // out once places are free.
                m_pending[i] -= 1;
                if (m_particles.size() < kParticleLimit) m_particles.push_back(spawn(i));
            }
        }
    }

    void draw(ui::DrawList& out, double height) const {
        for (const auto& p : m_particles) {
            const EmitterCell& c = m_descriptor.cells[p.cell];
            if (!c.contents) continue;
            const FilledShape& shape = c.contents->shape;
            const double w = shape.size.width * p.scale, h = shape.size.height * p.scale;
            // Written as negations so that NaN sizes are skipped too.
            if (!(w > 0) || !(h > 0)) continue;
            // The rectangle is centred on the particle and turned to y down: with a height of 200,
            // a particle at y 50 that is 10 high starts at 145.
            const ui::Rect r{p.x - w / 2, height - p.y - h / 2, w, h};
            const ui::Path path = shape.kind == FilledShape::Kind::oval
                                      ? ellipse(r)
                                      : ui::Shape::rounded_rectangle(shape.radius_x * p.scale).path(r);
            ui::BeginGroupCommand group;
            group.bounds = r;
            // A positive alpha speed can carry alpha above 1.
            group.opacity = std::clamp(p.alpha, 0.0, 1.0);
            // y up in the layer, y down in the draw list: the turn flips.
            group.rotation = ui::Angle{-p.angle};
            out.emplace_back(std::move(group));
            out.emplace_back(
                ui::FillCommand{path, ui::Rgba{c.color.red, c.color.green, c.color.blue, c.color.alpha}});
            out.emplace_back(ui::EndGroupCommand{});
        }
    }

private:
    void accrue(double now) {
        const double dt = now - m_accrued;
        // A time at or before the last one counted adds nothing, so repeated calls do no harm, nor
        // do steps that lie before the emitter was made.
        if (!(dt > 0)) return;
        // Moves on even while the rate is 0, so a pause is not made up for later.
        m_accrued = now;
        for (std::size_t i = 0; i < m_descriptor.cells.size(); ++i) {
            const double rate = static_cast<double>(m_descriptor.cells[i].birth_rate) * m_rate;
            // 50 births a second add about 0.42 in a step of 1/120 second; starting from 0, the
            // third step reaches 1.25 and releases one particle.
            if (rate > 0) m_pending[i] += rate * dt;
        }
    }

    // A uniform offset either side of zero. A zero, negative or NaN range gives 0 without drawing
    // a random number.
    double spread(double range) {
        if (!(range > 0)) return 0;
        return std::uniform_real_distribution<double>(-range, range)(m_random);
    }

    Particle spawn(std::size_t i) {
        const EmitterCell& c = m_descriptor.cells[i];
        Particle p;
        p.cell = i;
        p.x = m_descriptor.position.x;
        p.y = m_descriptor.position.y;
        if (m_descriptor.shape == EmitterShape::line && m_descriptor.size)
            p.x += spread(m_descriptor.size->width / 2);
        // The floor keeps a wide lifetime range from giving a zero or negative life.
        p.life = std::max(0.05, static_cast<double>(c.lifetime) + spread(c.lifetime_range));
        const double speed = c.velocity + spread(c.velocity_range);
        // The emission range is the whole width of the cone, hence the half; the other ranges are
        // spread to both sides in full.
        const double direction = c.emission_longitude + spread(c.emission_range / 2);
        p.vx = speed * std::cos(direction);
        p.vy = speed * std::sin(direction);
        p.spin = c.spin + spread(c.spin_range);
        // Starts at any angle of the full turn.
        p.angle = spread(3.14159265358979323846);
        // A scale cut to 0 is never drawn, but the particle still lives and counts towards the
        // limit.
        p.scale = std::max(0.0, c.scale + spread(c.scale_range));
        p.alpha = c.color.alpha;
        return p;
    }

    EmitterDescriptor m_descriptor;
    const MainQueue& m_queue;
    float m_rate = 1;
    // The time up to which births are counted in `m_pending`.
    double m_accrued;
    // One entry per cell, in the same order: births due but not yet made, fraction included.
    std::vector<double> m_pending;
    std::vector<Particle> m_particles;
    std::mt19937 m_random;
};

// Emitters are stepped only from draw(), so a view that is not repainted stands still. It must be
// owned by a shared_ptr, because start() calls weak_from_this().
class GtkLayerView final : public LayerView,
                           public GtkDrawnContent,
                           public std::enable_shared_from_this<GtkLayerView> {
public:
    GtkLayerView(MainQueue& queue, Window& window, Rect frame, std::shared_ptr<std::mt19937> seeds)
        : m_queue(queue), m_window(&window), m_frame(frame), m_seeds(std::move(seeds)) {}
    ~GtkLayerView() override {
        // The timer's weak pointer is deleted by its destroy notification, which this removal
        // triggers.
        if (m_timer != 0) g_source_remove(m_timer);
    }

    Rect frame() const override { return m_frame; }

    EmitterLayerRef add_emitter(EmitterDescriptor desc) override {
        auto emitter = std::make_shared<GtkEmitter>(std::move(desc), m_queue, (*m_seeds)());
        m_emitters.push_back(emitter);
        // Lets the first frame cover the time since the first emitter was added.
        if (m_last < 0) m_last = m_queue.uptime();
        start();
        return emitter;
    }

    std::vector<EmitterLayerRef> emitters() const override { return {m_emitters.begin(), m_emitters.end()}; }

    ui::DrawList draw(ui::Size size) override {
        const double now = m_queue.uptime();
        // Caps how far particles move after a stall: a gap of 3 seconds moves them by 0.1.
        double dt = m_last < 0 ? 0 : std::min(now - m_last, kLongestStep);
        m_last = now;
        double t = now - dt;
        while (dt > 0) {
            // Small steps keep the motion close to the same at different frame rates. A gap of
            // 0.02 seconds becomes two steps of 1/120 and one of about 0.0033.
            const double step = std::min(dt, 1.0 / 120);
            dt -= step;
            // The last step uses `now` itself, so rounding errors in the sum do not shift the
            // birth clock.
            t = dt > 0 ? t + step : now;
            for (auto& e : m_emitters) e->step(step, t);
        }
        ui::DrawList out;
        for (const auto& e : m_emitters) e->draw(out, size.height);
        return out;
    }

private:
    void start() {
        if (m_timer != 0) return;
        // The timer holds the view weakly, so a running animation does not keep it alive.
        auto* weak = new std::weak_ptr<GtkLayerView>(weak_from_this());
        m_timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, 16,
            +[](gpointer data) -> gboolean {
                auto self = static_cast<std::weak_ptr<GtkLayerView>*>(data)->lock();
                if (!self) return G_SOURCE_REMOVE;
                return self->tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            weak, +[](gpointer data) { delete static_cast<std::weak_ptr<GtkLayerView>*>(data); });
    }

    bool tick() {
        // Animated until the window is ordered out.
        if (!m_window->is_visible()) {
            // Returning false ends the source, so its id must be cleared: start() would otherwise
            // take the timer as running, and the destructor would remove a source that is gone.
            m_timer = 0;
            return false;
        }
        queue_repaint(*m_window);
        return true;
    }

    MainQueue& m_queue;
    // Not owned; the window must still exist whenever the timer fires.
    Window* m_window;
    Rect m_frame;
    std::shared_ptr<std::mt19937> m_seeds;
    std::vector<std::shared_ptr<GtkEmitter>> m_emitters;
    // Uptime of the last frame; negative until a first emitter or frame sets it.
    double m_last = -1;
    guint m_timer = 0;
};

}  // namespace

GtkLayers::GtkLayers(MainQueue& queue, std::uint32_t seed)
    : m_queue(queue), m_seeds(std::make_shared<std::mt19937>(seed)) {}
GtkLayers::~GtkLayers() = default;

std::shared_ptr<LayerView> GtkLayers::make_layer_view(Window& window, const Rect& frame) {
    return std::make_shared<GtkLayerView>(m_queue, window, frame, m_seeds);
}

// Rasterises nothing: the shape is kept and filled as a path when particles are drawn. Sizes that
// are not positive give null, and fractional ones round up, so a width of 10.2 reports 11 pixels.
BitmapImageRef GtkLayers::make_bitmap(const FilledShape& shape) {
    if (!(shape.size.width > 0) || !(shape.size.height > 0)) return nullptr;
    auto image = std::make_shared<BitmapImage>();
    image->shape = shape;
    image->pixel_width = static_cast<int>(std::ceil(shape.size.width));
    image->pixel_height = static_cast<int>(std::ceil(shape.size.height));
    return image;
}

}  // namespace pb::appkit::gtk
