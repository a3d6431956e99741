/*
 * Stands in for the layer system without drawing: adding an emitter or setting its birth rate
 * becomes one JSON line handed to a sink. The layer system, its views and their emitters share one
 * state, so a sink set later also receives lines from views and emitters that already exist.
 * Bitmaps carry only their shape and pixel size, and can be made to fail by kind.
 */
#include "platform/appkit/headless/headless_layers.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/json/writer.hpp"

namespace pb::appkit::headless {

// Held by shared pointer from every view and emitter, so these can still record after the layer
// system itself is gone.
struct HeadlessLayers::State {
    Sink sink;
    std::set<FilledShape::Kind> failing;
    std::size_t bitmaps = 0;

    void record(std::string line) const {
        // Without a sink the line is dropped.
        if (sink) sink(line);
    }
};

namespace {

// A single-precision value as its shortest decimal text reads, so 2.6f is
// written 2.6 rather than 2.5999999046325684.
double shortest(float value) {
    char text[32];
    // The text is not null-terminated, so the parse is bounded by the end pointer; 32 characters
    // hold the shortest form of any float.
    const auto end = std::to_chars(text, text + sizeof text, value);
    double out = 0;
    std::from_chars(text, end.ptr, out);
    return out;
}

const char* image_name(const BitmapImageRef& image) {
    // A null image is what make_bitmap returns for a failing kind, so a cell built from it is
    // still recorded, as "none".
    if (!image) return "none";
    return image->shape.kind == FilledShape::Kind::oval ? "oval" : "bar";
}

void write_cell(json::Writer& w, const EmitterCell& c) {
    w.begin_object();
    w.key("image").string(image_name(c.contents));
    w.key("color").begin_array();
    w.number(c.color.red).number(c.color.green).number(c.color.blue).number(c.color.alpha);
    w.end_array();
    // Single-precision fields go through shortest(); the others are written as they are.
    w.key("birth_rate").number(shortest(c.birth_rate));
    w.key("lifetime").number(shortest(c.lifetime));
    w.key("lifetime_range").number(shortest(c.lifetime_range));
    w.key("velocity").number(c.velocity);
    w.key("velocity_range").number(c.velocity_range);
    w.key("emission_longitude").number(c.emission_longitude);
    w.key("emission_range").number(c.emission_range);
    w.key("y_acceleration").number(c.y_acceleration);
    w.key("spin").number(c.spin);
    w.key("spin_range").number(c.spin_range);
    w.key("scale").number(c.scale);
    w.key("scale_range").number(c.scale_range);
    w.key("alpha_speed").number(shortest(c.alpha_speed));
    w.end_object();
}

class HeadlessEmitter final : public EmitterLayer {
public:
    HeadlessEmitter(std::shared_ptr<HeadlessLayers::State> state, int window, EmitterDescriptor desc)
        : m_state(std::move(state)), m_window(window), m_desc(std::move(desc)) {}

    const EmitterDescriptor& descriptor() const override { return m_desc; }
    float birth_rate() const override { return m_rate; }
    void set_birth_rate(float rate) override {
        // The exact value is kept for birth_rate(); only the recorded text is shortened. The
        // initial rate of 1 is never recorded by itself.
        m_rate = rate;
        json::Writer w;
        w.begin_object().key("panel").integer(m_window).key("op").string("set_birth_rate");
        w.key("rate").number(shortest(rate));
        w.end_object();
        m_state->record(std::move(w).take());
    }

private:
    std::shared_ptr<HeadlessLayers::State> m_state;
    int m_window;
    EmitterDescriptor m_desc;
    float m_rate = 1;
};

class HeadlessLayerView final : public LayerView {
public:
    HeadlessLayerView(std::shared_ptr<HeadlessLayers::State> state, int window, Rect frame)
        : m_state(std::move(state)), m_window(window), m_frame(frame) {}

    Rect frame() const override { return m_frame; }

    EmitterLayerRef add_emitter(EmitterDescriptor desc) override {
        // The line is written before the descriptor is moved into the emitter, since the cells are
        // read from it here.
        json::Writer w;
        w.begin_object().key("panel").integer(m_window).key("op").string("add_emitter");
        w.key("shape").string(desc.shape == EmitterShape::line ? "line" : "point");
        w.key("x").number(desc.position.x).key("y").number(desc.position.y);
        // An emitter without a size has neither key, rather than zeros.
        if (desc.size) w.key("width").number(desc.size->width).key("height").number(desc.size->height);
        w.key("cells").begin_array();
        for (const auto& cell : desc.cells) write_cell(w, cell);
        w.end_array();
        w.end_object();
        m_state->record(std::move(w).take());

        auto emitter = std::make_shared<HeadlessEmitter>(m_state, m_window, std::move(desc));
        // The view keeps a reference too, so the emitter lives at least as long as the view even
        // if the caller drops it.
        m_emitters.push_back(emitter);
        return emitter;
    }

    std::vector<EmitterLayerRef> emitters() const override { return m_emitters; }

private:
    std::shared_ptr<HeadlessLayers::State> m_state;
    int m_window;
    Rect m_frame;
    std::vector<EmitterLayerRef> m_emitters;
};

}  // namespace

HeadlessLayers::HeadlessLayers() : m_state(std::make_shared<State>()) {}
HeadlessLayers::~HeadlessLayers() = default;

void HeadlessLayers::set_sink(Sink sink) {
    m_state->sink = std::move(sink);
}

void HeadlessLayers::set_bitmap_fails(FilledShape::Kind kind, bool fails) {
    if (fails) {
        // Kinds are kept as a set: failing one twice is the same as once, and a single call with
        // false clears it.
        m_state->failing.insert(kind);
    } else {
        m_state->failing.erase(kind);
    }
}

std::size_t HeadlessLayers::bitmaps_made() const {
    return m_state->bitmaps;
}

std::shared_ptr<LayerView> HeadlessLayers::make_layer_view(Window& window, const Rect& frame) {
    // Only the window's number is kept, so the view does not depend on the window staying alive.
    return std::make_shared<HeadlessLayerView>(m_state, window.number(), frame);
}

BitmapImageRef HeadlessLayers::make_bitmap(const FilledShape& shape) {
    // A refused bitmap returns before the counter, so bitmaps_made() counts successes only.
    if (m_state->failing.count(shape.kind) != 0) return nullptr;
    ++m_state->bitmaps;
    auto image = std::make_shared<BitmapImage>();
    image->shape = shape;
    // Fractional sizes round up so the shape fits: 2.5 by 6 becomes 3 by 6 pixels.
    image->pixel_width = static_cast<int>(std::ceil(shape.size.width));
    image->pixel_height = static_cast<int>(std::ceil(shape.size.height));
    return image;
}

}  // namespace pb::appkit::headless
