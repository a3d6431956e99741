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
// - Hit areas: buttons and gestures catch the pointer on what they draw (and
//   on content shapes), links and widget URLs on their whole frame, always
//   within the clips around them.
// - Shapes, colours and geometry readers take the whole size they are
//   offered (10 points on an axis offered nothing).
// - Frames: a fixed axis proposes and takes its length; a flexible axis
//   proposes the offer clamped to min/max (the ideal when offered nothing)
//   and takes the child's length pushed into [min, max] towards the offer.
// - Padding proposes the offer less the insets and adds them back.
// - Text wraps at the offered width, keeps to its line limit and to the
//   lines that fit the offered height, shrinks down to its minimum scale
//   factor before it is cut with "…".
//
// Deliberate simplifications: layoutPriority is not offered; rotations do
// not turn hit areas and clips cut them to their bounding rectangle; a ZStack
// or HStack reports the smallest first and the largest last baseline of its
// children that carry a text baseline (its bottom edge when none does); the
// root is centred in the size it is laid out in.

#include "platform/ui/layout.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <numeric>
#include <tuple>

#include "platform/ui/format.hpp"
#include "platform/ui/node.hpp"
#include "platform/ui/symbols.hpp"

namespace pb::ui {

namespace {

// Used per axis by compute for shapes, colours and geometry readers: offered 200 by nothing, such
// a view measures 200 by 10.
constexpr double kUnspecifiedGreedy = 10;
// More lines than any text holds; the cap of lines fitted into a height.
constexpr double kMaxFittedLines = 1e6;

std::string num(double v) {
    return format_number(v);
}

// These names end up in the "alignment" attributes of the layout tree. The switch has no default,
// so a compiler can warn when an enumerator is added; the return after it covers values outside
// the enumeration.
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

// The horizontal name comes first, so a top leading alignment reads "leading/top".
std::string to_string(Alignment a) {
    return std::string(to_string(a.horizontal)) + "/" + to_string(a.vertical);
}

// The share of the free room that goes before the child: with 40 points to spare, centre puts 20
// in front and trailing all 40.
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

// Baseline alignments count as top where a frame or layer aligns.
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

// Gives the offset of the inner box from the outer box's top left corner, so callers still add
// their own origin. It goes negative when the inner box is the larger one: 140 centred in 100
// starts at -20 and sticks out evenly on both sides.
Point align_in(Size outer, Size inner, Alignment a) {
    return {(outer.width - inner.width) * h_factor(a.horizontal),
            (outer.height - inner.height) * v_factor(a.vertical)};
}

// Shrinks an offer by d without changing its kind: nothing stays nothing and infinity stays
// infinity. A finite offer stops at zero, so 10 less 16 gives 0, while a negative d enlarges it,
// so 100 less -8 gives 108.
std::optional<double> less(std::optional<double> q, double d) {
    if (!q) return q;
    if (std::isinf(*q)) return q;
    return std::max(0.0, *q - d);
}

// layout uses this to centre the root, where an infinite measured size would otherwise give an
// infinite origin.
double finite_or(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// A text as it was finally fitted. compute_text fills it in and place_text draws from it, so
// wrapping, line cap and scale are decided once and the drawing cannot disagree with the measured
// size.
struct TextInfo {
    TextRun run;
    // Empty when the text was offered no width or an infinite one; there is then no width to wrap
    // at.
    std::optional<double> max_width;
    // The line cap handed to the measurer; 0 stands for no cap.
    int max_lines = 0;
    TextMetrics metrics;
    // Below 1 only when the text was shrunk to avoid being cut; run.font.size already includes it.
    double scale = 1;
    double line_height = 0;
};

// What a view answers to one proposal. Baselines are distances from the view's own top edge, so a
// container has to add the child's offset before passing them on.
struct Measured {
    Size size;
    double first_baseline = 0;
    double last_baseline = 0;
    // Whether each baseline comes from a text or symbol inside, rather than
    // being a bottom edge (shapes, colours, empty stacks).
    bool first_from_text = false;
    bool last_from_text = false;
    // Set by compute_text and handed up unchanged by modifiers that return their child's measure
    // as it is; only the placement of the text leaf reads it. It is shared so that copying a
    // Measured in and out of the cache does not copy the run.
    std::shared_ptr<const TextInfo> text;
};

// What a view inherits from its surroundings and what can change its size besides the proposal.
// Both fields are therefore part of the cache key, and a field added here must join it too if it
// affects measuring.
struct Ctx {
    // An index into Engine::m_envs; 0 is the root environment.
    int env = 0;
    std::optional<Axis> axis;  // the stack this view sits in
};

// The arrangement of a stack's children for one proposal.
struct Arrangement {
    Measured measured;
    // These point at views held by the view tree or by the engine's map of built reader views, so
    // they are good only as long as both live.
    std::vector<const View*> children;
    std::vector<int> envs;  // the environment of each child
    // What each child was finally offered. Placement has to pass on exactly these, or a child
    // would come out with another size than the one its offset was computed from.
    std::vector<ProposedSize> proposals;
    // Top left corners of the children, relative to the stack's own corner.
    std::vector<Point> offsets;
};

// Lays out one view tree in two steps. measure answers how large a view is for a proposal and
// remembers the answer; place asks again with the same proposal, turns the size into a frame, and
// walks down appending layout nodes, draw commands and hit regions. The clip, region and content
// shape stacks mirror the path from the root to the view being placed, so each push needs its pop
// after the child is placed.
class Engine {
public:
    // The root environment becomes entry 0, which is what a default Ctx refers to. The measurer is
    // kept by reference and must outlive the engine.
    Engine(const Environment& root, TextMeasurer& measurer) : m_measurer(measurer) { m_envs.push_back(root); }

    Measured measure(const View& v, Ctx c, ProposedSize p);
    void place(const View& v, Ctx c, Point origin, ProposedSize p, LayoutNode& parent);

    // Moves the commands out, so it is called once, after place has finished.
    DrawList take_draws() { return std::move(m_draws); }
    std::vector<HitRegion> take_regions() { return std::move(m_regions); }

private:
    using Key = std::tuple<const Node*, int, int, int, double, int, double>;

    const Environment& env(int id) const { return m_envs[static_cast<std::size_t>(id)]; }
    int derive(int parent, const Node* n, const node::Env& e);
    const View& built_reader(const Node* n, int env, const node::EnvReader& r);
    const View& built_geometry(const Node* n, int env, Size size, const node::Geometry& g);

    Measured compute(const View& v, Ctx c, ProposedSize p);
    Measured compute_text(const std::string& text, Ctx c, ProposedSize p);
    Measured compute_symbol(const std::string& name, Ctx c);
    void flatten(const View& v, int env, Arrangement& a);
    Arrangement arrange_stack(const Node& n, const node::Stack& s, Ctx c, ProposedSize p);
    Arrangement arrange_zstack(const Node& n, Alignment a, Ctx c, ProposedSize p);
    std::pair<ProposedSize, Size> frame_sizes(const node::Frame& f, ProposedSize p, const View& child, Ctx c);

    void emit(DrawCommand cmd, Rect bounds);
    void add_area(Rect r);
    std::size_t open_region(HitRegion r);
    // Closes the innermost open region, so calls must nest strictly with open_region.
    void close_region() { m_open.pop_back(); }
    // With no clip around it, a view gets a rectangle reaching a billion points each way from the
    // origin, so that intersecting leaves ordinary frames as they are.
    Rect current_clip() const { return m_clips.empty() ? Rect{-1e9, -1e9, 2e9, 2e9} : m_clips.back(); }
    void place_text(const Measured& m, Ctx c, Rect frame, LayoutNode& out);
    void place_symbol(const std::string& name, Ctx c, Rect frame, LayoutNode& out);

    TextMeasurer& m_measurer;
    // A deque because place holds a reference to its environment while deeper calls append derived
    // ones; appending to a deque leaves references to its elements valid, which a vector would
    // not.
    std::deque<Environment> m_envs;
    // Maps a parent environment and a modifier node to the derived entry. The parent belongs in
    // the key because one node may be reached under different environments.
    std::map<std::pair<int, const Node*>, int> m_env_children;
    // Built views are kept for the engine's lifetime: m_cache and Arrangement refer to their nodes
    // by address, and measuring and placing must see the same view.
    std::map<std::pair<int, const Node*>, View> m_readers;
    // The size is part of the key because the content is built from it; another size needs another
    // build.
    std::map<std::tuple<int, const Node*, double, double>, View> m_geometries;
    std::map<Key, Measured> m_cache;

    DrawList m_draws;
    std::vector<HitRegion> m_regions;
    // Indices into m_regions rather than pointers, since that vector grows, and may move its
    // elements, while regions are open.
    std::vector<std::size_t> m_open;
    // Each entry is already intersected with the ones below it, so the last alone is the clip in
    // force.
    std::vector<Rect> m_clips;
    // Frames of the content shapes around the view being placed; open_region looks among them for
    // one that matches its own frame.
    std::vector<Rect> m_content_shapes;
};

// Applies an environment modifier to a copy of its parent environment, once per pair of parent and
// node. Later calls return the same index, which lets place find the sizes that measure cached
// under it.
int Engine::derive(int parent, const Node* n, const node::Env& e) {
    const auto key = std::make_pair(parent, n);
    const auto it = m_env_children.find(key);
    if (it != m_env_children.end()) return it->second;
    Environment child = env(parent);
    if (e.change) e.change(child);
    m_envs.push_back(std::move(child));
    const int id = static_cast<int>(m_envs.size() - 1);
    m_env_children.emplace(key, id);
    return id;
}

// Builds a reader's content on first use and returns the stored view from then on. Map insertions
// do not move existing elements, so the returned reference stays valid. A reader without a make
// function counts as an empty view.
const View& Engine::built_reader(const Node* n, int env_id, const node::EnvReader& r) {
    const auto key = std::make_pair(env_id, n);
    auto it = m_readers.find(key);
    if (it == m_readers.end()) it = m_readers.emplace(key, r.make ? r.make(env(env_id)) : EmptyView()).first;
    return it->second;
}

// Called from place only, when the reader's size is settled; compute sizes a geometry reader
// without building its content.
const View& Engine::built_geometry(const Node* n, int env_id, Size size, const node::Geometry& g) {
    const auto key = std::make_tuple(env_id, n, size.width, size.height);
    auto it = m_geometries.find(key);
    if (it == m_geometries.end())
        it = m_geometries.emplace(key, g.make ? g.make(GeometryProxy{size}) : EmptyView()).first;
    return it->second;
}

// Looks the answer up by node address, context and proposal before computing it. A stack asks each
// ordinary child up to three times and placement asks again, so without the cache the work would
// multiply with every level of nesting. Since the address identifies the view, nodes must stay
// alive and unchanged while the engine is in use.
Measured Engine::measure(const View& v, Ctx c, ProposedSize p) {
    // The flags before the lengths keep an offer of nothing (0, 0) apart from an offer of zero
    // points (1, 0), which share the same length. The axis is shifted by one so that 0 can mean
    // "in no stack".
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

// Fits the text at full size first and shrinks it only if that cuts it and the environment allows
// a smaller scale. The result carries the fitted run, so placement does not fit again.
Measured Engine::compute_text(const std::string& text, Ctx c, ProposedSize p) {
    const Environment& e = env(c.env);
    auto info = std::make_shared<TextInfo>();
    const ResolvedFont base = e.resolved_font();
    // An infinite offer is treated like no offer: neither gives a width to wrap at.
    info->max_width = p.width && std::isfinite(*p.width) ? p.width : std::nullopt;

    // Measures the text at one scale. The line height is taken from the scaled font, so a smaller
    // scale can fit more lines into the same height as well as more text into each line.
    auto attempt = [&](double scale) {
        TextRun run;
        run.text = text;
        run.font = base;
        run.font.size = base.size * scale;
        run.tracking = e.tracking;
        run.strikethrough = e.strikethrough;
        run.alignment = e.multiline_text_alignment;
        int lines = e.line_limit.value_or(0);
        const double line_h = m_measurer.font_metrics(run.font).line_height;
        // The height limits the lines only when there is also a finite width. With 50 points and
        // lines of 20, floor(2.5) gives 2 lines; the small addend keeps a height of exactly n
        // lines from rounding down to n - 1, and the lower bound keeps one line even when the
        // height is less than a line.
        if (info->max_width && p.height && std::isfinite(*p.height) && line_h > 0) {
            // Held in int range: a height of billions of points fits any text.
            const double fit_lines = std::clamp(std::floor(*p.height / line_h + 1e-6), 1.0, kMaxFittedLines);
            const int fit = static_cast<int>(fit_lines);
            // The stricter cap wins: a line limit of 3 with room for 2 gives 2. Without a line
            // limit the fitted count stands alone.
            lines = lines > 0 ? std::min(lines, fit) : fit;
        }
        TextInfo t;
        t.run = std::move(run);
        t.max_width = info->max_width;
        t.max_lines = lines;
        t.metrics = m_measurer.measure(t.run, t.max_width, lines);
        t.scale = scale;
        t.line_height = line_h;
        return t;
    };

    TextInfo best = attempt(1.0);
    // The lower bound keeps the font size above zero; a factor of 1 or more turns shrinking off.
    const double factor = std::clamp(e.minimum_scale_factor, 0.01, 1.0);
    if (best.metrics.truncated && factor < 1.0) {
        TextInfo smallest = attempt(factor);
        // When even the smallest scale is cut, the text keeps that scale and is cut there, so no
        // larger scale needs trying.
        if (smallest.metrics.truncated) {
            best = std::move(smallest);
        } else {
            // The largest scale at which nothing is cut.
            double lo = factor, hi = 1.0;
            best = std::move(smallest);
            // A bisection in which lo is always a scale that fits and best is the text measured at
            // lo, so the loop can end anywhere with a valid result. Ten halvings narrow a range
            // from 0.5 to 1 down to about 0.0005.
            for (int i = 0; i < 10; ++i) {
                const double mid = (lo + hi) / 2;
                TextInfo t = attempt(mid);
                if (t.metrics.truncated) {
                    hi = mid;
                } else {
                    lo = mid;
                    best = std::move(t);
                }
            }
        }
    }
    *info = std::move(best);
    Measured m;
    m.size = info->metrics.size;
    m.first_baseline = info->metrics.first_baseline;
    m.last_baseline = info->metrics.last_baseline;
    m.first_from_text = m.last_from_text = true;
    m.text = std::move(info);
    return m;
}

// A symbol ignores its proposal and follows the font: at size 20 with an aspect of 1 it is 18
// wide. Its height and baseline are those of the font, so it lines up with text of the same font
// in a baseline aligned stack.
Measured Engine::compute_symbol(const std::string& name, Ctx c) {
    const ResolvedFont font = env(c.env).resolved_font();
    const FontMetrics fm = m_measurer.font_metrics(font);
    Measured m;
    m.size = {font.size * 0.9 * symbol_aspect(name), fm.ascent + fm.descent};
    m.first_baseline = m.last_baseline = fm.ascent;
    m.first_from_text = m.last_from_text = true;
    return m;
}

// The baselines a ZStack or HStack reports: the smallest first and the
// largest last baseline of the children that carry a text baseline, so a
// shape beside or under a text does not pull the baseline to its bottom;
// the container's bottom edge when no child carries one.
void report_text_baselines(const std::vector<Point>& offsets, const std::vector<Measured>& sizes,
                           Measured& out) {
    // The infinities double as marks for "no child carried a text baseline": any finite baseline
    // replaces them, and isinf tells the cases apart afterwards.
    double first = infinity, last = -infinity;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i].first_from_text) first = std::min(first, offsets[i].y + sizes[i].first_baseline);
        if (sizes[i].last_from_text) last = std::max(last, offsets[i].y + sizes[i].last_baseline);
    }
    out.first_from_text = !std::isinf(first);
    out.last_from_text = !std::isinf(last);
    out.first_baseline = out.first_from_text ? first : out.size.height;
    out.last_baseline = out.last_from_text ? last : out.size.height;
}

// A container's children: the views of groups (ForEach) count one by one,
// also under environment modifiers and readers, which set values but lay
// nothing out; empty views do not count.
void Engine::flatten(const View& v, int env_id, Arrangement& a) {
    const Node& n = v.node();
    // Dropped here rather than measured as zero, so that an empty view does not cost the stack a
    // gap of spacing.
    if (n.as<node::Empty>()) return;
    if (n.as<node::GroupNode>()) {
        for (const auto& c : n.children) flatten(c, env_id, a);
        return;
    }
    if (const auto* e = n.as<node::Env>()) {
        // Uses the same derive as compute and place, so a child seen through a modifier gets the
        // same environment index everywhere.
        flatten(n.child(), derive(env_id, &n, *e), a);
        return;
    }
    if (const auto* r = n.as<node::EnvReader>()) {
        flatten(built_reader(&n, env_id, *r), env_id, a);
        return;
    }
    a.children.push_back(&v);
    a.envs.push_back(env_id);
}

// Offers the length to the children, then sets them one after another along the axis and aligns
// them across it. compute keeps only the measured part; place calls it again with the same
// proposal and uses the rest, which is cheap because the children's sizes are cached by then.
Arrangement Engine::arrange_stack(const Node& n, const node::Stack& s, Ctx c, ProposedSize p) {
    Arrangement a;
    for (const auto& child : n.children) flatten(child, c.env, a);
    const std::size_t count = a.children.size();
    const bool horizontal = s.axis == Axis::horizontal;
    const double spacing = s.spacing.value_or(default_spacing);
    // There is one gap fewer than there are children, and none for an empty stack, where count - 1
    // would wrap around.
    const double total_spacing = count > 1 ? spacing * static_cast<double>(count - 1) : 0;
    const std::optional<double> along = horizontal ? p.width : p.height;
    const std::optional<double> cross = horizontal ? p.height : p.width;
    auto make = [&](std::optional<double> l, std::optional<double> cr) {
        return horizontal ? ProposedSize{l, cr} : ProposedSize{cr, l};
    };
    auto along_of = [&](Size sz) { return horizontal ? sz.width : sz.height; };
    auto cross_of = [&](Size sz) { return horizontal ? sz.height : sz.width; };
    auto ctx = [&](std::size_t i) { return Ctx{a.envs[i], s.axis}; };

    a.proposals.resize(count);
    std::vector<Measured> sizes(count);
    // With no length to share out, each child is asked for its ideal length and nothing is
    // divided.
    if (!along) {
        for (std::size_t i = 0; i < count; ++i) {
            a.proposals[i] = make(std::nullopt, cross);
            sizes[i] = measure(*a.children[i], ctx(i), a.proposals[i]);
        }
    } else {
        // Spacers keep their minimum length aside and share what the other
        // children leave, so a text beside a spacer gets the room it needs.
        std::vector<bool> spacer(count);
        double reserved = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto* sp = a.children[i]->node().as<node::SpacerLeaf>()) {
                spacer[i] = true;
                reserved += sp->min_length.value_or(default_spacing);
            }
        }
        // For 300 points, two children, a spacing of 10 and a spacer with a minimum of 20, the
        // other child is offered 300 - 10 - 20 = 270. Gaps and minimums larger than the stack
        // leave 0, not a negative offer.
        double remaining = std::isinf(*along) ? *along : std::max(0.0, *along - total_spacing - reserved);
        std::vector<double> flexibility(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (spacer[i]) continue;
            // The two probes, at zero and at infinity, only rank the children; the sizes that
            // count come from offer below.
            const double lo = along_of(measure(*a.children[i], ctx(i), make(0.0, cross)).size);
            const double hi = along_of(measure(*a.children[i], ctx(i), make(infinity, cross)).size);
            // Infinity is assigned directly because a child infinite at both probes would give
            // infinity minus infinity, which is not a number and would break the ordering the sort
            // relies on.
            flexibility[i] = std::isinf(hi) ? infinity : hi - lo;
        }
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < count; ++i)
            if (!spacer[i]) order.push_back(i);
        // Stable, so equally flexible children are served in their order in the stack and the
        // result does not vary.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return flexibility[x] < flexibility[y]; });
        // Each child is offered an equal share of what is left at its turn, so what one child
        // leaves unused goes to those after it: with 260 for two children, the first is offered
        // 130, and if it takes 60 the second is offered 200. Serving the rigid ones first is what
        // frees that room.
        auto offer = [&](const std::vector<std::size_t>& indices) {
            std::size_t left = indices.size();
            for (std::size_t idx : indices) {
                const double share = remaining / static_cast<double>(left);
                --left;
                a.proposals[idx] = make(share, cross);
                sizes[idx] = measure(*a.children[idx], ctx(idx), a.proposals[idx]);
                // An infinite remainder is left alone, since subtracting an infinite child from it
                // would give not a number. A child that takes more than is left brings the
                // remainder to 0.
                if (!std::isinf(remaining)) remaining = std::max(0.0, remaining - along_of(sizes[idx].size));
            }
        };
        offer(order);
        std::vector<std::size_t> spacer_order;
        for (std::size_t i = 0; i < count; ++i)
            if (spacer[i]) spacer_order.push_back(i);
        // The minimums set aside go back in before the spacers are served. In the case of 270
        // points above, a text that takes 60 leaves 210, the spacer is offered 230, and 60 + 10 +
        // 230 fills the 300.
        if (!std::isinf(remaining)) remaining += reserved;
        offer(spacer_order);
    }

    // Along the axis.
    a.offsets.resize(count);
    // Positions follow from the sizes the children chose, not from what they were offered, so the
    // stack ends where its last child ends.
    double pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) pos += spacing;
        if (horizontal)
            a.offsets[i].x = pos;
        else
            a.offsets[i].y = pos;
        pos += along_of(sizes[i].size);
    }
    // Across it.
    double cross_len = 0;
    // Only a horizontal stack lines up baselines.
    if (horizontal && (s.v_alignment == VerticalAlignment::first_text_baseline ||
                       s.v_alignment == VerticalAlignment::last_text_baseline)) {
        const bool first = s.v_alignment == VerticalAlignment::first_text_baseline;
        double above = 0, below = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double b = first ? sizes[i].first_baseline : sizes[i].last_baseline;
            above = std::max(above, b);
            below = std::max(below, sizes[i].size.height - b);
        }
        // The children hang from a common line. With baselines at 12 of 16 and 24 of 30, above is
        // 24, below is max(4, 6) = 6, the stack is 30 high and the offsets are 12 and 0. A child
        // without text has its baseline at its bottom edge and so stands on the line.
        cross_len = count ? above + below : 0;
        for (std::size_t i = 0; i < count; ++i)
            a.offsets[i].y = above - (first ? sizes[i].first_baseline : sizes[i].last_baseline);
    } else {
        // The longest child sets the stack's length across the axis; the offer across was passed
        // to the children but does not stretch the stack itself.
        for (std::size_t i = 0; i < count; ++i) cross_len = std::max(cross_len, cross_of(sizes[i].size));
        for (std::size_t i = 0; i < count; ++i) {
            const double room = cross_len - cross_of(sizes[i].size);
            if (horizontal)
                a.offsets[i].y = room * v_factor(s.v_alignment);
            else
                a.offsets[i].x = room * h_factor(s.h_alignment);
        }
    }
    a.measured.size = horizontal ? Size{pos, cross_len} : Size{cross_len, pos};
    if (count == 0) {
        a.measured.first_baseline = a.measured.last_baseline = 0;
    } else if (horizontal) {
        report_text_baselines(a.offsets, sizes, a.measured);
    } else {
        // A vertical stack takes its first baseline from its first child and its last from its
        // last child, whether or not these carry text; the flags pass on which it was.
        a.measured.first_baseline = a.offsets.front().y + sizes.front().first_baseline;
        a.measured.last_baseline = a.offsets.back().y + sizes.back().last_baseline;
        a.measured.first_from_text = sizes.front().first_from_text;
        a.measured.last_from_text = sizes.back().last_from_text;
    }
    return a;
}

// Offers the whole proposal to each child and takes the largest width and height among them, which
// may come from different children: 100 by 20 and 40 by 60 give 100 by 60, and centring puts them
// at (0, 20) and (30, 0). The children get no stack axis, so a spacer in here takes the offer on
// both axes.
Arrangement Engine::arrange_zstack(const Node& n, Alignment al, Ctx c, ProposedSize p) {
    Arrangement a;
    for (const auto& child : n.children) flatten(child, c.env, a);
    std::vector<Measured> sizes;
    Size total{};
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        sizes.push_back(measure(*a.children[i], Ctx{a.envs[i], std::nullopt}, p));
        a.proposals.push_back(p);
        total.width = std::max(total.width, sizes.back().size.width);
        total.height = std::max(total.height, sizes.back().size.height);
    }
    a.measured.size = total;
    for (std::size_t i = 0; i < sizes.size(); ++i) a.offsets.push_back(align_in(total, sizes[i].size, al));
    if (sizes.empty())
        a.measured.first_baseline = a.measured.last_baseline = 0;
    else
        report_text_baselines(a.offsets, sizes, a.measured);
    return a;
}

// The child's proposal and the frame's own size for one axis each.
std::pair<ProposedSize, Size> Engine::frame_sizes(const node::Frame& f, ProposedSize p, const View& child,
                                                  Ctx c) {
    const FrameSpec& s = f.desc;
    struct AxisSpec {
        std::optional<double> fixed, min, ideal, max;
    };
    // The maximum is applied after the minimum and so wins if the two conflict. With nothing
    // offered the child gets the ideal, or nothing when there is no ideal, even if a minimum or
    // maximum is set.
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
        // With nothing offered the frame takes its ideal length held to its bounds, not the
        // child's length.
        if (!q && a.ideal) {
            double v = *a.ideal;
            if (a.min) v = std::max(v, *a.min);
            if (a.max) v = std::min(v, *a.max);
            return v;
        }
        // With neither an offer nor an ideal, the child's length stands in for the offer, so the
        // rules below only hold it to the bounds.
        const double proposed = q.value_or(child_len);
        double r = child_len;
        // A minimum lets the frame go below its child as far as the offer: minimum 50, child 80,
        // offer 60 gives 60, and offer 30 gives 50. A maximum lets it grow to the offer: maximum
        // infinity, child 80, offer 300 gives 300, which is how an infinite frame fills its stack.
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

// Sizes a view by testing its node for one kind after another. Kinds not named here fall through
// to the last line and take their child's size, so a new kind without a child, or with a size of
// its own, must be handled before that.
Measured Engine::compute(const View& v, Ctx c, ProposedSize p) {
    const Node& n = v.node();
    Measured m;
    auto greedy = [&]() {
        m.size = {p.width.value_or(kUnspecifiedGreedy), p.height.value_or(kUnspecifiedGreedy)};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    };
    auto pass = [&](Ctx cc) { return measure(n.child(), cc, p); };

    if (n.as<node::Empty>()) return m;
    if (const auto* t = n.as<node::TextLeaf>()) return compute_text(t->text, c, p);
    if (const auto* s = n.as<node::SymbolLeaf>()) return compute_symbol(s->name, c);
    if (n.as<node::ShapeLeaf>() || n.as<node::ColorLeaf>() || n.as<node::VisualEffect>() ||
        n.as<node::Geometry>())
        return greedy();
    // Along its stack a spacer takes the offer but at least its minimum, and nothing across, so it
    // never makes the stack thicker. In no stack it takes the offer on both axes and ignores the
    // minimum.
    if (const auto* sp = n.as<node::SpacerLeaf>()) {
        const double min_len = sp->min_length.value_or(default_spacing);
        if (c.axis == Axis::horizontal)
            m.size = {std::max(min_len, p.width.value_or(min_len)), 0};
        else if (c.axis == Axis::vertical)
            m.size = {0, std::max(min_len, p.height.value_or(min_len))};
        else
            m.size = {p.width.value_or(0), p.height.value_or(0)};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    }
    // One point thick along the stack and as long as the offer across it, so it is an upright line
    // in a horizontal stack and a level one elsewhere.
    if (n.as<node::DividerLeaf>()) {
        if (c.axis == Axis::horizontal)
            m.size = {1, p.height.value_or(0)};
        else
            m.size = {p.width.value_or(0), 1};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    }
    if (const auto* s = n.as<node::Stack>()) return arrange_stack(n, *s, c, p).measured;
    if (const auto* z = n.as<node::ZStackNode>()) return arrange_zstack(n, z->alignment, c, p).measured;
    if (n.as<node::GroupNode>()) {
        // A group outside a stack lays its views out like a VStack.
        node::Stack s;
        return arrange_stack(n, s, c, p).measured;
    }
    if (const auto* r = n.as<node::EnvReader>()) return measure(built_reader(&n, c.env, *r), c, p);
    // The content is offered no height and so takes its ideal one, however long. The scroll view
    // itself takes the offer: 300 by 200 around content 900 high stays 200 high. It follows the
    // content only on an axis offered nothing.
    if (n.as<node::Scroll>()) {
        const Measured content =
            measure(n.child(), Ctx{c.env, Axis::vertical}, ProposedSize{p.width, std::nullopt});
        m.size = {p.width.value_or(content.size.width), p.height.value_or(content.size.height)};
        m.first_baseline = m.last_baseline = m.size.height;
        return m;
    }
    // With 16 points on each side an offer of 100 becomes 68 for the child, and a child that takes
    // 40 gives 72. Negative insets can make the result smaller than the child, but not below zero.
    // Only the top inset moves the baselines.
    if (const auto* pad = n.as<node::Padding>()) {
        const EdgeInsets& in = pad->insets;
        const Measured cm = measure(
            n.child(), c,
            ProposedSize{less(p.width, in.leading + in.trailing), less(p.height, in.top + in.bottom)});
        m.size = {std::max(0.0, cm.size.width + in.leading + in.trailing),
                  std::max(0.0, cm.size.height + in.top + in.bottom)};
        m.first_baseline = cm.first_baseline + in.top;
        m.last_baseline = cm.last_baseline + in.top;
        m.first_from_text = cm.first_from_text;
        m.last_from_text = cm.last_from_text;
        return m;
    }
    // The child keeps the size it chose inside the frame, so its baselines move by the same offset
    // that place gives it.
    if (const auto* f = n.as<node::Frame>()) {
        const auto [cp, size] = frame_sizes(*f, p, n.child(), c);
        const Measured cm = measure(n.child(), c, cp);
        const Point off = align_in(size, cm.size, f->desc.alignment);
        m.size = size;
        m.first_baseline = off.y + cm.first_baseline;
        m.last_baseline = off.y + cm.last_baseline;
        m.first_from_text = cm.first_from_text;
        m.last_from_text = cm.last_from_text;
        return m;
    }
    // Withdraws the offer on the fixed axes, so the child takes its ideal length there; a text
    // with a fixed vertical axis has no height to fit its lines into and keeps only to its line
    // limit.
    if (const auto* fs = n.as<node::FixedSize>()) {
        return measure(
            n.child(), c,
            ProposedSize{fs->horizontal ? std::nullopt : p.width, fs->vertical ? std::nullopt : p.height});
    }
    if (const auto* e = n.as<node::Env>()) return pass(Ctx{derive(c.env, &n, *e), c.axis});
    // Every other modifier takes its child's size.
    return pass(c);
}

// Drawing and hit areas go through one place, so that whatever a button or gesture draws also
// catches the pointer. The bounds are passed separately because a command may paint outside its
// frame, as a stroke does.
void Engine::emit(DrawCommand cmd, Rect bounds) {
    m_draws.push_back(std::move(cmd));
    add_area(bounds);
}

// Adds the clipped rectangle to every open region, not just the innermost, so a drawing in a tap
// gesture inside a button counts for both. What is clipped away entirely adds nothing.
void Engine::add_area(Rect r) {
    const Rect clipped = intersect(r, current_clip());
    if (clipped.width <= 0 || clipped.height <= 0) return;
    for (std::size_t idx : m_open) m_regions[idx].areas.push_back(clipped);
}

// The caller places the child between this and close_region, and the areas collect meanwhile. A
// content shape directly around the gesture has the same frame and has already run add_area,
// before this region existed, so its area is copied in here.
std::size_t Engine::open_region(HitRegion r) {
    for (const Rect& shape : m_content_shapes)
        if (shape == r.frame) r.areas.push_back(intersect(shape, current_clip()));
    m_regions.push_back(std::move(r));
    m_open.push_back(m_regions.size() - 1);
    return m_regions.size() - 1;
}

Path rect_path(const Rect& r) {
    return Shape::rectangle().path(r);
}

// Draws from the TextInfo that measuring left in m. Colours and redaction come from the
// environment now, as they do not affect the size.
void Engine::place_text(const Measured& m, Ctx c, Rect frame, LayoutNode& out) {
    const Environment& e = env(c.env);
    const TextInfo& t = *m.text;
    const Rgba color = e.foreground.resolve(e.color_scheme);
    // A placeholder redaction hides all text; a privacy redaction hides only text marked as
    // sensitive.
    const bool redacted = e.redaction.placeholder || (e.redaction.privacy && e.privacy_sensitive);
    out.add("text", t.run.text, true);
    out.add("font", describe(t.run.font));
    out.add("color", to_hex(color));
    if (e.line_limit) out.add("lineLimit", std::to_string(*e.line_limit));
    if (t.scale < 1) out.add("scale", num(t.scale));
    if (t.metrics.truncated) out.add("truncated", "true");
    if (t.run.tracking != 0) out.add("tracking", num(t.run.tracking));
    if (t.run.strikethrough)
        out.add("strikethrough",
                to_hex(e.strikethrough_color ? e.strikethrough_color->resolve(e.color_scheme) : color));
    if (t.run.alignment != TextAlignment::leading)
        out.add("alignment", t.run.alignment == TextAlignment::center ? "center" : "trailing");
    if (e.privacy_sensitive) out.add("privacySensitive", "true");
    if (redacted) {
        out.add("redacted", "true");
        // One rounded bar per line, in the text's colour, dimmed.
        const int lines = std::max(1, t.metrics.line_count);
        const double line_h = frame.height / lines;
        Rgba bar = color;
        bar.a *= 0.25;
        for (int i = 0; i < lines; ++i) {
            const Rect r{frame.x, frame.y + line_h * i + line_h * 0.15, frame.width, line_h * 0.7};
            emit(FillCommand{Shape::rounded_rectangle(r.height / 3).path(r), bar}, r);
        }
        return;
    }
    TextCommand cmd;
    cmd.frame = frame;
    cmd.run = t.run;
    // The same width and line cap as in measuring, so that the text is broken into lines as it was
    // when its frame was sized.
    cmd.max_width = t.max_width;
    cmd.max_lines = t.max_lines;
    cmd.color = color;
    cmd.strikethrough_color = e.strikethrough_color ? e.strikethrough_color->resolve(e.color_scheme) : color;
    emit(std::move(cmd), frame);
}

// Works from the same font and the same 0.9 factor as compute_symbol; the two must change
// together, or the glyph no longer matches its frame.
void Engine::place_symbol(const std::string& name, Ctx c, Rect frame, LayoutNode& out) {
    const Environment& e = env(c.env);
    const ResolvedFont font = e.resolved_font();
    const FontMetrics fm = m_measurer.font_metrics(font);
    const Rgba color = e.foreground.resolve(e.color_scheme);
    out.add("name", name, true);
    out.add("font", describe(font));
    out.add("color", to_hex(color));
    if (!is_known_symbol(name)) out.add("unknown", "true");
    const double g = font.size * 0.9;
    // The glyph's square is centred on the middle of the capitals.
    const double centre_y = frame.y + fm.ascent - font.size * 0.36;
    // At size 20 with an ascent of 19 the centre lies at 19 - 7.2 = 11.8, so the 18 point square
    // runs from 2.8 to 20.8 below the frame's top.
    const Rect box{frame.x, centre_y - g / 2, frame.width, g};
    if (e.redaction.placeholder) {
        out.add("redacted", "true");
        Rgba bar = color;
        bar.a *= 0.25;
        emit(FillCommand{Shape::rounded_rectangle(g / 4).path(box), bar}, box);
        return;
    }
    emit(SymbolCommand{name, box, color, font.weight, font.size}, box);
}

// Places a view whose corner its parent has chosen. p must be the proposal the parent measured it
// with, since the frame is derived from it again here. Kinds that only group views or set the
// environment add no layout node and hand parent on to their content; the others add a node and
// place their children under it.
void Engine::place(const View& v, Ctx c, Point origin, ProposedSize p, LayoutNode& parent) {
    const Node& n = v.node();
    const Measured m = measure(v, c, p);
    const Rect frame{origin.x, origin.y, m.size.width, m.size.height};
    const Environment& e = env(c.env);

    // The returned reference points into the parent's vector, and another child added to that
    // parent may move it. Each branch therefore adds at most one node and finishes with it before
    // returning.
    auto node_out = [&](std::string kind) -> LayoutNode& {
        parent.children.push_back(LayoutNode{std::move(kind), frame, {}, {}});
        return parent.children.back();
    };
    // For modifiers that take their child's size: the child gets the same corner and the same
    // proposal, and so the same frame.
    auto place_child_same = [&](LayoutNode& out, Ctx cc) { place(n.child(), cc, origin, p, out); };

    if (n.as<node::Empty>()) return;
    if (n.as<node::TextLeaf>()) {
        place_text(m, c, frame, node_out("Text"));
        return;
    }
    if (const auto* s = n.as<node::SymbolLeaf>()) {
        place_symbol(s->name, c, frame, node_out("Image"));
        return;
    }
    if (const auto* s = n.as<node::ShapeLeaf>()) {
        LayoutNode& out = node_out(s->shape.name());
        Rgba color;
        switch (s->paint) {
            case ShapePaint::foreground_fill:
                color = e.foreground.resolve(e.color_scheme);
                break;
            default:
                color = s->color.resolve(e.color_scheme);
                break;
        }
        const char* paint = s->paint == ShapePaint::stroke          ? "stroke"
                            : s->paint == ShapePaint::stroke_border ? "strokeBorder"
                                                                    : "fill";
        out.add(paint, to_hex(color));
        if (s->paint == ShapePaint::stroke || s->paint == ShapePaint::stroke_border)
            out.add("lineWidth", num(s->style.line_width));
        if (s->shape.kind() == Shape::Kind::rounded_rectangle)
            out.add("radius", num(s->shape.corner_radius()));
        if (s->shape.trim_from() != 0 || s->shape.trim_to() != 1)
            out.add("trim", num(s->shape.trim_from()) + "-" + num(s->shape.trim_to()));
        if (s->shape.inset_amount() != 0) out.add("inset", num(s->shape.inset_amount()));
        // A fully transparent shape keeps its layout node but emits nothing, so it gives no hit
        // area either.
        if (color.a <= 0) return;
        if (s->paint == ShapePaint::stroke || s->paint == ShapePaint::stroke_border) {
            // A border stroke is drawn on a shape inset by half the line width, so a line of 4 has
            // its path 2 points inside and stays within the shape; a plain stroke runs along the
            // edge and reaches half its width outside.
            const Shape shape =
                s->paint == ShapePaint::stroke_border ? s->shape.inset(s->style.line_width / 2) : s->shape;
            Path path = shape.path(frame);
            const Rect b = path.bounds();
            const double hw = s->style.line_width / 2;
            // The path's bounds describe the middle of the line, so half the line width is added
            // on every side to cover what is painted.
            emit(StrokeCommand{std::move(path), color, s->style},
                 Rect{b.x - hw, b.y - hw, b.width + 2 * hw, b.height + 2 * hw});
        } else {
            Path path = s->shape.path(frame);
            const Rect b = path.bounds();
            emit(FillCommand{std::move(path), color}, b);
        }
        return;
    }
    if (const auto* col = n.as<node::ColorLeaf>()) {
        const Rgba color = col->color.resolve(e.color_scheme);
        node_out("Color").add("color", to_hex(color));
        if (color.a > 0) emit(FillCommand{rect_path(frame), color}, frame);
        return;
    }
    if (const auto* fx = n.as<node::VisualEffect>()) {
        // A translucent fill, light or dark with the scheme so that default
        // text stays legible on it, stands in for the blurred material.
        const bool dark = e.color_scheme == ColorScheme::dark;
        const Rgba color = fx->options.material == Material::hud_window
                               ? (dark ? Rgba{0.11, 0.11, 0.12, 0.82} : Rgba{0.95, 0.95, 0.96, 0.82})
                               : (dark ? Rgba{0.16, 0.16, 0.17, 0.85} : Rgba{0.96, 0.96, 0.96, 0.85});
        LayoutNode& out = node_out("VisualEffectView");
        out.add("material", fx->options.material == Material::hud_window ? "hudWindow" : "other");
        out.add("state", fx->options.state == VisualEffectState::active ? "active" : "other");
        out.add("color", to_hex(color));
        emit(FillCommand{rect_path(frame), color}, frame);
        return;
    }
    // A spacer draws nothing, so the gap it makes in a button does not catch the pointer unless a
    // content shape covers it.
    if (const auto* sp = n.as<node::SpacerLeaf>()) {
        LayoutNode& out = node_out("Spacer");
        if (sp->min_length) out.add("minLength", num(*sp->min_length));
        return;
    }
    if (n.as<node::DividerLeaf>()) {
        const Rgba color = Color::separator().resolve(e.color_scheme);
        node_out("Divider").add("color", to_hex(color));
        emit(FillCommand{rect_path(frame), color}, frame);
        return;
    }
    if (const auto* s = n.as<node::Stack>()) {
        LayoutNode& out = node_out(s->axis == Axis::horizontal ? "HStack" : "VStack");
        out.add("alignment",
                s->axis == Axis::horizontal ? to_string(s->v_alignment) : to_string(s->h_alignment));
        out.add("spacing", num(s->spacing.value_or(default_spacing)));
        // The same call as in compute with the same proposal, so the offsets belong to the frame
        // already written to the node.
        const Arrangement a = arrange_stack(n, *s, c, p);
        for (std::size_t i = 0; i < a.children.size(); ++i)
            place(*a.children[i], Ctx{a.envs[i], s->axis},
                  {origin.x + a.offsets[i].x, origin.y + a.offsets[i].y}, a.proposals[i], out);
        return;
    }
    if (n.as<node::GroupNode>()) {
        // A default stack, as in compute, so the two agree on sizes. The views go directly under
        // parent, as the group has no node of its own.
        node::Stack s;
        const Arrangement a = arrange_stack(n, s, c, p);
        for (std::size_t i = 0; i < a.children.size(); ++i)
            place(*a.children[i], Ctx{a.envs[i], Axis::vertical},
                  {origin.x + a.offsets[i].x, origin.y + a.offsets[i].y}, a.proposals[i], parent);
        return;
    }
    if (const auto* z = n.as<node::ZStackNode>()) {
        LayoutNode& out = node_out("ZStack");
        out.add("alignment", to_string(z->alignment));
        const Arrangement a = arrange_zstack(n, z->alignment, c, p);
        for (std::size_t i = 0; i < a.children.size(); ++i)
            place(*a.children[i], Ctx{a.envs[i], std::nullopt},
                  {origin.x + a.offsets[i].x, origin.y + a.offsets[i].y}, a.proposals[i], out);
        return;
    }
    if (const auto* g = n.as<node::Geometry>()) {
        LayoutNode& out = node_out("GeometryReader");
        const View& content = built_geometry(&n, c.env, m.size, *g);
        // The content is offered the reader's whole size and put at its top left corner, not
        // centred.
        place(content, Ctx{c.env, std::nullopt}, origin, ProposedSize{m.size.width, m.size.height}, out);
        return;
    }
    if (const auto* r = n.as<node::EnvReader>()) {
        place(built_reader(&n, c.env, *r), c, origin, p, parent);
        return;
    }
    if (const auto* sc = n.as<node::Scroll>()) {
        LayoutNode& out = node_out("ScrollView");
        // Offers the width the scroll view ended up with. Where it was itself offered no width,
        // compute measured the content without one, so the content is measured again here and the
        // height below fits the final width.
        const ProposedSize cp{m.size.width, std::nullopt};
        const Measured content = measure(n.child(), Ctx{c.env, Axis::vertical}, cp);
        out.add("contentHeight", num(content.size.height));
        out.add("indicators", sc->shows_indicators ? "true" : "false");
        if (sc->offset != 0) out.add("offset", num(sc->offset));
        BeginGroupCommand group;
        group.bounds = frame;
        // The group's clip cuts the drawing and the entry in m_clips cuts the hit areas, so
        // content scrolled out of sight neither shows nor catches the pointer. Both are undone
        // after the content is placed.
        group.clip = rect_path(frame);
        m_draws.push_back(group);
        m_clips.push_back(intersect(frame, current_clip()));
        // Content 900 high in a frame of 200 can scroll by 700; an offset of 1000 is held to that,
        // and content that fits does not scroll at all.
        const double max_offset = std::max(0.0, content.size.height - frame.height);
        place(n.child(), Ctx{c.env, Axis::vertical},
              {origin.x, origin.y - std::clamp(sc->offset, 0.0, max_offset)}, cp, out);
        m_clips.pop_back();
        m_draws.push_back(EndGroupCommand{});
        return;
    }
    // Repeats the reduced proposal of compute exactly; a difference would size the child for
    // another padding than the one its corner is moved by.
    if (const auto* pad = n.as<node::Padding>()) {
        const EdgeInsets& in = pad->insets;
        LayoutNode& out = node_out("padding");
        out.add("insets",
                num(in.top) + "," + num(in.leading) + "," + num(in.bottom) + "," + num(in.trailing));
        place(n.child(), c, {origin.x + in.leading, origin.y + in.top},
              ProposedSize{less(p.width, in.leading + in.trailing), less(p.height, in.top + in.bottom)}, out);
        return;
    }
    if (const auto* f = n.as<node::Frame>()) {
        LayoutNode& out = node_out("frame");
        const FrameSpec& s = f->desc;
        auto add = [&](const char* name, const std::optional<double>& val) {
            if (val) out.add(name, num(*val));
        };
        add("width", s.width);
        add("height", s.height);
        add("minWidth", s.min_width);
        add("idealWidth", s.ideal_width);
        add("maxWidth", s.max_width);
        add("minHeight", s.min_height);
        add("idealHeight", s.ideal_height);
        add("maxHeight", s.max_height);
        if (!(s.alignment == Alignment::center)) out.add("alignment", to_string(s.alignment));
        // Computed again by the same function as in compute, so the child is aligned in the frame
        // that was reported to the parent.
        const auto [cp, size] = frame_sizes(*f, p, n.child(), c);
        const Measured cm = measure(n.child(), c, cp);
        const Point off = align_in(size, cm.size, s.alignment);
        place(n.child(), c, {origin.x + off.x, origin.y + off.y}, cp, out);
        return;
    }
    if (const auto* fs = n.as<node::FixedSize>()) {
        LayoutNode& out = node_out("fixedSize");
        out.add("axes", fs->horizontal && fs->vertical ? "both" : fs->horizontal ? "horizontal" : "vertical");
        place(n.child(), c, origin,
              ProposedSize{fs->horizontal ? std::nullopt : p.width, fs->vertical ? std::nullopt : p.height},
              out);
        return;
    }
    // Only the child moves. The size is the child's own and this node keeps the unmoved frame, so
    // neighbours and parents lay out as if there were no offset.
    if (const auto* off = n.as<node::Offset>()) {
        LayoutNode& out = node_out("offset");
        out.add("by", num(off->x) + "," + num(off->y));
        place(n.child(), c, {origin.x + off->x, origin.y + off->y}, p, out);
        return;
    }
    // The layer is offered the size of the view it decorates and does not add to it, so a larger
    // one sticks out without moving anything. A 20 by 20 layer aligned top trailing on 100 by 40
    // is placed at (80, 0).
    if (const auto* layer = n.as<node::Layer>()) {
        LayoutNode& out = node_out(layer->above ? "overlay" : "background");
        if (!(layer->alignment == Alignment::center)) out.add("alignment", to_string(layer->alignment));
        const ProposedSize lp{m.size.width, m.size.height};
        const Ctx lc{c.env, std::nullopt};
        const Measured lm = measure(layer->layer, lc, lp);
        const Point lo = align_in(m.size, lm.size, layer->alignment);
        // The order of placing is the order of the draw list and of the regions: a background
        // comes before the view, an overlay after it.
        if (!layer->above) place(layer->layer, lc, {origin.x + lo.x, origin.y + lo.y}, lp, out);
        place(n.child(), c, origin, p, out);
        if (layer->above) place(layer->layer, lc, {origin.x + lo.x, origin.y + lo.y}, lp, out);
        return;
    }
    if (const auto* clip = n.as<node::Clip>()) {
        LayoutNode& out = node_out("clipShape");
        out.add("shape", clip->shape.name());
        if (clip->shape.kind() == Shape::Kind::rounded_rectangle)
            out.add("radius", num(clip->shape.corner_radius()));
        BeginGroupCommand group;
        group.bounds = frame;
        group.clip = clip->shape.path(frame);
        m_draws.push_back(group);
        // The drawing is cut to the shape's path, while hit areas are kept as rectangles and cut
        // to the frame.
        m_clips.push_back(intersect(frame, current_clip()));
        place_child_same(out, c);
        m_clips.pop_back();
        m_draws.push_back(EndGroupCommand{});
        return;
    }
    if (const auto* sh = n.as<node::ShadowNode>()) {
        LayoutNode& out = node_out("shadow");
        const Rgba color = sh->color.resolve(e.color_scheme);
        out.add("color", to_hex(color));
        out.add("radius", num(sh->radius));
        out.add("x", num(sh->x));
        out.add("y", num(sh->y));
        // A shadow only wraps the child's commands in a group. The frame and the hit areas remain
        // the child's, without the shadow's spread.
        BeginGroupCommand group;
        group.bounds = frame;
        group.shadow = ShadowSpec{color, sh->radius, sh->x, sh->y};
        m_draws.push_back(group);
        place_child_same(out, c);
        m_draws.push_back(EndGroupCommand{});
        return;
    }
    if (const auto* op = n.as<node::Opacity>()) {
        LayoutNode& out = node_out("opacity");
        out.add("value", num(op->value));
        BeginGroupCommand group;
        group.bounds = frame;
        // The group gets a value held between 0 and 1, while the attribute above shows the one
        // that was set.
        group.opacity = std::clamp(op->value, 0.0, 1.0);
        m_draws.push_back(group);
        place_child_same(out, c);
        m_draws.push_back(EndGroupCommand{});
        return;
    }
    if (const auto* rot = n.as<node::Rotation>()) {
        LayoutNode& out = node_out("rotationEffect");
        // The angle is kept in radians and reported in degrees, so pi / 2 appears as 90.
        out.add("degrees", num(rot->angle.radians * 180.0 / M_PI));
        BeginGroupCommand group;
        group.bounds = frame;
        group.rotation = rot->angle;
        m_draws.push_back(group);
        place_child_same(out, c);
        m_draws.push_back(EndGroupCommand{});
        return;
    }
    if (const auto* en = n.as<node::Env>()) {
        place(n.child(), Ctx{derive(c.env, &n, *en), c.axis}, origin, p, parent);
        return;
    }
    // Works in both directions: add_area gives the whole frame to the gestures and buttons around
    // it, and the entry in m_content_shapes offers it to one opened inside with the same frame.
    if (n.as<node::ContentShape>()) {
        LayoutNode& out = node_out("contentShape");
        add_area(frame);
        m_content_shapes.push_back(frame);
        place_child_same(out, c);
        m_content_shapes.pop_back();
        return;
    }
    // The region is opened before the child is placed and starts with only a matching content
    // shape; what the child draws supplies the rest. Since it is added first, an outer region
    // comes before the ones inside it in the result.
    if (const auto* tap = n.as<node::Tap>()) {
        LayoutNode& out = node_out("onTapGesture");
        out.add("count", std::to_string(tap->count));
        HitRegion r;
        r.kind = HitRegion::Kind::tap;
        r.frame = frame;
        r.action = tap->action;
        r.tap_count = tap->count;
        open_region(std::move(r));
        place_child_same(out, c);
        close_region();
        return;
    }
    if (const auto* drag = n.as<node::Drag>()) {
        LayoutNode& out = node_out("gesture");
        out.add("drag", "minimumDistance=" + num(drag->gesture.minimum_distance));
        HitRegion r;
        r.kind = HitRegion::Kind::drag;
        r.frame = frame;
        r.drag = drag->gesture;
        open_region(std::move(r));
        place_child_same(out, c);
        close_region();
        return;
    }
    // The region is added without being opened: its one area is the clipped frame, and what the
    // child draws adds nothing to it.
    if (const auto* url = n.as<node::WidgetUrl>()) {
        LayoutNode& out = node_out("widgetURL");
        out.add("url", url->url, true);
        HitRegion r;
        r.kind = HitRegion::Kind::widget_url;
        r.frame = frame;
        r.url = url->url;
        r.areas.push_back(intersect(frame, current_clip()));
        m_regions.push_back(std::move(r));
        place_child_same(out, c);
        return;
    }
    // Handled like a widget URL, with the whole clipped frame as its area, so gaps between the
    // link's drawings count too.
    if (const auto* link = n.as<node::LinkNode>()) {
        LayoutNode& out = node_out("Link");
        out.add("url", link->destination, true);
        HitRegion r;
        r.kind = HitRegion::Kind::link;
        r.frame = frame;
        r.url = link->destination;
        r.areas.push_back(intersect(frame, current_clip()));
        m_regions.push_back(std::move(r));
        place_child_same(out, c);
        return;
    }
    if (const auto* button = n.as<node::ButtonNode>()) {
        LayoutNode& out = node_out("Button");
        HitRegion r;
        r.kind = HitRegion::Kind::button;
        r.frame = frame;
        r.action = button->action;
        open_region(std::move(r));
        place_child_same(out, c);
        close_region();
        return;
    }
    // Only writes to the layout tree; it emits no commands and changes neither size nor position.
    // Values that were not set are left out, which keeps an explicit hidden of false apart from an
    // unset one.
    if (const auto* a = n.as<node::Accessibility>()) {
        LayoutNode& out = node_out("accessibility");
        if (a->label) out.add("label", *a->label, true);
        if (a->value) out.add("value", *a->value, true);
        if (a->hidden) out.add("hidden", *a->hidden ? "true" : "false");
        if (a->element) {
            const char* b = *a->element == AccessibilityChildBehavior::combine  ? "combine"
                            : *a->element == AccessibilityChildBehavior::ignore ? "ignore"
                                                                                : "contain";
            out.add("element", b);
        }
        place_child_same(out, c);
        return;
    }
    if (n.as<node::ContainerBackground>()) {
        // Drawn by the widget container (widget_container.hpp), not here.
        place(n.child(), c, origin, p, parent);
        return;
    }
    // Reached when a node kind has no branch above. Builds without assertions place nothing for
    // it, although compute has given it its child's size, so a new kind needs a branch here as
    // well.
    assert(false && "view kind without placement");
}

}  // namespace

// Returns the first attribute of that name. A missing attribute and one with an empty value both
// give an empty string.
std::string LayoutNode::attribute(std::string_view name) const {
    for (const auto& a : attributes)
        if (a.name == name) return a.value;
    return {};
}

namespace {
// Visits a node before its children and the children in order, so matches come out in the order
// they were placed.
void collect(const LayoutNode& n, std::string_view kind, std::vector<const LayoutNode*>& out) {
    if (n.kind == kind) out.push_back(&n);
    for (const auto& c : n.children) collect(c, kind, out);
}
}  // namespace

// The search includes this node itself. The pointers refer into the tree and last only while it is
// neither changed nor destroyed.
std::vector<const LayoutNode*> LayoutNode::find_all(std::string_view wanted) const {
    std::vector<const LayoutNode*> out;
    collect(*this, wanted, out);
    return out;
}

// Returns the first match in tree order, or null when there is none. An empty value also matches
// nodes that lack the attribute, because attribute gives an empty string for them.
const LayoutNode* LayoutNode::find(std::string_view wanted, std::string_view name,
                                   std::string_view value) const {
    for (const LayoutNode* n : find_all(wanted))
        if (n->attribute(name) == value) return n;
    return nullptr;
}

// Measures the root view, centres it and places it. The engine and its caches live for this one
// call, so nothing carries over from one layout to the next.
LayoutResult layout(const View& view, Size size, const Environment& environment, TextMeasurer& measurer) {
    Engine engine(environment, measurer);
    const ProposedSize p{size.width, size.height};
    const Measured m = engine.measure(view, Ctx{}, p);
    LayoutResult result;
    result.size = size;
    result.root.kind = "root";
    result.root.frame = {0, 0, size.width, size.height};
    // A view of 140 in a size of 100 starts at -20 and sticks out on both sides. An infinite
    // length counts as the full size, which puts the origin at 0 on that axis.
    const Point origin{(size.width - finite_or(m.size.width, size.width)) / 2,
                       (size.height - finite_or(m.size.height, size.height)) / 2};
    engine.place(view, Ctx{}, origin, p, result.root);
    result.draws = engine.take_draws();
    result.regions = engine.take_regions();
    return result;
}

// Answers with the size alone. The view is measured as standing in no stack, as the root is in
// layout, and nothing is placed or drawn.
Size measure(const View& view, ProposedSize proposal, const Environment& environment,
             TextMeasurer& measurer) {
    Engine engine(environment, measurer);
    return engine.measure(view, Ctx{}, proposal).size;
}

}  // namespace pb::ui
