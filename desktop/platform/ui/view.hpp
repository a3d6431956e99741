#pragma once
// The declarative view tree. A View is an immutable value; every modifier
// returns a new View that wraps the old one, so product code reads like the
// view code it is written from:
//
//   VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, {
//       Text(title).font(Font::system(12, FontWeight::semibold)).line_limit(1),
//       Text(meta).foreground_style(Color::secondary()),
//   })
//   .padding(edges::horizontal, 12)
//   .frame({.max_width = infinity, .alignment = Alignment::leading});
//
// Layout (layout.hpp) reads the tree and never changes it. Views are cheap to
// copy (a shared pointer) and safe to share between threads once built.
//
// How the usual declarations read here:
//   .frame(maxWidth: .infinity, alignment: .leading)
//                          .frame({.max_width = infinity, .alignment = Alignment::leading})
//   .frame(width: 14, height: 14)          .frame(14, 14)
//   .padding(.horizontal, 12)              .padding(edges::horizontal, 12)
//   .padding(.top, -5)                     .padding(edges::top, -5)
//   Spacer(minLength: 0)                   Spacer(0)
//   Color.black.opacity(0.86)              Color::black().opacity(0.86)
//   Color.clear.frame(height: 4)           View(Color::clear()).frame({.height = 4})
//   .background(Capsule().fill(c))         .background(Capsule().fill(c))
//   .background(c, in: Capsule())          .background(c, Capsule())
//   Circle().trim(from: 0, to: f)
//     .stroke(c, style: StrokeStyle(lineWidth: 2, lineCap: .round))
//                          Circle().trim(0, f).stroke(c, {.line_width = 2, .line_cap = LineCap::round})
//   .rotationEffect(.degrees(-90))         .rotation_effect(Angle::degrees(-90))
//   .font(.system(size: 12, weight: .semibold, design: .rounded).monospacedDigit())
//                          .font(Font::system(12, FontWeight::semibold,
//                          FontDesign::rounded).monospaced_digit())
//   .foregroundStyle(.secondary)           .foreground_style(Color::secondary())
//   .lineLimit(nil)                        .line_limit(std::nullopt)
//   .accessibilityElement(children: .combine)
//                          .accessibility_element(AccessibilityChildBehavior::combine)
//   .environment(\.linksEnabled, false)    .environment("linksEnabled", false), read with
//                                          EnvironmentReader([](const Environment& e) { ... })
//   .containerBackground(for: .widget) { Backdrop() }
//                          .container_background(Backdrop())
//   LazyVStack, ForEach                    VStack, ForEach(items, make)
//   Button { } .buttonStyle(.plain)        Button(action, label) (buttons are plain)
//   if cond { A }   inside a stack         cond ? A : EmptyView()

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/shape.hpp"

namespace pb::ui {

struct Node;

// The platform's default spacing between stack children and default padding.
inline constexpr double default_spacing = 8;
inline constexpr double default_padding = 16;

// Fixed (width/height) and flexible (min/ideal/max) frames, per axis: an axis
// with a fixed length is fixed; one with any of min/ideal/max is flexible;
// one with neither takes the child's size.
struct FrameSpec {
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    std::optional<double> min_width = std::nullopt;
    std::optional<double> ideal_width = std::nullopt;
    std::optional<double> max_width = std::nullopt;
    std::optional<double> min_height = std::nullopt;
    std::optional<double> ideal_height = std::nullopt;
    std::optional<double> max_height = std::nullopt;
    Alignment alignment = Alignment::center;
};

struct HStackOptions {
    VerticalAlignment alignment = VerticalAlignment::center;
    std::optional<double> spacing = std::nullopt;  // none: default_spacing
};
struct VStackOptions {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing = std::nullopt;  // none: default_spacing
};

enum class AccessibilityChildBehavior { combine, ignore, contain };

struct DragValue {
    Point start_location;
    Point location;
    Size translation;  // location - start, y pointing down
};

struct DragGesture {
    double minimum_distance = 10;
    std::function<void(const DragValue&)> on_changed = nullptr;
    std::function<void(const DragValue&)> on_ended = nullptr;
};

struct GeometryProxy {
    Size size;
};

// Stand-in for the platform's visual-effect view; drawn as a translucent fill.
enum class Material { hud_window, popover, sidebar, window_background };
enum class BlendingMode { behind_window, within_window };
enum class VisualEffectState { follows_window, active, inactive };
struct VisualEffectOptions {
    Material material = Material::hud_window;
    BlendingMode blending_mode = BlendingMode::behind_window;
    VisualEffectState state = VisualEffectState::active;
};

class View {
public:
    // An empty view: takes no space, and stacks skip it (no spacing).
    View();
    // A shape filled with the foreground style.
    View(const Shape& shape);  // NOLINT: implicit like the platform's shapes
    // A colour view: fills the space it is offered.
    View(const Color& color);  // NOLINT: implicit like the platform's colours

    // ---- layout
    View padding(double length = default_padding) const;
    View padding(Edges edges, double length = default_padding) const;
    View padding(EdgeInsets insets) const;
    View frame(const FrameSpec& desc) const;
    View frame(double width, double height, Alignment alignment = Alignment::center) const;
    // The child takes its ideal size on the axes given: it is proposed
    // nothing there, then laid out at the size it answered.
    View fixed_size(bool horizontal = true, bool vertical = true) const;
    // Moves the drawing (and hit areas), not the layout.
    View offset(double x, double y) const;

    // ---- layers
    View background(const View& view, Alignment alignment = Alignment::center) const;
    // A shape filled with `color` behind the view (background(_:in:)).
    View background(const Color& color, const Shape& shape) const;
    View overlay(const View& view, Alignment alignment = Alignment::center) const;
    View clip_shape(const Shape& shape) const;
    View shadow(const Color& color, double radius, double x = 0, double y = 0) const;
    View opacity(double value) const;
    // Turns the drawing about the view's centre; layout is unchanged.
    View rotation_effect(Angle angle) const;

    // ---- text and colour (inherited by everything inside)
    View font(const Font& font) const;
    View font_weight(FontWeight weight) const;
    View bold() const { return font_weight(FontWeight::bold); }
    View monospaced_digit() const;
    View tracking(double points) const;
    View strikethrough(bool active = true, std::optional<Color> color = std::nullopt) const;
    View foreground_style(const Color& color) const;
    View line_limit(std::optional<int> lines) const;
    View minimum_scale_factor(double factor) const;
    View multiline_text_alignment(TextAlignment alignment) const;
    // The texts inside shrink by one factor: the largest at which none of
    // them is cut, down to the minimum scale factor in effect here, so a
    // number and its unit keep their proportion.
    View scales_text_together() const;

    // ---- environment
    View color_scheme(ColorScheme scheme) const;
    View redacted(RedactionReason reason) const;
    View privacy_sensitive(bool sensitive = true) const;
    // Caps the dynamic type size that text styles scale to.
    View dynamic_type_size_cap(DynamicTypeSize cap) const;
    View environment(std::string key, EnvironmentValue value) const;
    View environment(std::function<void(Environment&)> change) const;

    // ---- interaction
    // The whole shape (in the view's frame) becomes the hit area.
    View content_shape(const Shape& shape) const;
    View on_tap_gesture(std::function<void()> action, int count = 1) const;
    View gesture(DragGesture drag) const;
    // The URL a tap anywhere in the widget opens unless a Link catches it.
    View widget_url(std::string url) const;

    // ---- accessibility (kept in the tree and the dump, never drawn)
    View accessibility_label(std::string label) const;
    View accessibility_value(std::string value) const;
    View accessibility_hidden(bool hidden = true) const;
    View accessibility_element(AccessibilityChildBehavior children) const;

    // ---- widgets
    // The widget container's background (drawn behind the content margins).
    View container_background(const View& background, Alignment alignment = Alignment::center) const;

    bool is_empty() const;
    const Node& node() const { return *m_node; }
    const std::shared_ptr<const Node>& node_ptr() const { return m_node; }
    explicit View(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

private:
    std::shared_ptr<const Node> m_node;
};

// A shape that is also a view (filled with the foreground style), as the
// platform's shapes are: it takes every view modifier, and fill(), stroke(),
// stroke_border(), trim() and inset() of its shape.
class ShapeView : public View {
public:
    ShapeView(const Shape& shape);  // NOLINT: implicit, a shape is a view
    const Shape& shape() const { return m_shape; }
    operator const Shape&() const { return m_shape; }  // NOLINT: usable where a shape is asked for

    ShapeView trim(double from, double to) const { return ShapeView(m_shape.trim(from, to)); }
    ShapeView inset(double amount) const { return ShapeView(m_shape.inset(amount)); }
    View fill(const Color& color) const { return m_shape.fill(color); }
    View stroke(const Color& color, double line_width = 1) const { return m_shape.stroke(color, line_width); }
    View stroke(const Color& color, const StrokeStyle& style) const { return m_shape.stroke(color, style); }
    View stroke_border(const Color& color, double line_width = 1) const {
        return m_shape.stroke_border(color, line_width);
    }
    View stroke_border(const Color& color, const StrokeStyle& style) const {
        return m_shape.stroke_border(color, style);
    }

private:
    Shape m_shape;
};

ShapeView Rectangle();
// Continuous corners are drawn as circular corners (a close approximation).
ShapeView RoundedRectangle(double corner_radius);
ShapeView Capsule();
// The largest circle centred in its frame (diameter = the shorter side).
ShapeView Circle();
// A custom outline made for the rectangle it is laid out in.
ShapeView PathShape(std::function<Path(const Rect&)> make, const char* name = "Path");

// ---- leaves
View Text(std::string text);
// A symbol glyph ("xmark", "checkmark", ...), sized by the font it sits in and
// tinted by the foreground style.
View Image(std::string system_name);
// Icon then title, aligned on the first text baseline.
View Label(std::string title, std::string system_image);
View Spacer(std::optional<double> min_length = std::nullopt);
// A 1-point line across the stack it sits in (horizontal outside stacks).
View Divider();
View EmptyView();
View VisualEffectView(VisualEffectOptions options = {});

// ---- containers
View HStack(std::vector<View> children);
View HStack(HStackOptions options, std::vector<View> children);
View VStack(std::vector<View> children);
View VStack(VStackOptions options, std::vector<View> children);
View ZStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
// A list of views that a stack takes as its own children.
View Group(std::vector<View> children);
template <class Range, class Make>
View ForEach(const Range& items, Make make) {
    std::vector<View> out;
    for (const auto& item : items) out.push_back(make(item));
    return Group(std::move(out));
}
// Takes the whole size it is offered and builds its content from it; the
// content sits at the top leading corner.
View GeometryReader(std::function<View(const GeometryProxy&)> content);
// Builds its content from the environment at layout time (reading custom
// values, the colour scheme or the widget family).
View EnvironmentReader(std::function<View(const Environment&)> content);
// A vertical scroll view: its content gets unlimited height and starts at the
// top; `offset` scrolls it down by that many points.
View ScrollView(View content, bool shows_indicators = true, double offset = 0);

// ---- interaction
// A plain button: no highlight; it catches taps on what its label draws
// unless a content shape says otherwise. The innermost button wins.
View Button(std::function<void()> action, View label);
// A link region: a tap inside the link's frame opens `destination`.
View Link(std::string destination, View label);

}  // namespace pb::ui
