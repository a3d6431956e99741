#pragma once
// The nodes behind View values. Only the view layer's own sources read these;
// product code builds views through view.hpp.

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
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
// The texts inside shrink by one factor (scales_text_together()).
struct SharedScale {};
}  // namespace node

using NodePayload =
    std::variant<node::Empty, node::TextLeaf, node::SymbolLeaf, node::ShapeLeaf, node::ColorLeaf,
                 node::SpacerLeaf, node::DividerLeaf, node::VisualEffect, node::Stack, node::ZStackNode,
                 node::GroupNode, node::Geometry, node::EnvReader, node::Scroll, node::Padding, node::Frame,
                 node::FixedSize, node::Offset, node::Layer, node::Clip, node::ShadowNode, node::Opacity,
                 node::Rotation, node::Env, node::ContentShape, node::Tap, node::Drag, node::WidgetUrl,
                 node::Accessibility, node::ContainerBackground, node::ButtonNode, node::LinkNode,
                 node::SharedScale>;

// Lets one overload of a visitor over NodePayload serve a list of node kinds
// that share a rule, without a catch-all that would let a new kind through
// unnoticed: every kind is named somewhere, or std::visit does not compile.
template <class T, class... Kinds>
concept OneOf = (std::same_as<T, Kinds> || ...);

template <class Visitor, class Payload>
inline constexpr bool visits_every_kind = false;
template <class Visitor, class... Kinds>
inline constexpr bool visits_every_kind<Visitor, std::variant<Kinds...>> =
    (std::is_invocable_v<Visitor, const Kinds&> && ...);
// Whether `Visitor` has an overload for every node kind; visitors assert it
// so that a kind added without its rule fails with their own message.
template <class Visitor>
concept VisitsEveryNodeKind = visits_every_kind<Visitor, NodePayload>;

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
