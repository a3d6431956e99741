#pragma once
// Layer-backed views and particle emitters on GTK: a layer view is the
// content of its window and draws its emitters' particles, made from their
// cells (image, colour, birth rate, lifetime, velocity, emission angle, y
// acceleration, spin, scale and alpha speed, each with its range), animated
// on a timer at the display's rate until its window is ordered out.

#include <cstdint>
#include <memory>
#include <random>

#include "core/main_queue.hpp"
#include "platform/appkit/emitter_layer.hpp"

namespace pb::appkit::gtk {

class GtkLayers final : public LayerSystem {
public:
    // `queue` gives the time and outlives this object; `seed` starts the
    // random source that every emitter's particles come from.
    explicit GtkLayers(MainQueue& queue, std::uint32_t seed = std::random_device{}());
    ~GtkLayers() override;
    GtkLayers(const GtkLayers&) = delete;
    GtkLayers& operator=(const GtkLayers&) = delete;

    std::shared_ptr<LayerView> make_layer_view(Window& window, const Rect& frame) override;
    BitmapImageRef make_bitmap(const FilledShape& shape) override;

private:
    MainQueue& m_queue;
    std::shared_ptr<std::mt19937> m_seeds;
};

}  // namespace pb::appkit::gtk
