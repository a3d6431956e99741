#pragma once
// Headless layers: layer-backed views and emitters kept as recorded state,
// each emitter operation written as one JSON line to a sink
// ({"panel":3,"op":"add_emitter",...}, {"panel":3,"op":"set_birth_rate",...});
// bitmap images that can be told to fail. No particle is drawn.
//
// The headless reduce-motion setting is off until set.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/appkit/emitter_layer.hpp"
#include "platform/appkit/reduce_motion.hpp"

namespace pb::appkit::headless {

class HeadlessLayers final : public LayerSystem {
public:
    using Sink = std::function<void(const std::string&)>;

    HeadlessLayers();
    ~HeadlessLayers() override;
    HeadlessLayers(const HeadlessLayers&) = delete;
    HeadlessLayers& operator=(const HeadlessLayers&) = delete;

    // Where the operation lines go; none drops them.
    void set_sink(Sink sink);
    // Bitmaps of shapes of this kind fail from now on (or succeed again).
    void set_bitmap_fails(FilledShape::Kind kind, bool fails);
    std::size_t bitmaps_made() const;

    std::shared_ptr<LayerView> make_layer_view(Window& window, const Rect& frame) override;
    BitmapImageRef make_bitmap(const FilledShape& shape) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

class HeadlessReduceMotion final : public ReduceMotionSetting {
public:
    void set(bool on) { m_on = on; }
    bool display_should_reduce_motion() const override { return m_on; }

private:
    bool m_on = false;
};

}  // namespace pb::appkit::headless
