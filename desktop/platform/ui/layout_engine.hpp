#pragma once
// The layout engine shared by the layout sources: the measure cache and the
// environments (layout_engine.cpp), text fitting (layout_text.cpp), stack
// arrangement (layout_stacks.cpp) and placement into the laid-out tree, the
// draw list and the hit regions (layout_placement.cpp). Only those sources
// include this header.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ui/layout.hpp"
#include "platform/ui/layout_text.hpp"
#include "platform/ui/node.hpp"

namespace pb::ui {

// Shapes, colours and geometry readers take this length on an axis offered
// nothing.
inline constexpr double kUnspecifiedGreedy = 10;

double h_factor(HorizontalAlignment a);
// Baseline alignments count as top where a frame or layer aligns.
double v_factor(VerticalAlignment a);
Point align_in(Size outer, Size inner, Alignment a);
// The offer less `d`; nothing and infinity stay as they are.
std::optional<double> less(std::optional<double> q, double d);

struct Measured {
    Size size;
    double first_baseline = 0;
    double last_baseline = 0;
    // Whether each baseline comes from a text or symbol inside, rather than
    // being a bottom edge (shapes, colours, empty stacks).
    bool first_from_text = false;
    bool last_from_text = false;
    // Whether a text inside was cut.
    bool truncated = false;
    std::shared_ptr<const TextLayout> text;
};

struct Ctx {
    int env = 0;
    std::optional<Axis> axis;  // the stack this view sits in
};

// The arrangement of a stack's children for one proposal.
struct Arrangement {
    Measured measured;
    std::vector<const View*> children;
    std::vector<int> envs;  // the environment of each child
    std::vector<ProposedSize> proposals;
    std::vector<Point> offsets;
};

class Engine {
public:
    Engine(const Environment& root, TextMeasurer& measurer);

    // The size `v` takes for `p`, computed once per node, environment,
    // stack axis and proposal.
    Measured measure(const View& v, Ctx c, ProposedSize p);
    // Places `v` at `origin` under `parent`, adding its draw commands and
    // hit regions.
    void place(const View& v, Ctx c, Point origin, ProposedSize p, LayoutNode& parent);

    DrawList take_draws() { return std::move(m_draws); }
    std::vector<HitRegion> take_regions() { return std::move(m_regions); }

private:
    using Key = std::tuple<const Node*, int, int, int, double, int, double>;
    struct Sizer;
    class Placer;

    const Environment& env(int id) const { return *m_envs[static_cast<std::size_t>(id)]; }
    std::shared_ptr<const Environment> env_ptr(int id) const { return m_envs[static_cast<std::size_t>(id)]; }
    int derive(int parent, const Node* n, const node::Env& e);
    const View& built_reader(const Node* n, int env, const node::EnvReader& r);
    const View& built_geometry(const Node* n, int env, Size size, const node::Geometry& g);

    Measured compute(const View& v, Ctx c, ProposedSize p);
    // The clips around the view being placed, as one rectangle.
    Rect current_clip() const { return m_clips.empty() ? Rect{-1e9, -1e9, 2e9, 2e9} : m_clips.back(); }
    // The environment a view that scales its texts together lays its
    // content out in for `p`: the largest shared scale at which no text is cut.
    int shared_scale_env(const Node& n, Ctx c, ProposedSize p);
    ProposedSize fixed_proposal(const node::FixedSize& fs, const View& child, Ctx c, ProposedSize p);
    std::pair<ProposedSize, Size> frame_sizes(const node::Frame& f, ProposedSize p, const View& child, Ctx c);

    // layout_text.cpp
    Measured measure_text(const std::string& text, Ctx c, ProposedSize p);
    Measured measure_symbol(const std::string& name, Ctx c);

    // layout_stacks.cpp
    void flatten(const View& v, int env, Arrangement& a);
    Arrangement arrange_stack(const Node& n, const node::Stack& s, Ctx c, ProposedSize p);
    Arrangement arrange_zstack(const Node& n, Alignment a, Ctx c, ProposedSize p);

    TextMeasurer& m_measurer;
    std::vector<std::shared_ptr<const Environment>> m_envs;
    std::map<std::pair<int, const Node*>, int> m_env_children;
    std::map<std::tuple<int, const Node*, double>, int> m_scaled_envs;
    std::map<std::pair<int, const Node*>, View> m_readers;
    std::map<std::tuple<int, const Node*, double, double>, View> m_geometries;
    std::map<Key, Measured> m_cache;

    // What placement produces (layout_placement.cpp).
    DrawList m_draws;
    std::vector<HitRegion> m_regions;
    std::vector<std::size_t> m_open;  // the regions around the view being placed
    std::vector<Rect> m_clips;
    std::vector<Rect> m_content_shapes;
};

}  // namespace pb::ui
