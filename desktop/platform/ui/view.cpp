/*
 * Builds the view tree and does no measuring or drawing. Modifiers pass through wrap(), which puts
 * the existing view under a new node as its only child, while leaves and containers call make()
 * directly. Text and colour settings become stored functions that change an Environment later,
 * when the tree is read. Numbers and text that could upset layout or painting are mostly cleaned
 * on the way in, before they are stored in a node. Because a finished node is const, one subtree
 * can sit under several parents without being copied.
 */
#include "platform/ui/view.hpp"

#include <algorithm>
#include <cassert>

#include <cmath>

#include "core/unicode.hpp"
#include "platform/ui/node.hpp"

namespace pb::ui {

namespace {

// The node can be changed only inside this function; what leaves it is a pointer to const. Views
// may share nodes because of that, so a payload must be complete when it is passed in.
View make(NodePayload payload, std::vector<View> children = {}) {
    auto n = std::make_shared<Node>();
    n->payload = std::move(payload);
    n->children = std::move(children);
    return View(std::shared_ptr<const Node>(std::move(n)));
}

// Numbers computed from outside data may not be finite; such a value means
// the neutral one.
double finite_or(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// The finite check has to come before the limit: max alone would turn a NaN width into 0, hiding
// the line, and let infinity through. A NaN or infinite width becomes 1, a width of -2 becomes 0,
// and a miter limit below 1 becomes 1.
StrokeStyle clean(StrokeStyle s) {
    s.line_width = std::max(0.0, finite_or(s.line_width, 1));
    s.miter_limit = std::max(1.0, finite_or(s.miter_limit, 10));
    return s;
}

// Copies only the child's pointer, so the original view stays usable. The last modifier called is
// the outermost node: in Text(t).padding(8).background(v) the background lies behind the padding
// too.
View wrap(const View& child, NodePayload payload) {
    return make(std::move(payload), {child});
}

// Stores the change without running it. It outlives the modifier call, so the lambdas below
// capture their arguments by value; a reference would dangle by the time the tree is read.
View with_env(const View& child, std::function<void(Environment&)> change) {
    return wrap(child, node::Env{std::move(change)});
}

// Each call adds its own node with one field set. A label followed by a value gives two nested
// nodes, not one merged node, so a reader of the tree has to take both into account.
View accessibility(const View& child, node::Accessibility a) {
    return wrap(child, std::move(a));
}

}  // namespace

// This does not recurse: EmptyView() builds its view from a node pointer, not through this
// constructor.
View::View() : View(EmptyView()) {}
View::View(const Shape& shape) : View(make(node::ShapeLeaf{shape, ShapePaint::foreground_fill, {}, {}})) {}
View::View(const Color& color) : View(make(node::ColorLeaf{color})) {}

// Looks at the outermost node only. An empty view with padding, or a Group without children, is
// not empty by this test.
bool View::is_empty() const {
    return m_node->as<node::Empty>() != nullptr;
}

View View::padding(double length) const {
    return padding(edges::all, length);
}

// Edges not named keep the default inset. The overloads taking a length end in the EdgeInsets one,
// so the check for non-finite lengths lives there alone.
View View::padding(Edges e, double length) const {
    EdgeInsets in;
    if (e.top) in.top = length;
    if (e.leading) in.leading = length;
    if (e.bottom) in.bottom = length;
    if (e.trailing) in.trailing = length;
    return padding(in);
}

View View::padding(EdgeInsets insets) const {
    // A length that is not a number pads nothing.
    for (double* d : {&insets.top, &insets.leading, &insets.bottom, &insets.trailing})
        if (!std::isfinite(*d)) *d = 0;
    // Negative insets are kept on purpose of the check above, which replaces only NaN and
    // infinity: padding(edges::top, -5) reaches the node as -5.
    return wrap(*this, node::Padding{insets});
}

// The assertions look at the values as given, before cleaning, so mixing a fixed length with
// bounds is caught even if one of them is NaN. They vanish when NDEBUG is defined.
View View::frame(const FrameSpec& given) const {
    // A fixed length and flexible bounds on one axis is a programming error.
    assert(!(given.width && (given.min_width || given.ideal_width || given.max_width)));
    assert(!(given.height && (given.min_height || given.ideal_height || given.max_height)));
    // Lengths computed from outside data may come out negative or NaN: a
    // negative length counts as 0, NaN as not given, an infinite fixed or
    // minimum length as not given (only a maximum may be infinite); a
    // minimum above the maximum is lowered to it.
    FrameSpec desc = given;
    enum class Infinity { allowed, dropped };
    auto clean = [](std::optional<double>& v, Infinity rule) {
        if (!v) return;
        if (std::isnan(*v) || (std::isinf(*v) && (rule == Infinity::dropped || *v < 0)))
            v.reset();
        else if (*v < 0)
            v = 0.0;
    };
    clean(desc.width, Infinity::dropped);
    clean(desc.height, Infinity::dropped);
    clean(desc.min_width, Infinity::dropped);
    clean(desc.ideal_width, Infinity::dropped);
    clean(desc.max_width, Infinity::allowed);
    clean(desc.min_height, Infinity::dropped);
    clean(desc.ideal_height, Infinity::dropped);
    clean(desc.max_height, Infinity::allowed);
    // Runs after the cleaning because it relies on it. With a minimum of 200 and a maximum of -5,
    // the maximum has already become 0, so the minimum drops to 0 as well. A NaN would have made
    // the comparison false.
    if (desc.min_width && desc.max_width && *desc.min_width > *desc.max_width)
        desc.min_width = desc.max_width;
    if (desc.min_height && desc.max_height && *desc.min_height > *desc.max_height)
        desc.min_height = desc.max_height;
    return wrap(*this, node::Frame{desc});
}

// Goes through the FrameSpec overload to get the same cleaning: frame(NaN, 14) fixes the height at
// 14 and leaves the width to the child.
View View::frame(double width, double height, Alignment alignment) const {
    FrameSpec desc;
    desc.width = width;
    desc.height = height;
    desc.alignment = alignment;
    return frame(desc);
}

View View::fixed_size(bool horizontal, bool vertical) const {
    return wrap(*this, node::FixedSize{horizontal, vertical});
}

View View::offset(double x, double y) const {
    return wrap(*this, node::Offset{std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0});
}

// The second view is held in the payload, not among the children; the node's only child is the
// view being decorated. The final flag is what tells a background (false) from an overlay (true).
View View::background(const View& view, Alignment alignment) const {
    return wrap(*this, node::Layer{view, alignment, false});
}

View View::background(const Color& color, const Shape& shape) const {
    return background(shape.fill(color));
}

View View::overlay(const View& view, Alignment alignment) const {
    return wrap(*this, node::Layer{view, alignment, true});
}

View View::clip_shape(const Shape& shape) const {
    return wrap(*this, node::Clip{shape});
}

// A negative or non-finite radius becomes 0, and a non-finite offset becomes 0 on its own axis, so
// one bad number does not discard the other.
View View::shadow(const Color& color, double radius, double x, double y) const {
    return wrap(*this, node::ShadowNode{color, finite_or(radius, 0) < 0 ? 0 : finite_or(radius, 0),
                                        finite_or(x, 0), finite_or(y, 0)});
}

View View::opacity(double value) const {
    return wrap(*this, node::Opacity{finite_or(value, 1)});
}

View View::rotation_effect(Angle angle) const {
    return wrap(*this, node::Rotation{Angle{finite_or(angle.radians, 0)}});
}

View View::font(const Font& f) const {
    // Weight and digit settings made further out still apply over this font,
    // as in Text(t).font(f).bold().
    return with_env(*this, [f](Environment& e) { e.font = f; });
}

View View::font_weight(FontWeight weight) const {
    return with_env(*this, [weight](Environment& e) { e.font_weight = weight; });
}

View View::monospaced_digit() const {
    return with_env(*this, [](Environment& e) { e.monospaced_digit = true; });
}

View View::tracking(double points) const {
    return with_env(*this, [points](Environment& e) { e.tracking = points; });
}

// Writes both fields, so a call without a colour also clears a colour already in the environment.
View View::strikethrough(bool active, std::optional<Color> color) const {
    return with_env(*this, [active, color](Environment& e) {
        e.strikethrough = active;
        e.strikethrough_color = color;
    });
}

View View::foreground_style(const Color& color) const {
    return with_env(*this, [color](Environment& e) { e.foreground = color; });
}

// An empty limit is written too, which is how an inner view lifts a limit set further out.
View View::line_limit(std::optional<int> lines) const {
    return with_env(*this, [lines](Environment& e) { e.line_limit = lines; });
}

View View::scales_text_together() const {
    return wrap(*this, node::SharedScale{});
}

View View::minimum_scale_factor(double factor) const {
    return with_env(*this, [factor](Environment& e) { e.minimum_scale_factor = factor; });
}

View View::multiline_text_alignment(TextAlignment alignment) const {
    return with_env(*this, [alignment](Environment& e) { e.multiline_text_alignment = alignment; });
}

View View::color_scheme(ColorScheme scheme) const {
    return with_env(*this, [scheme](Environment& e) { e.color_scheme = scheme; });
}

// Sets only the flag of its own reason and never clears the other, so nested calls with different
// reasons add up.
View View::redacted(RedactionReason reason) const {
    return with_env(*this, [reason](Environment& e) {
        if (reason == RedactionReason::placeholder)
            e.redaction.placeholder = true;
        else
            e.redaction.privacy = true;
    });
}

View View::privacy_sensitive(bool sensitive) const {
    return with_env(*this, [sensitive](Environment& e) { e.privacy_sensitive = sensitive; });
}

View View::dynamic_type_size_cap(DynamicTypeSize cap) const {
    return with_env(*this, [cap](Environment& e) { e.dynamic_type_cap = cap; });
}

View View::environment(std::string key, EnvironmentValue value) const {
    // The lambda owns the key and value and passes them on as const, so they are copied into the
    // map and the change can run more than once. insert_or_assign replaces a value set further
    // out, where a plain insert would keep the old one.
    return with_env(*this, [key = std::move(key), value = std::move(value)](Environment& e) {
        e.custom.insert_or_assign(key, value);
    });
}

View View::environment(std::function<void(Environment&)> change) const {
    return with_env(*this, std::move(change));
}

View View::content_shape(const Shape& shape) const {
    return wrap(*this, node::ContentShape{shape});
}

View View::on_tap_gesture(std::function<void()> action, int count) const {
    return wrap(*this, node::Tap{std::move(action), count});
}

View View::gesture(DragGesture drag) const {
    return wrap(*this, node::Drag{std::move(drag)});
}

View View::widget_url(std::string url) const {
    return wrap(*this, node::WidgetUrl{std::move(url)});
}

View View::accessibility_label(std::string label) const {
    node::Accessibility a;
    a.label = std::move(label);
    return accessibility(*this, std::move(a));
}

View View::accessibility_value(std::string value) const {
    node::Accessibility a;
    a.value = std::move(value);
    return accessibility(*this, std::move(a));
}

View View::accessibility_hidden(bool hidden) const {
    node::Accessibility a;
    a.hidden = hidden;
    return accessibility(*this, std::move(a));
}

View View::accessibility_element(AccessibilityChildBehavior children) const {
    node::Accessibility a;
    a.element = children;
    return accessibility(*this, std::move(a));
}

View View::container_background(const View& background, Alignment alignment) const {
    return wrap(*this, node::ContainerBackground{background, alignment});
}

// Starts a new leaf from the shape with its own colour, unlike the conversion from Shape to View,
// which leaves the colour to the foreground style.
View Shape::fill(const Color& color) const {
    return make(node::ShapeLeaf{*this, ShapePaint::fill, color, {}});
}

View Shape::stroke(const Color& color, double line_width) const {
    // Takes the detour over StrokeStyle so that a bare width is cleaned like a full style.
    StrokeStyle style;
    style.line_width = line_width;
    return stroke(color, style);
}

View Shape::stroke(const Color& color, const StrokeStyle& style) const {
    return make(node::ShapeLeaf{*this, ShapePaint::stroke, color, clean(style)});
}

View Shape::stroke_border(const Color& color, double line_width) const {
    StrokeStyle style;
    style.line_width = line_width;
    return stroke_border(color, style);
}

View Shape::stroke_border(const Color& color, const StrokeStyle& style) const {
    return make(node::ShapeLeaf{*this, ShapePaint::stroke_border, color, clean(style)});
}

// Keeps the shape twice: inside the base view's node as a foreground fill, and in m_shape so that
// fill(), stroke() and trim() start again from the bare outline. View modifiers return a plain
// View, so the shape calls have to come first, as in Circle().trim(0, f).stroke(c).
ShapeView::ShapeView(const Shape& shape) : View(shape), m_shape(shape) {}

ShapeView Rectangle() {
    return Shape::rectangle();
}
ShapeView RoundedRectangle(double corner_radius) {
    return Shape::rounded_rectangle(corner_radius);
}
ShapeView Capsule() {
    return Shape::capsule();
}
ShapeView Circle() {
    return Shape::circle();
}
ShapeView PathShape(std::function<Path(const Rect&)> make, const char* name) {
    return Shape::custom(std::move(make), name);
}

View Text(std::string text) {
    // Text from outside may be ill-formed or hold NUL bytes, which Pango
    // refuses; both become U+FFFD here so measuring and painting agree.
    if (!pb::text::is_valid_utf8(text)) text = pb::text::decode_lossy(text);
    // NUL is valid UTF-8, so the check above lets it pass and it needs this step of its own. Going
    // byte by byte is enough, since a zero byte never occurs inside a longer UTF-8 sequence. Each
    // NUL grows from one byte to three: "a", NUL, "b" goes from 3 bytes to 5.
    if (text.find('\0') != std::string::npos) {
        std::string clean;
        for (char c : text) {
            if (c == '\0')
                clean += "\xEF\xBF\xBD";
            else
                clean += c;
        }
        text = std::move(clean);
    }
    return make(node::TextLeaf{std::move(text)});
}
View Image(std::string system_name) {
    return make(node::SymbolLeaf{std::move(system_name)});
}

View Label(std::string title, std::string system_image) {
    // The spacing of 4 is given here because an empty one would mean default_spacing, which is 8.
    return HStack({.alignment = VerticalAlignment::first_text_baseline, .spacing = 4},
                  {Image(std::move(system_image)), Text(std::move(title))});
}

View Spacer(std::optional<double> min_length) {
    return make(node::SpacerLeaf{min_length});
}
View Divider() {
    return make(node::DividerLeaf{});
}

View EmptyView() {
    // Built once, on first use, and shared by later calls, so default-constructed views cost a
    // pointer copy and no new node.
    static const View empty = make(node::Empty{});
    return empty;
}

View VisualEffectView(VisualEffectOptions options) {
    return make(node::VisualEffect{options});
}

View HStack(std::vector<View> children) {
    return HStack(HStackOptions{}, std::move(children));
}
// Only the alignment across the axis is filled in: vertical for a row, horizontal for a column.
// The other field keeps its default.
View HStack(HStackOptions o, std::vector<View> children) {
    node::Stack s;
    s.axis = Axis::horizontal;
    s.v_alignment = o.alignment;
    s.spacing = o.spacing;
    return make(s, std::move(children));
}
View VStack(std::vector<View> children) {
    return VStack(VStackOptions{}, std::move(children));
}
View VStack(VStackOptions o, std::vector<View> children) {
    node::Stack s;
    s.axis = Axis::vertical;
    s.h_alignment = o.alignment;
    s.spacing = o.spacing;
    return make(s, std::move(children));
}
View ZStack(std::vector<View> children) {
    return ZStack(Alignment::center, std::move(children));
}
View ZStack(Alignment alignment, std::vector<View> children) {
    return make(node::ZStackNode{alignment}, std::move(children));
}
// The children stay together under one node here; a stack takes them as its own only when the tree
// is laid out.
View Group(std::vector<View> children) {
    return make(node::GroupNode{}, std::move(children));
}

// The function is stored, not called, because the size is unknown until layout. Whatever it
// captures by reference must therefore live as long as the view and its copies; the same goes for
// EnvironmentReader.
View GeometryReader(std::function<View(const GeometryProxy&)> content) {
    return make(node::Geometry{std::move(content)});
}

View EnvironmentReader(std::function<View(const Environment&)> content) {
    return make(node::EnvReader{std::move(content)});
}

View ScrollView(View content, bool shows_indicators, double offset) {
    // Only a non-finite offset is replaced. The content's height is not known yet, so the offset
    // cannot be compared with it here.
    return make(node::Scroll{shows_indicators, std::isfinite(offset) ? offset : 0}, {std::move(content)});
}

View Button(std::function<void()> action, View label) {
    // The label becomes the only child and the action sits in the payload, to be run on a tap and
    // not while the tree is built.
    return make(node::ButtonNode{std::move(action)}, {std::move(label)});
}

View Link(std::string destination, View label) {
    return make(node::LinkNode{std::move(destination)}, {std::move(label)});
}

}  // namespace pb::ui
