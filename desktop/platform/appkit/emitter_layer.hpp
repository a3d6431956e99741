#pragma once
// Layer-backed content views and particle emitter layers: the emitter's
// shape, position and size, its cells with every parameter the particles are
// made with, and the bitmap images the cells show (white shapes filled at
// exactly their size, tinted by each cell's colour).
//
// Coordinates are the view's own: origin at its bottom left, y up, so
// particles launched at pi/2 fly upward. Everything here is used on the main
// thread.

#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/geometry.hpp"
#include "platform/appkit/srgb_color.hpp"
#include "platform/appkit/windows.hpp"

namespace pb::appkit {

// A white shape, drawn into an image of exactly its size.
struct FilledShape {
    enum class Kind { rounded_rectangle, oval };
    Kind kind = Kind::rounded_rectangle;
    Size size;
    // Corner radii of a rounded rectangle.
    double radius_x = 0;
    double radius_y = 0;

    friend bool operator==(const FilledShape&, const FilledShape&) = default;
};

// A bitmap image for the rectangle (0, 0, width, height) of a filled shape.
struct BitmapImage {
    FilledShape shape;
    int pixel_width = 0;
    int pixel_height = 0;
};

using BitmapImageRef = std::shared_ptr<const BitmapImage>;

// One kind of particle. The platform keeps some of these in single
// precision; so do we.
struct EmitterCell {
    BitmapImageRef contents;
    SrgbColor color;
    float birth_rate = 0;
    float lifetime = 0;
    float lifetime_range = 0;
    double velocity = 0;
    double velocity_range = 0;
    double emission_longitude = 0;
    double emission_range = 0;
    double y_acceleration = 0;
    double spin = 0;
    double spin_range = 0;
    double scale = 1;
    double scale_range = 0;
    float alpha_speed = 0;
};

enum class EmitterShape { point, line };

struct EmitterDescriptor {
    Rect frame;
    Point position;
    EmitterShape shape = EmitterShape::point;
    // The line's size; a point emitter has none.
    std::optional<Size> size;
    std::vector<EmitterCell> cells;
};

class EmitterLayer {
public:
    virtual ~EmitterLayer() = default;

    virtual const EmitterDescriptor& descriptor() const = 0;
    // Multiplies every cell's birth rate; 0 stops new particles while those
    // in flight live on.
    virtual float birth_rate() const = 0;
    virtual void set_birth_rate(float rate) = 0;
};

using EmitterLayerRef = std::shared_ptr<EmitterLayer>;

// A plain layer-backed view that draws only its sublayers.
class LayerView : public View {
public:
    virtual Rect frame() const = 0;
    // Adds an emitter as a sublayer of the view's layer.
    virtual EmitterLayerRef add_emitter(EmitterDescriptor desc) = 0;
    virtual std::vector<EmitterLayerRef> emitters() const = 0;
};

class LayerSystem {
public:
    virtual ~LayerSystem() = default;

    // A layer-backed view of `frame` for the content of `window`; the caller
    // sets it as the window's content view.
    virtual std::shared_ptr<LayerView> make_layer_view(Window& window, const Rect& frame) = 0;
    // The shape filled white into an image of its size and converted to a
    // bitmap; none when the conversion fails.
    virtual BitmapImageRef make_bitmap(const FilledShape& shape) = 0;
};

// The process-wide layer system, installed once at start-up by the
// executable (or a test) before it is used. layer_system() asserts that one
// is installed.
void install_layer_system(LayerSystem& system);
LayerSystem& layer_system();
bool has_layer_system();

}  // namespace pb::appkit
