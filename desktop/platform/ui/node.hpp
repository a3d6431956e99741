#pragma once
// The nodes behind View values. Only the view layer's own sources read these;
// product code builds views through view.hpp.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/view.hpp"

namespace pb::ui {

enum class ShapePaint { foreground_fill, fill, stroke, stroke_border };

namespace node {
struct Empty {};
struct TextLeaf {
    std::string text;
};
struct SymbolLeaf {
    std::string name;
};
struct ShapeLeaf {
    Shape shape;
    ShapePaint paint = ShapePaint::foreground_fill;
    Color color;
    StrokeStyle style;
};
struct ColorLeaf {
    Color color;
};
struct SpacerLeaf {
    std::optional<double> min_length;
};
struct DividerLeaf {};
struct VisualEffect {
    VisualEffectOptions options;
};

struct Stack {
    Axis axis = Axis::vertical;
    HorizontalAlignment h_alignment = HorizontalAlignment::center;  // of a VStack
    VerticalAlignment v_alignment = VerticalAlignment::center;      // of an HStack
    std::optional<double> spacing;
};
struct ZStackNode {
    Alignment alignment;
};
struct GroupNode {};
struct Geometry {
    std::function<View(const GeometryProxy&)> make;
};
struct EnvReader {
    std::function<View(const Environment&)> make;
};
struct Scroll {
    bool shows_indicators = true;
    double offset = 0;
};

struct Padding {
    EdgeInsets insets;
};
struct Frame {
    FrameSpec desc;
};
struct FixedSize {
    bool horizontal = true;
    bool vertical = true;
};
struct Offset {
    double x = 0;
    double y = 0;
};
struct Layer {
    View layer;
    Alignment alignment;
    bool above = false;
};
struct Clip {
    Shape shape;
};
struct ShadowNode {
    Color color;
    double radius = 0;
    double x = 0;
    double y = 0;
};
struct Opacity {
    double value = 1;
};
struct Rotation {
    Angle angle;
};
struct Env {
    std::function<void(Environment&)> change;
};
struct ContentShape {
    Shape shape;
};
struct Tap {
    std::function<void()> action;
    int count = 1;
};
struct Drag {
    DragGesture gesture;
};
struct WidgetUrl {
    std::string url;
};
struct Accessibility {
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<bool> hidden;
    std::optional<AccessibilityChildBehavior> element;
};
struct ContainerBackground {
    View background;
    Alignment alignment;
};
struct ButtonNode {
    std::function<void()> action;
};
struct LinkNode {
    std::string destination;
};
}  // namespace node

using NodePayload =
    std::variant<node::Empty, node::TextLeaf, node::SymbolLeaf, node::ShapeLeaf, node::ColorLeaf,
                 node::SpacerLeaf, node::DividerLeaf, node::VisualEffect, node::Stack, node::ZStackNode,
                 node::GroupNode, node::Geometry, node::EnvReader, node::Scroll, node::Padding, node::Frame,
                 node::FixedSize, node::Offset, node::Layer, node::Clip, node::ShadowNode, node::Opacity,
                 node::Rotation, node::Env, node::ContentShape, node::Tap, node::Drag, node::WidgetUrl,
                 node::Accessibility, node::ContainerBackground, node::ButtonNode, node::LinkNode>;

struct Node {
    NodePayload payload;
    // Containers: their children. Modifiers, buttons, links and scroll views:
    // exactly one child, the view they wrap.
    std::vector<View> children;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&payload);
    }
    const View& child() const { return children.front(); }
};

}  // namespace pb::ui
