// Layout of view trees by the platform's rules:
//
// - A parent proposes a size per axis (a length, infinity, or nothing for
//   "your ideal size"); the child chooses its own size; the parent places it.
// - Stacks subtract their spacing, then offer the remaining length to their
//   children from the least flexible to the most flexible (flexibility = the
//   length taken when offered infinity minus the length taken when offered
//   zero), each an equal share of what is left. Spacers and infinite frames
//   are the most flexible; spacers set their minimum length aside and share
//   what the other children leave, so a text beside a spacer is not cut at
//   half the stack while a text beside a colour is. The stack hugs its
//   children; its alignment places them across the axis (baseline alignment
//   lines up text baselines). Stacks take the views of a Group as their own,
//   also under environment modifiers and readers, and skip empty views.
// - Shapes, colours and geometry readers take the whole size they are
//   offered (10 points on an axis offered nothing).
// - Frames: a fixed axis proposes and takes its length; a flexible axis
//   proposes the offer clamped to min/max (the ideal when offered nothing)
//   and takes the child's length pushed into [min, max] towards the offer.
// - Padding proposes the offer less the insets and adds them back.
// - Fixed size asks its child for its ideal length on the fixed axes and
//   then lays it out at that length, so a shape in a fixed-height row takes
//   the height its texts give the row.
// - Text wraps at the offered width, keeps to its line limit and to the
//   lines that fit the offered height, shrinks down to its minimum scale
//   factor before it is cut with "…" (layout_text.cpp).
// - Buttons and gestures catch the pointer on what they draw, links and
//   widget URLs on their whole frame (layout_placement.cpp).
//
// Deliberate simplifications: layoutPriority is not offered; rotations do
// not turn hit areas and clips cut them to their bounding rectangle; a ZStack
// or HStack reports the smallest first and the largest last baseline of its
// children that carry a text baseline (its bottom edge when none does); the
// root is centred in the size it is laid out in.
//
// This file holds the engine's caches, the sizing of each node kind and the
// entry points; text fitting, stack arrangement and placement have their own
// files.

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/ui/layout_engine.hpp"

namespace pb::ui {

double h_factor(HorizontalAlignment a) {
    switch (a) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            return 0.5;
        case HorizontalAlignment::trailing:
            return 1;
    }
    return 0.5;
}

double v_factor(VerticalAlignment a) {
    switch (a) {
        case VerticalAlignment::top:
        case VerticalAlignment::first_text_baseline:
        case VerticalAlignment::last_text_baseline:
            return 0;
        case VerticalAlignment::center:
            return 0.5;
        case VerticalAlignment::bottom:
            return 1;
    }
    return 0.5;
}

Point align_in(Size outer, Size inner, Alignment a) {
    return {(outer.width - inner.width) * h_factor(a.horizontal),
            (outer.height - inner.height) * v_factor(a.vertical)};
}

std::optional<double> less(std::optional<double> q, double d) {
    if (!q) return q;
    if (std::isinf(*q)) return q;
    return std::max(0.0, *q - d);
}

Engine::Engine(const Environment& root, TextMeasurer& measurer) : m_measurer(measurer) {
    m_envs.push_back(std::make_shared<const Environment>(root));
}

int Engine::derive(int parent, const Node* n, const node::Env& e) {
    const auto key = std::make_pair(parent, n);
    const auto it = m_env_children.find(key);
    if (it != m_env_children.end()) return it->second;
    auto child = std::make_shared<Environment>(env(parent));
    if (e.change) e.change(*child);
    m_envs.push_back(std::move(child));
    const int id = static_cast<int>(m_envs.size() - 1);
    m_env_children.emplace(key, id);
    return id;
}

const View& Engine::built_reader(const Node* n, int env_id, const node::EnvReader& r) {
    const auto key = std::make_pair(env_id, n);
    auto it = m_readers.find(key);
    if (it == m_readers.end()) it = m_readers.emplace(key, r.make ? r.make(env(env_id)) : EmptyView()).first;
    return it->second;
}

const View& Engine::built_geometry(const Node* n, int env_id, Size size, const node::Geometry& g) {
    const auto key = std::make_tuple(env_id, n, size.width, size.height);
    auto it = m_geometries.find(key);
    if (it == m_geometries.end())
        it = m_geometries.emplace(key, g.make ? g.make(GeometryProxy{size}) : EmptyView()).first;
    return it->second;
}

Measured Engine::measure(const View& v, Ctx c, ProposedSize p) {
    const Key key{&v.node(),
                  c.env,
                  c.axis ? static_cast<int>(*c.axis) + 1 : 0,
                  p.width ? 1 : 0,
                  p.width.value_or(0),
                  p.height ? 1 : 0,
                  p.height.value_or(0)};
    const auto it = m_cache.find(key);
    if (it != m_cache.end()) return it->second;
    Measured m = compute(v, c, p);
    m_cache.emplace(key, m);
    return m;
}

// The size of one node for one proposal, by node kind. Every kind has an
// overload here, so a kind added without a sizing rule does not compile.
struct Engine::Sizer {
    Engine& engine;
    const Node& n;
    Ctx c;
    ProposedSize p;

    Measured child(Ctx cc) const { return engine.measure(n.child(), cc, p); }

    Measured greedy() const {
        Measured m;
        m.size = {p.width.value_or(kUnspecifiedGreedy), p.height.value_or(kUnspecifiedGreedy)};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    }

    Measured operator()(const node::Empty&) const { return {}; }
    Measured operator()(const node::TextLeaf& t) const { return engine.measure_text(t.text, c, p); }
    Measured operator()(const node::SymbolLeaf& s) const { return engine.measure_symbol(s.name, c); }

    template <OneOf<node::ShapeLeaf, node::ColorLeaf, node::VisualEffect, node::Geometry> Kind>
    Measured operator()(const Kind&) const {
        return greedy();
    }

    Measured operator()(const node::SpacerLeaf& sp) const {
        Measured m;
        const double min_len = sp.min_length.value_or(default_spacing);
        if (c.axis == Axis::horizontal)
            m.size = {std::max(min_len, p.width.value_or(min_len)), 0};
        else if (c.axis == Axis::vertical)
            m.size = {0, std::max(min_len, p.height.value_or(min_len))};
        else
            m.size = {p.width.value_or(0), p.height.value_or(0)};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    }

    Measured operator()(const node::DividerLeaf&) const {
        Measured m;
        if (c.axis == Axis::horizontal)
            m.size = {1, p.height.value_or(0)};
        else
            m.size = {p.width.value_or(0), 1};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    }

    Measured operator()(const node::Stack& s) const { return engine.arrange_stack(n, s, c, p).measured; }
    Measured operator()(const node::ZStackNode& z) const {
        return engine.arrange_zstack(n, z.alignment, c, p).measured;
    }
    // A group outside a stack lays its views out like a VStack.
    Measured operator()(const node::GroupNode&) const {
        return engine.arrange_stack(n, node::Stack{}, c, p).measured;
    }
    Measured operator()(const node::EnvReader& r) const {
        return engine.measure(engine.built_reader(&n, c.env, r), c, p);
    }

    Measured operator()(const node::Scroll&) const {
        const Measured content =
            engine.measure(n.child(), Ctx{c.env, Axis::vertical}, ProposedSize{p.width, std::nullopt});
        Measured m;
        m.size = {p.width.value_or(content.size.width), p.height.value_or(content.size.height)};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    }

    Measured operator()(const node::Padding& pad) const {
        const EdgeInsets& in = pad.insets;
        const Measured cm = engine.measure(
            n.child(), c,
            ProposedSize{less(p.width, in.leading + in.trailing), less(p.height, in.top + in.bottom)});
        Measured m;
        m.size = {std::max(0.0, cm.size.width + in.leading + in.trailing),
                  std::max(0.0, cm.size.height + in.top + in.bottom)};
        m.first_baseline = cm.first_baseline + in.top;
        m.last_baseline = cm.last_baseline + in.top;
        m.first_from_text = cm.first_from_text;
        m.last_from_text = cm.last_from_text;
        m.truncated = cm.truncated;
        return m;
    }

    Measured operator()(const node::Frame& f) const {
        const auto [cp, size] = engine.frame_sizes(f, p, n.child(), c);
        const Measured cm = engine.measure(n.child(), c, cp);
        const Point off = align_in(size, cm.size, f.desc.alignment);
        Measured m;
        m.size = size;
        m.first_baseline = off.y + cm.first_baseline;
        m.last_baseline = off.y + cm.last_baseline;
        m.first_from_text = cm.first_from_text;
        m.last_from_text = cm.last_from_text;
        m.truncated = cm.truncated;
        return m;
    }

    Measured operator()(const node::FixedSize& fs) const {
        return engine.measure(n.child(), c, engine.fixed_proposal(fs, n.child(), c, p));
    }

    Measured operator()(const node::Env& e) const { return child(Ctx{engine.derive(c.env, &n, e), c.axis}); }
    Measured operator()(const node::SharedScale&) const {
        return child(Ctx{engine.shared_scale_env(n, c, p), c.axis});
    }

    // Modifiers that take their child's size.
    template <OneOf<node::Offset, node::Layer, node::Clip, node::ShadowNode, node::Opacity, node::Rotation,
                    node::ContentShape, node::Tap, node::Drag, node::WidgetUrl, node::Accessibility,
                    node::ContainerBackground, node::ButtonNode, node::LinkNode>
                  Kind>
    Measured operator()(const Kind&) const {
        return child(c);
    }
};

Measured Engine::compute(const View& v, Ctx c, ProposedSize p) {
    static_assert(VisitsEveryNodeKind<Sizer>, "a node kind has no sizing rule");
    const Node& n = v.node();
    return std::visit(Sizer{*this, n, c, p}, n.payload);
}

// The child's proposal and the frame's own size for one axis each.
std::pair<ProposedSize, Size> Engine::frame_sizes(const node::Frame& f, ProposedSize p, const View& child,
                                                  Ctx c) {
    const FrameSpec& s = f.desc;
    struct AxisSpec {
        std::optional<double> fixed, min, ideal, max;
    };
    auto child_proposal = [](const AxisSpec& a, std::optional<double> q) -> std::optional<double> {
        if (a.fixed) return a.fixed;
        if (!a.min && !a.ideal && !a.max) return q;
        if (!q) return a.ideal;
        double v = *q;
        if (a.min) v = std::max(v, *a.min);
        if (a.max) v = std::min(v, *a.max);
        return v;
    };
    auto result = [](const AxisSpec& a, std::optional<double> q, double child_len) {
        if (a.fixed) return *a.fixed;
        if (!a.min && !a.ideal && !a.max) return child_len;
        if (!q && a.ideal) {
            double v = *a.ideal;
            if (a.min) v = std::max(v, *a.min);
            if (a.max) v = std::min(v, *a.max);
            return v;
        }
        const double proposed = q.value_or(child_len);
        double r = child_len;
        if (a.min) r = std::max(*a.min, std::min(r, proposed));
        if (a.max) r = std::min(*a.max, std::max(r, proposed));
        return r;
    };
    const AxisSpec w{s.width, s.min_width, s.ideal_width, s.max_width};
    const AxisSpec h{s.height, s.min_height, s.ideal_height, s.max_height};
    const ProposedSize cp{child_proposal(w, p.width), child_proposal(h, p.height)};
    const Measured cm = measure(child, c, cp);
    return {cp, Size{result(w, p.width, cm.size.width), result(h, p.height, cm.size.height)}};
}

int Engine::shared_scale_env(const Node& n, Ctx c, ProposedSize p) {
    auto at = [&](double scale) {
        const auto key = std::make_tuple(c.env, &n, scale);
        auto it = m_scaled_envs.find(key);
        if (it == m_scaled_envs.end()) {
            auto scaled = std::make_shared<Environment>(env(c.env));
            scaled->shared_text_scale = scale;
            m_envs.push_back(std::move(scaled));
            it = m_scaled_envs.emplace(key, static_cast<int>(m_envs.size() - 1)).first;
        }
        return it->second;
    };
    auto cut = [&](int id) { return measure(n.child(), Ctx{id, c.axis}, p).truncated; };
    const int whole = at(1.0);
    const double factor = std::clamp(env(c.env).minimum_scale_factor, 0.01, 1.0);
    if (!cut(whole) || factor >= 1.0) return whole;
    int best = at(factor);
    if (cut(best)) return best;
    // The largest scale at which nothing is cut, as text fitting searches it.
    double lo = factor, hi = 1.0;
    for (int i = 0; i < 10; ++i) {
        const double mid = (lo + hi) / 2;
        const int id = at(mid);
        if (cut(id)) {
            hi = mid;
        } else {
            lo = mid;
            best = id;
        }
    }
    return best;
}

// The child is asked for its ideal size on the fixed axes, then laid out at
// that size: a flexible shape beside a text in a fixed-height row takes the
// text's height rather than the height offered to the row.
ProposedSize Engine::fixed_proposal(const node::FixedSize& fs, const View& child, Ctx c, ProposedSize p) {
    const ProposedSize ideal{fs.horizontal ? std::nullopt : p.width, fs.vertical ? std::nullopt : p.height};
    const Size s = measure(child, c, ideal).size;
    return ProposedSize{fs.horizontal ? std::optional<double>(s.width) : p.width,
                        fs.vertical ? std::optional<double>(s.height) : p.height};
}

namespace {

double finite_or(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

LayoutResult layout(const View& view, Size size, const Environment& environment, TextMeasurer& measurer) {
    Engine engine(environment, measurer);
    const ProposedSize p{size.width, size.height};
    const Measured m = engine.measure(view, Ctx{}, p);
    LayoutResult result;
    result.size = size;
    result.root.kind = "root";
    result.root.frame = {0, 0, size.width, size.height};
    const Point origin{(size.width - finite_or(m.size.width, size.width)) / 2,
                       (size.height - finite_or(m.size.height, size.height)) / 2};
    engine.place(view, Ctx{}, origin, p, result.root);
    result.draws = engine.take_draws();
    result.regions = engine.take_regions();
    return result;
}

Size measure(const View& view, ProposedSize proposal, const Environment& environment,
             TextMeasurer& measurer) {
    Engine engine(environment, measurer);
    return engine.measure(view, Ctx{}, proposal).size;
}

}  // namespace pb::ui
