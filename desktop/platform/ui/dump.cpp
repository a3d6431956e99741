/*
 * Turns laid-out trees and draw lists into text that can be compared. A recursive walk writes one
 * line or one JSON object per node, parent before children, and asks each node for its attributes.
 * Those come from a visitor that std::visit runs over the payload of the node's source view; it
 * reads the payload, the environment and the measured results and gathers name and value pairs,
 * and attributes stored on the node itself follow after them. The search methods compare the same
 * strings, before any quoting. Draw lists have a separate printer that indents by group depth.
 */
#include "platform/ui/dump.hpp"

#include <cmath>
#include <variant>

#include "core/json/writer.hpp"
#include "platform/ui/format.hpp"
#include "platform/ui/layout_text.hpp"
#include "platform/ui/node.hpp"
#include "platform/ui/symbols.hpp"

namespace pb::ui {

namespace {

std::string num(double v) {
    return format_number(v);
}

// The switch has no default, so a compiler can warn when an enumerator is added without a name;
// the return after it covers only values outside the enum.
const char* to_string(HorizontalAlignment a) {
    switch (a) {
        case HorizontalAlignment::leading:
            return "leading";
        case HorizontalAlignment::center:
            return "center";
        case HorizontalAlignment::trailing:
            return "trailing";
    }
    return "center";
}

const char* to_string(VerticalAlignment a) {
    switch (a) {
        case VerticalAlignment::top:
            return "top";
        case VerticalAlignment::center:
            return "center";
        case VerticalAlignment::bottom:
            return "bottom";
        case VerticalAlignment::first_text_baseline:
            return "firstTextBaseline";
        case VerticalAlignment::last_text_baseline:
            return "lastTextBaseline";
    }
    return "center";
}

// Horizontal part first, so Alignment::top_leading prints as "leading/top".
std::string to_string(Alignment a) {
    return std::string(to_string(a.horizontal)) + "/" + to_string(a.vertical);
}

const char* to_string(AccessibilityChildBehavior b) {
    switch (b) {
        case AccessibilityChildBehavior::combine:
            return "combine";
        case AccessibilityChildBehavior::ignore:
            return "ignore";
        case AccessibilityChildBehavior::contain:
            return "contain";
    }
    return "contain";
}

const char* to_string(bool b) {
    return b ? "true" : "false";
}

// The attributes of one laid-out node, read from its view's node, the
// environment it was laid out in and what measuring found. Every node kind
// has an overload, so a kind added without its dump does not compile.
class Attributes {
public:
    // Dereferences the environment pointer at once, so the caller must have checked it, as
    // attributes() does. The node and the environment are held by reference and must outlive this
    // object.
    explicit Attributes(const LayoutNode& laid_out) : m_laid_out(laid_out), m_env(*laid_out.environment) {}

    // Callable on an rvalue only, because it moves the gathered list out and the visitor is spent
    // afterwards.
    std::vector<LayoutAttribute> take() && { return std::move(m_out); }

    // ---- leaves
    void operator()(const node::TextLeaf&) {
        // Without a text layout there is no run or metrics to read, so the leaf reports nothing at
        // all.
        if (!m_laid_out.text) return;
        const TextLayout& t = *m_laid_out.text;
        const Rgba color = foreground(m_env);
        add_text("text", t.run.text);
        add("font", describe(t.run.font));
        add("color", to_hex(color));
        // From here on an attribute appears only when it differs from the plain case, which keeps
        // ordinary text lines short. A missing lineLimit therefore means unlimited and a missing
        // scale means the text was not shrunk.
        if (m_env.line_limit) add("lineLimit", std::to_string(*m_env.line_limit));
        if (t.scale < 1) add("scale", num(t.scale));
        if (t.metrics.truncated) add("truncated", "true");
        if (t.run.tracking != 0) add("tracking", num(t.run.tracking));
        if (t.run.strikethrough) add("strikethrough", to_hex(strikethrough_color(m_env)));
        // Leading is the unprinted default, so only two values are left to tell apart here.
        if (t.run.alignment != TextAlignment::leading)
            add("alignment", t.run.alignment == TextAlignment::center ? "center" : "trailing");
        if (m_env.privacy_sensitive) add("privacySensitive", "true");
        if (text_redacted(m_env)) add("redacted", "true");
    }
    void operator()(const node::SymbolLeaf& s) {
        add_text("name", s.name);
        add("font", describe(m_env.resolved_font()));
        add("color", to_hex(foreground(m_env)));
        if (!is_known_symbol(s.name)) add("unknown", "true");
        // A symbol looks at the placeholder reason alone; the privacy reason concerns only texts,
        // which go through text_redacted() instead.
        if (m_env.redaction.placeholder) add("redacted", "true");
    }
    void operator()(const node::ShapeLeaf& s) {
        // The paint kind becomes the attribute's name and the colour its value, so a search for a
        // stroked shape asks for "stroke", not for a paint attribute.
        const char* paint = s.paint == ShapePaint::stroke          ? "stroke"
                            : s.paint == ShapePaint::stroke_border ? "strokeBorder"
                                                                   : "fill";
        add(paint, to_hex(shape_color(s, m_env)));
        if (is_stroke(s.paint)) add("lineWidth", num(s.style.line_width));
        if (s.shape.kind() == Shape::Kind::rounded_rectangle) add("radius", num(s.shape.corner_radius()));
        // The full outline runs from 0 to 1 and is not printed. A shape trimmed to its first
        // quarter gives "trim=0-0.25".
        if (s.shape.trim_from() != 0 || s.shape.trim_to() != 1)
            add("trim", num(s.shape.trim_from()) + "-" + num(s.shape.trim_to()));
        if (s.shape.inset_amount() != 0) add("inset", num(s.shape.inset_amount()));
    }
    // The colour is resolved for the node's colour scheme, so the same view can dump differently
    // in light and dark.
    void operator()(const node::ColorLeaf& c) { add("color", to_hex(c.color.resolve(m_env.color_scheme))); }
    void operator()(const node::DividerLeaf&) {
        add("color", to_hex(Color::separator().resolve(m_env.color_scheme)));
    }
    void operator()(const node::VisualEffect& fx) {
        // Only one material and one state have names here; the rest share "other", so a dump
        // cannot tell them apart.
        add("material", fx.options.material == Material::hud_window ? "hudWindow" : "other");
        add("state", fx.options.state == VisualEffectState::active ? "active" : "other");
        add("color", to_hex(visual_effect_color(fx.options, m_env)));
    }
    void operator()(const node::SpacerLeaf& sp) {
        if (sp.min_length) add("minLength", num(*sp.min_length));
    }

    // ---- containers
    void operator()(const node::Stack& s) {
        // A stack aligns its children across its axis: a horizontal one uses the vertical
        // alignment, a vertical one the horizontal.
        add("alignment", s.axis == Axis::horizontal ? to_string(s.v_alignment) : to_string(s.h_alignment));
        // The default is filled in, so the dump shows the spacing in effect and a change of
        // default_spacing shows up in it.
        add("spacing", num(s.spacing.value_or(default_spacing)));
    }
    void operator()(const node::ZStackNode& z) { add("alignment", to_string(z.alignment)); }
    void operator()(const node::Scroll& sc) {
        // The content height is a result of layout and so comes from the laid-out node, while the
        // other values come from the view's node.
        add("contentHeight", num(m_laid_out.content_height));
        add("indicators", to_string(sc.shows_indicators));
        if (sc.offset != 0) add("offset", num(sc.offset));
    }

    // ---- modifiers
    void operator()(const node::Padding& pad) {
        const EdgeInsets& in = pad.insets;
        // Order is top, leading, bottom, trailing: insets of 8 above and below and 12 at the sides
        // print as "8,12,8,12".
        add("insets", num(in.top) + "," + num(in.leading) + "," + num(in.bottom) + "," + num(in.trailing));
    }
    void operator()(const node::Frame& f) {
        // Lengths that were never set are skipped, so a printed 0 is a real request for zero. An
        // infinite maximum prints as "maxWidth=inf".
        const FrameSpec& s = f.desc;
        add_given("width", s.width);
        add_given("height", s.height);
        add_given("minWidth", s.min_width);
        add_given("idealWidth", s.ideal_width);
        add_given("maxWidth", s.max_width);
        add_given("minHeight", s.min_height);
        add_given("idealHeight", s.ideal_height);
        add_given("maxHeight", s.max_height);
        if (!(s.alignment == Alignment::center)) add("alignment", to_string(s.alignment));
    }
    void operator()(const node::FixedSize& fs) {
        add("axes", fs.horizontal && fs.vertical ? "both" : fs.horizontal ? "horizontal" : "vertical");
    }
    void operator()(const node::Offset& off) { add("by", num(off.x) + "," + num(off.y)); }
    void operator()(const node::Layer& layer) {
        if (!(layer.alignment == Alignment::center)) add("alignment", to_string(layer.alignment));
    }
    void operator()(const node::Clip& clip) {
        add("shape", clip.shape.name());
        if (clip.shape.kind() == Shape::Kind::rounded_rectangle)
            add("radius", num(clip.shape.corner_radius()));
    }
    void operator()(const node::ShadowNode& sh) {
        add("color", to_hex(sh.color.resolve(m_env.color_scheme)));
        add("radius", num(sh.radius));
        add("x", num(sh.x));
        add("y", num(sh.y));
    }
    void operator()(const node::Opacity& op) { add("value", num(op.value)); }
    // Angles are stored in radians but dumped in degrees; rounding to two decimals hides the
    // conversion error, so 45 degrees prints as "45".
    void operator()(const node::Rotation& rot) { add("degrees", num(rot.angle.radians * 180.0 / M_PI)); }
    void operator()(const node::Tap& tap) { add("count", std::to_string(tap.count)); }
    void operator()(const node::Drag& drag) {
        // The value holds an equals sign but no space, so it stays unquoted:
        // "drag=minimumDistance=10".
        add("drag", "minimumDistance=" + num(drag.gesture.minimum_distance));
    }
    void operator()(const node::WidgetUrl& url) { add_text("url", url.url); }
    void operator()(const node::LinkNode& link) { add_text("url", link.destination); }
    void operator()(const node::Accessibility& a) {
        if (a.label) add_text("label", *a.label);
        if (a.value) add_text("value", *a.value);
        // Tests whether the optional is set, not its value, so an explicit false prints as
        // "hidden=false" and differs from no setting.
        if (a.hidden) add("hidden", to_string(*a.hidden));
        if (a.element) add("element", to_string(*a.element));
    }

    // Kinds whose node carries nothing to print, and kinds that leave no node
    // of their own (their views are dumped in their place).
    template <OneOf<node::Geometry, node::ContentShape, node::ButtonNode, node::Empty, node::GroupNode,
                    node::EnvReader, node::Env, node::ContainerBackground, node::SharedScale>
                  Kind>
    void operator()(const Kind&) {}

private:
    // A keyword or number, printed as it is.
    void add(std::string name, std::string value) {
        // The false is the quoted flag. The text dump still quotes such a value if it contains a
        // space; see value_text().
        m_out.push_back({std::move(name), std::move(value), false});
    }
    // A text from the view, printed quoted.
    void add_text(std::string name, std::string value) {
        m_out.push_back({std::move(name), std::move(value), true});
    }
    void add_given(const char* name, const std::optional<double>& value) {
        if (value) add(name, num(*value));
    }

    const LayoutNode& m_laid_out;
    const Environment& m_env;
    std::vector<LayoutAttribute> m_out;
};

// Quotes view texts, and also keywords with a space in them, so that spaces outside quotes
// separate attributes. A font value such as "system 13 regular" is quoted this way.
std::string value_text(const LayoutAttribute& a) {
    if (!a.quoted && a.value.find(' ') == std::string::npos) return a.value;
    return quoted_text(a.value);
}

// Rounds to two decimals as format_number() does, but keeps a number for JSON. -0.004 rounds to
// negative zero, which compares equal to 0 and is returned as plain 0.0.
double rounded(double v) {
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0 ? 0.0 : r;
}

// Writes one object and recurses for the children. Each begin call must meet its end call before
// the function returns, or the parent's array would be left open.
void json_node(const LayoutNode& n, json::Writer& w) {
    w.begin_object();
    w.key("kind").string(n.kind);
    w.key("frame").begin_array();
    for (double v : {n.frame.x, n.frame.y, n.frame.width, n.frame.height}) w.number(rounded(v));
    w.end_array();
    // Kept in a local because each call to attributes() runs the visitor again, and the list is
    // needed for both the empty check and the loop.
    const std::vector<LayoutAttribute> attributes = n.attributes();
    if (!attributes.empty()) {
        w.key("attributes").begin_object();
        // Values are written as JSON strings, numbers included, and without the quotes that the
        // text dump adds; the quoted flag plays no part here.
        for (const auto& a : attributes) w.key(a.name).string(a.value);
        w.end_object();
    }
    if (!n.children.empty()) {
        w.key("children").begin_array();
        for (const auto& c : n.children) json_node(c, w);
        w.end_array();
    }
    w.end_object();
}

// Appends to one shared string in preorder, so a node's line comes directly before those of its
// subtree. At depth 2 a line starts with four spaces.
void dump_node(const LayoutNode& n, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += n.kind;
    out += " (" + format_number(n.frame.x) + "," + format_number(n.frame.y) + " " +
           format_number(n.frame.width) + "x" + format_number(n.frame.height) + ")";
    for (const auto& a : n.attributes()) out += " " + a.name + "=" + value_text(a);
    out += '\n';
    for (const auto& c : n.children) dump_node(c, depth + 1, out);
}

std::string rect_text(const Rect& r) {
    return "(" + format_number(r.x) + "," + format_number(r.y) + " " + format_number(r.width) + "x" +
           format_number(r.height) + ")";
}

// Preorder search that includes the starting node. The pointers refer into the tree itself, so
// they are valid only while the tree lives and its child lists are unchanged.
void collect(const LayoutNode& n, std::string_view kind, std::vector<const LayoutNode*>& out) {
    if (n.kind == kind) out.push_back(&n);
    for (const auto& c : n.children) collect(c, kind, out);
}

}  // namespace

std::vector<LayoutAttribute> LayoutNode::attributes() const {
    static_assert(VisitsEveryNodeKind<Attributes&>, "a node kind has no dump attributes");
    // Both pointers are needed for the visitor; a node lacking either one has only the attributes
    // stored on it.
    if (!source || !environment) return given_attributes;
    Attributes out(*this);
    std::visit(out, source->payload);
    std::vector<LayoutAttribute> all = std::move(out).take();
    // Stored attributes go last. When a name occurs twice, attribute() returns the visitor's value
    // because it stops at the first match.
    all.insert(all.end(), given_attributes.begin(), given_attributes.end());
    return all;
}

// Rebuilds the whole list on every call. The list is a temporary that lives until the loop ends,
// so its string can be moved out.
std::string LayoutNode::attribute(std::string_view name) const {
    for (auto& a : attributes())
        if (a.name == name) return std::move(a.value);
    return {};
}

std::vector<const LayoutNode*> LayoutNode::find_all(std::string_view wanted) const {
    std::vector<const LayoutNode*> out;
    collect(*this, wanted, out);
    return out;
}

// Returns the first match in preorder, or null. A node without the attribute reads as an empty
// string, so searching for an empty value also matches nodes that lack it.
const LayoutNode* LayoutNode::find(std::string_view wanted, std::string_view name,
                                   std::string_view value) const {
    for (const LayoutNode* n : find_all(wanted))
        if (n->attribute(name) == value) return n;
    return nullptr;
}

std::string dump(const LayoutNode& root) {
    std::string out;
    dump_node(root, 0, out);
    return out;
}

std::string dump(const LayoutResult& result) {
    return dump(result.root);
}

std::string dump_json(const LayoutNode& root) {
    json::Writer w;
    json_node(root, w);
    return std::move(w).take();
}

std::string describe(const DrawList& list) {
    std::string out;
    int depth = 0;
    for (const auto& cmd : list) {
        // The depth drops before the line is written, so "end" lines up with its "group" while the
        // commands between them sit two spaces deeper.
        if (std::holds_alternative<EndGroupCommand>(cmd)) --depth;
        // Clamped because a surplus end command makes the depth negative, and the cast to size_t
        // would turn that into an enormous count.
        out.append(static_cast<std::size_t>(std::max(depth, 0)) * 2, ' ');
        if (const auto* f = std::get_if<FillCommand>(&cmd)) {
            out += "fill " + rect_text(f->path.bounds()) + " " + to_hex(f->color);
        } else if (const auto* s = std::get_if<StrokeCommand>(&cmd)) {
            out += "stroke " + rect_text(s->path.bounds()) + " " + to_hex(s->color) +
                   " width=" + format_number(s->style.line_width);
        } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
            out += "text " + rect_text(t->frame) + " \"" + t->run.text + "\" " + describe(t->run.font) + " " +
                   to_hex(t->color);
        } else if (const auto* y = std::get_if<SymbolCommand>(&cmd)) {
            out += "symbol " + rect_text(y->box) + " " + y->name + " " + to_hex(y->color);
        } else if (const auto* g = std::get_if<BeginGroupCommand>(&cmd)) {
            out += "group " + rect_text(g->bounds);
            // Group effects are printed only when they are present or change something, so a plain
            // group shows just its bounds.
            if (g->opacity != 1) out += " opacity=" + format_number(g->opacity);
            if (g->clip) out += " clip";
            if (g->shadow)
                out += " shadow=" + to_hex(g->shadow->color) + "/" + format_number(g->shadow->radius);
            if (g->rotation) out += " rotation=" + format_number(g->rotation->radians * 180.0 / M_PI);
            // Raised after the group's own line is built, so only the following commands are
            // indented.
            ++depth;
        } else {
            // Reached by whatever the branches above do not match, so a new command kind needs its
            // own branch or it would print as "end".
            out += "end";
        }
        out += '\n';
    }
    return out;
}

}  // namespace pb::ui
