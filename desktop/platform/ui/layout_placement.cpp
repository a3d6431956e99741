// Placement: puts each view at its origin in the laid-out tree, adds what it
// draws to the draw list and opens the hit regions of buttons, gestures and
// links. The tree records the node, its environment and what measuring found;
// the dump derives the attributes it prints from them (dump.cpp).
//
// Hit areas: buttons and gestures catch the pointer on what they draw (and
// on content shapes), links and widget URLs on their whole frame, always
// within the clips around them.

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/ui/layout_engine.hpp"
#include "platform/ui/symbols.hpp"

namespace pb::ui {

namespace {

Path rect_path(const Rect& r) {
    return Shape::rectangle().path(r);
}

}  // namespace

// Places one node by its kind. Every kind has an overload here, so a kind
// added without placement does not compile.
class Engine::Placer {
public:
    // Measures the view with the same context and proposal its parent used, so the result normally
    // comes from the engine's cache and the frame matches the space the parent set aside. The
    // references kept here only need to last for one call of Engine::place.
    Placer(Engine& engine, const View& v, Ctx c, Point origin, ProposedSize p, LayoutNode& parent)
        : m_engine(engine),
          m_view(v),
          m_node(v.node()),
          m_ctx(c),
          m_origin(origin),
          m_proposal(p),
          m_parent(parent),
          m_measured(engine.measure(v, c, p)),
          m_frame{origin.x, origin.y, m_measured.size.width, m_measured.size.height},
          m_env(engine.env(c.env)) {}

    // ---- leaves
    void operator()(const node::Empty&) {}
    // Measuring must have left a layout in the measurement, because it is dereferenced here
    // without a check. The tree node shares that layout through its pointer.
    void operator()(const node::TextLeaf&) {
        LayoutNode& out = node_out("Text");
        out.text = m_measured.text;
        place_text(*m_measured.text);
    }
    void operator()(const node::SymbolLeaf& s) {
        node_out("Image");
        place_symbol(s.name);
    }
    void operator()(const node::ShapeLeaf& s) {
        node_out(s.shape.name());
        const Rgba color = shape_color(s, m_env);
        // A fully transparent shape keeps its node in the tree but adds no draw command, and
        // therefore no hit area for the buttons around it.
        if (color.a <= 0) return;
        if (is_stroke(s.paint)) {
            const Shape shape =
                s.paint == ShapePaint::stroke_border ? s.shape.inset(s.style.line_width / 2) : s.shape;
            Path path = shape.path(m_frame);
            const Rect b = path.bounds();
            const double hw = s.style.line_width / 2;
            emit(StrokeCommand{std::move(path), color, s.style},
                 Rect{b.x - hw, b.y - hw, b.width + 2 * hw, b.height + 2 * hw});
        } else {
            Path path = s.shape.path(m_frame);
            const Rect b = path.bounds();
            emit(FillCommand{std::move(path), color}, b);
        }
    }
    void operator()(const node::ColorLeaf& col) {
        node_out("Color");
        const Rgba color = col.color.resolve(m_env.color_scheme);
        if (color.a > 0) emit(FillCommand{rect_path(m_frame), color}, m_frame);
    }
    void operator()(const node::VisualEffect& fx) {
        node_out("VisualEffectView");
        emit(FillCommand{rect_path(m_frame), visual_effect_color(fx.options, m_env)}, m_frame);
    }
    // A spacer leaves a node but draws nothing, so a button around it does not catch the pointer
    // there unless a content shape covers the place.
    void operator()(const node::SpacerLeaf&) { node_out("Spacer"); }
    void operator()(const node::DividerLeaf&) {
        node_out("Divider");
        emit(FillCommand{rect_path(m_frame), Color::separator().resolve(m_env.color_scheme)}, m_frame);
    }

    // ---- containers
    void operator()(const node::Stack& s) {
        LayoutNode& out = node_out(s.axis == Axis::horizontal ? "HStack" : "VStack");
        // The arrangement is worked out again from the same node, context and proposal, so it
        // agrees with the measured frame, and child measurements already made are answered by the
        // cache.
        place_arranged(m_engine.arrange_stack(m_node, s, m_ctx, m_proposal), s.axis, out);
    }
    // A group's views are placed as a VStack's, into the group's parent.
    void operator()(const node::GroupNode&) {
        // Groups inside a stack are dissolved by flatten and do not get here; this serves a group
        // placed directly, such as one under a padding.
        place_arranged(m_engine.arrange_stack(m_node, node::Stack{}, m_ctx, m_proposal), Axis::vertical,
                       m_parent);
    }
    void operator()(const node::ZStackNode& z) {
        LayoutNode& out = node_out("ZStack");
        // The children sit in no stack axis here, as in arrange_zstack. Passing another axis would
        // look up different measurements from the ones the offsets were computed with.
        place_arranged(m_engine.arrange_zstack(m_node, z.alignment, m_ctx, m_proposal), std::nullopt, out);
    }
    void operator()(const node::Geometry& g) {
        LayoutNode& out = node_out("GeometryReader");
        const Size size = m_measured.size;
        // The reader's own size is settled first and the content is then built for it. The content
        // goes to the reader's origin, whatever size it takes itself.
        const View& content = m_engine.built_geometry(&m_node, m_ctx.env, size, g);
        m_engine.place(content, Ctx{m_ctx.env, std::nullopt}, m_origin, ProposedSize{size.width, size.height},
                       out);
    }
    void operator()(const node::EnvReader& r) {
        m_engine.place(m_engine.built_reader(&m_node, m_ctx.env, r), m_ctx, m_origin, m_proposal, m_parent);
    }
    void operator()(const node::Scroll& sc) {
        LayoutNode& out = node_out("ScrollView");
        // The content is offered the scroll view's width but no height, so it reports the height
        // it wants. Measuring and placing both use this proposal and must keep doing so, or the
        // content height and offset limit would not fit what is placed.
        const ProposedSize cp{m_measured.size.width, std::nullopt};
        const Ctx cc{m_ctx.env, Axis::vertical};
        const Measured content = m_engine.measure(m_node.child(), cc, cp);
        out.content_height = content.size.height;
        begin_clip(rect_path(m_frame));
        // The offset stays between 0 and the hidden height. Content 500 high in a frame 200 high
        // allows 300, so an offset of 350 moves the content up by 300; content shorter than the
        // frame stays at the top.
        const double max_offset = std::max(0.0, content.size.height - m_frame.height);
        m_engine.place(m_node.child(), cc, {m_origin.x, m_origin.y - std::clamp(sc.offset, 0.0, max_offset)},
                       cp, out);
        end_clip();
    }

    // ---- modifiers that move or size their child
    void operator()(const node::Padding& pad) {
        const EdgeInsets& in = pad.insets;
        LayoutNode& out = node_out("padding");
        // The child is offered what the insets leave: 100 wide with 10 leading and 10 trailing
        // offers 80 and moves the child right by 10. An axis with no proposal still has none.
        m_engine.place(m_node.child(), m_ctx, {m_origin.x + in.leading, m_origin.y + in.top},
                       ProposedSize{less(m_proposal.width, in.leading + in.trailing),
                                    less(m_proposal.height, in.top + in.bottom)},
                       out);
    }
    void operator()(const node::Frame& f) {
        LayoutNode& out = node_out("frame");
        // The frame's size and the child's proposal are separate results, so the child may come
        // out smaller or larger than the frame. It is measured with the proposal it is then placed
        // with, which makes the alignment offset fit.
        const auto [cp, size] = m_engine.frame_sizes(f, m_proposal, m_node.child(), m_ctx);
        const Measured cm = m_engine.measure(m_node.child(), m_ctx, cp);
        const Point off = align_in(size, cm.size, f.desc.alignment);
        m_engine.place(m_node.child(), m_ctx, {m_origin.x + off.x, m_origin.y + off.y}, cp, out);
    }
    void operator()(const node::FixedSize& fs) {
        LayoutNode& out = node_out("fixedSize");
        m_engine.place(m_node.child(), m_ctx, m_origin,
                       m_engine.fixed_proposal(fs, m_node.child(), m_ctx, m_proposal), out);
    }
    void operator()(const node::Offset& off) {
        LayoutNode& out = node_out("offset");
        // Only the child moves. The node recorded for the offset keeps the frame at the unshifted
        // origin, while drawing and hit areas follow the child.
        m_engine.place(m_node.child(), m_ctx, {m_origin.x + off.x, m_origin.y + off.y}, m_proposal, out);
    }
    void operator()(const node::Layer& layer) {
        LayoutNode& out = node_out(layer.above ? "overlay" : "background");
        // The layer is offered the size this view ended up with, not the proposal the view
        // received, and it belongs to no stack axis.
        const ProposedSize lp{m_measured.size.width, m_measured.size.height};
        const Ctx lc{m_ctx.env, std::nullopt};
        const Measured lm = m_engine.measure(layer.layer, lc, lp);
        const Point lo = align_in(m_measured.size, lm.size, layer.alignment);
        const Point layer_origin{m_origin.x + lo.x, m_origin.y + lo.y};
        // Draw commands are appended in painting order, so a background has to be placed before
        // the child and an overlay after it. Their hit regions enter the list in the same order.
        if (!layer.above) m_engine.place(layer.layer, lc, layer_origin, lp, out);
        place_child(out);
        if (layer.above) m_engine.place(layer.layer, lc, layer_origin, lp, out);
    }

    // ---- modifiers that draw their child as a group
    void operator()(const node::Clip& clip) {
        LayoutNode& out = node_out("clipShape");
        begin_clip(clip.shape.path(m_frame));
        place_child(out);
        end_clip();
    }
    void operator()(const node::ShadowNode& sh) {
        LayoutNode& out = node_out("shadow");
        BeginGroupCommand group = group_here();
        group.shadow = ShadowSpec{sh.color.resolve(m_env.color_scheme), sh.radius, sh.x, sh.y};
        place_in_group(std::move(group), out);
    }
    void operator()(const node::Opacity& op) {
        LayoutNode& out = node_out("opacity");
        BeginGroupCommand group = group_here();
        // Values outside 0 to 1 are clamped, so 1.5 draws as 1. The child is placed even at 0, so
        // its hit areas are recorded as usual.
        group.opacity = std::clamp(op.value, 0.0, 1.0);
        place_in_group(std::move(group), out);
    }
    void operator()(const node::Rotation& rot) {
        LayoutNode& out = node_out("rotationEffect");
        BeginGroupCommand group = group_here();
        // The angle only reaches the draw group; the frames in the tree and the hit areas inside
        // remain unrotated.
        group.rotation = rot.angle;
        place_in_group(std::move(group), out);
    }

    // ---- modifiers that catch the pointer
    void operator()(const node::ContentShape&) {
        LayoutNode& out = node_out("contentShape");
        // The frame is added to the regions already open around this view. Buttons and gestures
        // further in are not open yet, so they find it through the content shape stack, which must
        // be popped once the child is placed.
        add_area(m_frame);
        m_engine.m_content_shapes.push_back(m_frame);
        place_child(out);
        m_engine.m_content_shapes.pop_back();
    }
    void operator()(const node::Tap& tap) {
        LayoutNode& out = node_out("onTapGesture");
        HitRegion r = region_here(HitRegion::Kind::tap);
        r.action = tap.action;
        r.tap_count = tap.count;
        place_in_region(std::move(r), out);
    }
    void operator()(const node::Drag& drag) {
        LayoutNode& out = node_out("gesture");
        HitRegion r = region_here(HitRegion::Kind::drag);
        r.drag = drag.gesture;
        place_in_region(std::move(r), out);
    }
    void operator()(const node::ButtonNode& button) {
        LayoutNode& out = node_out("Button");
        HitRegion r = region_here(HitRegion::Kind::button);
        r.action = button.action;
        place_in_region(std::move(r), out);
    }
    void operator()(const node::WidgetUrl& url) {
        LayoutNode& out = node_out("widgetURL");
        // The region is added before the child is placed, so regions of buttons inside come later
        // in the list than this one.
        add_frame_region(HitRegion::Kind::widget_url, url.url);
        place_child(out);
    }
    void operator()(const node::LinkNode& link) {
        LayoutNode& out = node_out("Link");
        add_frame_region(HitRegion::Kind::link, link.destination);
        place_child(out);
    }

    // ---- modifiers that only mark their child
    void operator()(const node::Accessibility&) { place_child(node_out("accessibility")); }
    void operator()(const node::Env& en) {
        // The child takes the derived environment but keeps the stack axis, since this modifier
        // adds no node and lays nothing out. flatten derives the environment from the same parent
        // and node.
        m_engine.place(m_node.child(), Ctx{m_engine.derive(m_ctx.env, &m_node, en), m_ctx.axis}, m_origin,
                       m_proposal, m_parent);
    }
    void operator()(const node::SharedScale&) {
        m_engine.place(m_node.child(), Ctx{m_engine.shared_scale_env(m_node, m_ctx, m_proposal), m_ctx.axis},
                       m_origin, m_proposal, m_parent);
    }
    // Drawn by the widget container (widget_container.hpp), not here.
    void operator()(const node::ContainerBackground&) {
        m_engine.place(m_node.child(), m_ctx, m_origin, m_proposal, m_parent);
    }

private:
    // Appends a node to the parent and returns a reference into the parent's vector. Another child
    // added to that parent may move the node, so the reference is good only while this view is
    // being placed; nested views go into the node's own children.
    LayoutNode& node_out(std::string kind) {
        LayoutNode out;
        out.kind = std::move(kind);
        out.frame = m_frame;
        out.source = m_view.node_ptr();
        out.environment = m_engine.env_ptr(m_ctx.env);
        m_parent.children.push_back(std::move(out));
        return m_parent.children.back();
    }

    // The wrapped view, in the same place with the same proposal.
    void place_child(LayoutNode& out) { m_engine.place(m_node.child(), m_ctx, m_origin, m_proposal, out); }

    // Offsets count from the container's origin. The axis must be the one the arrangement was
    // measured with, because it is part of the measurement's key.
    void place_arranged(const Arrangement& a, std::optional<Axis> axis, LayoutNode& out) {
        for (std::size_t i = 0; i < a.children.size(); ++i)
            m_engine.place(*a.children[i], Ctx{a.envs[i], axis},
                           {m_origin.x + a.offsets[i].x, m_origin.y + a.offsets[i].y}, a.proposals[i], out);
    }

    Rect current_clip() const { return m_engine.current_clip(); }

    // The bounds serve hit testing only; the command itself is not cut here, as the surrounding
    // draw groups carry the clips.
    void emit(DrawCommand cmd, Rect bounds) {
        m_engine.m_draws.push_back(std::move(cmd));
        add_area(bounds);
    }

    // What is drawn catches the pointer for every button and gesture around it.
    void add_area(Rect r) {
        // Anything wholly outside the clips is dropped. The rest goes to each open region, so a
        // shape in a button inside a tap gesture counts for both.
        const Rect clipped = intersect(r, current_clip());
        if (clipped.width <= 0 || clipped.height <= 0) return;
        for (std::size_t idx : m_engine.m_open) m_engine.m_regions[idx].areas.push_back(clipped);
    }

    BeginGroupCommand group_here() const {
        BeginGroupCommand group;
        group.bounds = m_frame;
        return group;
    }
    void place_in_group(BeginGroupCommand group, LayoutNode& out) {
        // The begin and end commands must enclose exactly the child's commands, so nothing may
        // return between them.
        m_engine.m_draws.push_back(std::move(group));
        place_child(out);
        m_engine.m_draws.push_back(EndGroupCommand{});
    }
    // Drawing and hit areas inside are cut to `clip`; hit areas to its
    // bounding rectangle within the clips around it.
    void begin_clip(Path clip) {
        BeginGroupCommand group = group_here();
        group.clip = std::move(clip);
        m_engine.m_draws.push_back(std::move(group));
        // Storing the intersection with the clip already in force lets current_clip read the last
        // entry alone, and a nested clip can only narrow the area. The new clip must be pushed
        // after current_clip is read.
        m_engine.m_clips.push_back(intersect(m_frame, current_clip()));
    }
    void end_clip() {
        m_engine.m_clips.pop_back();
        m_engine.m_draws.push_back(EndGroupCommand{});
    }

    HitRegion region_here(HitRegion::Kind kind) const {
        HitRegion r;
        r.kind = kind;
        r.frame = m_frame;
        return r;
    }
    // A button or gesture: it catches the pointer on what is drawn inside it
    // and on a content shape that covers exactly its frame.
    void place_in_region(HitRegion r, LayoutNode& out) {
        // These are content shapes outside the button or gesture. The comparison is exact, which
        // works when the views between them pass origin and size on unchanged. Content shapes
        // inside arrive through add_area once the region is open.
        for (const Rect& shape : m_engine.m_content_shapes)
            if (shape == r.frame) r.areas.push_back(intersect(shape, current_clip()));
        m_engine.m_regions.push_back(std::move(r));
        // The open list holds indices rather than pointers, because regions added by nested views
        // can reallocate the vector. The region is stored before its child is placed, so outer
        // regions precede inner ones.
        m_engine.m_open.push_back(m_engine.m_regions.size() - 1);
        place_child(out);
        m_engine.m_open.pop_back();
    }
    // A link or widget URL: it catches the pointer on its whole frame.
    void add_frame_region(HitRegion::Kind kind, const std::string& url) {
        HitRegion r = region_here(kind);
        r.url = url;
        // The whole area is set at once and the region is not opened, so what is drawn inside adds
        // nothing to it.
        r.areas.push_back(intersect(m_frame, current_clip()));
        m_engine.m_regions.push_back(std::move(r));
    }

    void place_text(const TextLayout& t) {
        const Rgba color = foreground(m_env);
        if (text_redacted(m_env)) {
            // One rounded bar per line, in the text's colour, dimmed.
            const int lines = std::max(1, t.metrics.line_count);
            // The line count is at least 1, which keeps this division valid for an empty layout.
            // For a frame 40 high with 2 lines, a line is 20 high and the bars are 14 high,
            // starting 3 and 23 below the top.
            const double line_h = m_frame.height / lines;
            Rgba bar = color;
            bar.a *= 0.25;
            for (int i = 0; i < lines; ++i) {
                const Rect r{m_frame.x, m_frame.y + line_h * i + line_h * 0.15, m_frame.width, line_h * 0.7};
                emit(FillCommand{Shape::rounded_rectangle(r.height / 3).path(r), bar}, r);
            }
            return;
        }
        // The command carries the width and line limits the text was measured with, so that
        // drawing can break and cut it the same way.
        TextCommand cmd;
        cmd.frame = m_frame;
        cmd.run = t.run;
        cmd.max_width = t.max_width;
        cmd.max_lines = t.max_lines;
        cmd.color = color;
        cmd.strikethrough_color = strikethrough_color(m_env);
        emit(std::move(cmd), m_frame);
    }

    void place_symbol(const std::string& name) {
        const ResolvedFont font = m_env.resolved_font();
        const FontMetrics fm = m_engine.m_measurer.font_metrics(font);
        const Rgba color = foreground(m_env);
        const double g = font.size * 0.9;
        // The glyph's square is centred on the middle of the capitals.
        const double centre_y = m_frame.y + fm.ascent - font.size * 0.36;
        // For a font of size 20 the square is 18 high and its centre lies 7.2 above the baseline,
        // so it runs from 16.2 above to 1.8 below. The width comes from the measured frame, and
        // this box, not the frame, is also the hit area.
        const Rect box{m_frame.x, centre_y - g / 2, m_frame.width, g};
        if (m_env.redaction.placeholder) {
            Rgba bar = color;
            bar.a *= 0.25;
            emit(FillCommand{Shape::rounded_rectangle(g / 4).path(box), bar}, box);
            return;
        }
        emit(SymbolCommand{name, box, color, font.weight, font.size}, box);
    }

    Engine& m_engine;
    const View& m_view;
    const Node& m_node;
    Ctx m_ctx;
    Point m_origin;
    ProposedSize m_proposal;
    LayoutNode& m_parent;
    // Must stay declared before the frame: members are initialised in this order, and the frame
    // reads the measured size.
    Measured m_measured;
    Rect m_frame;
    // Placing nested views may add environments to the engine, but its list holds shared pointers,
    // so the object referred to here does not move.
    const Environment& m_env;
};

// Builds a short-lived Placer, which measures the view, and lets the payload's kind choose the
// overload. Overloads with a child call back into this method, so the tree and the draw list are
// built depth first.
void Engine::place(const View& v, Ctx c, Point origin, ProposedSize p, LayoutNode& parent) {
    static_assert(VisitsEveryNodeKind<Placer>, "a node kind has no placement");
    std::visit(Placer{*this, v, c, origin, p, parent}, v.node().payload);
}

}  // namespace pb::ui
