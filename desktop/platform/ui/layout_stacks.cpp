// Stack arrangement: which views a stack takes as its children, the length
// each is offered along the axis (least flexible first, spacers last), where
// each sits along and across the axis, and the baselines the stack reports.

#include <algorithm>
#include <cmath>

#include "platform/ui/layout_engine.hpp"

namespace pb::ui {

namespace {

// The baselines a ZStack or HStack reports: the smallest first and the
// largest last baseline of the children that carry a text baseline, so a
// shape beside or under a text does not pull the baseline to its bottom;
// the container's bottom edge when no child carries one.
void report_text_baselines(const std::vector<Point>& offsets, const std::vector<Measured>& sizes,
                           Measured& out) {
    // The infinities mean that no text baseline was found. Children at y 0 and 5 with baselines 12
    // and 15 give 12 for both values of the first and 20 for the second, so 12 is reported first
    // and 20 last. The size in the result must be set before the call, as it supplies the
    // fallback.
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

}  // namespace

// A container's children: the views of groups (ForEach) count one by one,
// also under environment modifiers and readers, which set values but lay
// nothing out; empty views do not count.
void Engine::flatten(const View& v, int env_id, Arrangement& a) {
    // Appends to the arrangement in document order, keeping views and environments at matching
    // indices. Only pointers to the views are stored, so the views, including those built by
    // readers, must outlive the arrangement.
    const Node& n = v.node();
    if (n.as<node::Empty>()) return;
    if (n.as<node::GroupNode>()) {
        for (const auto& c : n.children) flatten(c, env_id, a);
        return;
    }
    if (const auto* e = n.as<node::Env>()) {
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

Arrangement Engine::arrange_stack(const Node& n, const node::Stack& s, Ctx c, ProposedSize p) {
    Arrangement a;
    for (const auto& child : n.children) flatten(child, c.env, a);
    const std::size_t count = a.children.size();
    const bool horizontal = s.axis == Axis::horizontal;
    const double spacing = s.spacing.value_or(default_spacing);
    // Gaps lie only between children: three children spaced by 8 use 16, and a single child uses
    // none.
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
    // With no length to share out, children are offered nothing along the axis and take the length
    // they want, spacers included.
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
        // For 300 with two texts, a spacer of minimum 10 and spacing 8, the texts share 300 - 16 -
        // 10 = 274. A stack too small for its gaps and spacers offers 0 rather than a negative
        // length.
        double remaining = std::isinf(*along) ? *along : std::max(0.0, *along - total_spacing - reserved);
        std::vector<double> flexibility(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (spacer[i]) continue;
            // Flexibility is the difference between the lengths a child takes when offered nothing
            // at all and when offered endless room; a rigid child scores 0. Infinite lengths are
            // handled apart because infinity minus infinity is not a number and would upset the
            // sort.
            const double lo = along_of(measure(*a.children[i], ctx(i), make(0.0, cross)).size);
            const double hi = along_of(measure(*a.children[i], ctx(i), make(infinity, cross)).size);
            flexibility[i] = std::isinf(hi) ? infinity : hi - lo;
        }
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < count; ++i)
            if (!spacer[i]) order.push_back(i);
        // The sort is stable, so equally flexible children are offered room in their own order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return flexibility[x] < flexibility[y]; });
        // Splits the remaining length evenly among the children still waiting and takes off what
        // each one really used. With 200 left, a child fixed at 50 is offered 100 and the next is
        // then offered 150. A child that takes more than its share can bring the rest down to 0,
        // but not below.
        auto offer = [&](const std::vector<std::size_t>& indices) {
            std::size_t left = indices.size();
            for (std::size_t idx : indices) {
                const double share = remaining / static_cast<double>(left);
                --left;
                a.proposals[idx] = make(share, cross);
                sizes[idx] = measure(*a.children[idx], ctx(idx), a.proposals[idx]);
                if (!std::isinf(remaining)) remaining = std::max(0.0, remaining - along_of(sizes[idx].size));
            }
        };
        offer(order);
        std::vector<std::size_t> spacer_order;
        for (std::size_t i = 0; i < count; ++i)
            if (spacer[i]) spacer_order.push_back(i);
        // The reserve goes back before the spacers are served. In the example of 300, texts taking
        // 60 and 40 leave 174, so the spacer is offered 184 and the stack can fill its length
        // exactly.
        if (!std::isinf(remaining)) remaining += reserved;
        offer(spacer_order);
    }

    // Along the axis.
    a.offsets.resize(count);
    // Positions follow the lengths children took, not those they were offered, so the final value
    // is the stack's own length and may differ from the proposal.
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
    if (horizontal && (s.v_alignment == VerticalAlignment::first_text_baseline ||
                       s.v_alignment == VerticalAlignment::last_text_baseline)) {
        const bool first = s.v_alignment == VerticalAlignment::first_text_baseline;
        // Lines the baselines up at the deepest one. Heights 20 and 30 with baselines 16 and 10
        // give 16 above and 20 below, so the stack is 36 high, taller than either child, and the
        // offsets are 0 and 6.
        double above = 0, below = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double b = first ? sizes[i].first_baseline : sizes[i].last_baseline;
            above = std::max(above, b);
            below = std::max(below, sizes[i].size.height - b);
        }
        cross_len = count ? above + below : 0;
        for (std::size_t i = 0; i < count; ++i)
            a.offsets[i].y = above - (first ? sizes[i].first_baseline : sizes[i].last_baseline);
    } else {
        for (std::size_t i = 0; i < count; ++i) cross_len = std::max(cross_len, cross_of(sizes[i].size));
        for (std::size_t i = 0; i < count; ++i) {
            // The largest child sets the cross length and has no room left; smaller ones are
            // shifted by a fraction of theirs. The cross length proposed to the stack does not
            // enter here.
            const double room = cross_len - cross_of(sizes[i].size);
            if (horizontal)
                a.offsets[i].y = room * v_factor(s.v_alignment);
            else
                a.offsets[i].x = room * h_factor(s.h_alignment);
        }
    }
    a.measured.size = horizontal ? Size{pos, cross_len} : Size{cross_len, pos};
    for (const Measured& m : sizes) a.measured.truncated = a.measured.truncated || m.truncated;
    // An empty stack has to be caught first, since the vertical case reads the first and last
    // child. There the first baseline comes from the top child and the last from the bottom one,
    // each moved by its offset.
    if (count == 0) {
        a.measured.first_baseline = a.measured.last_baseline = 0;
    } else if (horizontal) {
        report_text_baselines(a.offsets, sizes, a.measured);
    } else {
        a.measured.first_baseline = a.offsets.front().y + sizes.front().first_baseline;
        a.measured.last_baseline = a.offsets.back().y + sizes.back().last_baseline;
        a.measured.first_from_text = sizes.front().first_from_text;
        a.measured.last_from_text = sizes.back().last_from_text;
    }
    return a;
}

Arrangement Engine::arrange_zstack(const Node& n, Alignment al, Ctx c, ProposedSize p) {
    Arrangement a;
    for (const auto& child : n.children) flatten(child, c.env, a);
    std::vector<Measured> sizes;
    Size total{};
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        // Layers do not compete for room: each child gets the full proposal and no stack axis.
        sizes.push_back(measure(*a.children[i], Ctx{a.envs[i], std::nullopt}, p));
        a.proposals.push_back(p);
        total.width = std::max(total.width, sizes.back().size.width);
        total.height = std::max(total.height, sizes.back().size.height);
    }
    a.measured.size = total;
    for (const Measured& m : sizes) a.measured.truncated = a.measured.truncated || m.truncated;
    // Offsets need the final size, so aligning waits until the largest width and height are known.
    // These may come from different children.
    for (std::size_t i = 0; i < sizes.size(); ++i) a.offsets.push_back(align_in(total, sizes[i].size, al));
    if (sizes.empty())
        a.measured.first_baseline = a.measured.last_baseline = 0;
    else
        report_text_baselines(a.offsets, sizes, a.measured);
    return a;
}

}  // namespace pb::ui
