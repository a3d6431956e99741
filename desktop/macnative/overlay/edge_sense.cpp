/*
 * Answers geometric questions about pointer and blob, and turns an appearance's screen and anchor
 * choices into a placement. The tests keep no state, so delays and repeated checks are up to the
 * caller.
 */
#include "macnative/overlay/edge_sense.hpp"

#include <algorithm>
#include <cmath>

#include "macnative/overlay/appearance_model.hpp"

namespace pb::macnative {

double PBBlobEdgeSense::distance(Point from, const Rect& to) {
    // At most one of the two differences is positive: for a span of 100 to 200, x = 90 gives 10, x
    // = 230 gives 30 and x = 150 gives 0.
    const double dx = std::max({to.min_x() - from.x, 0.0, from.x - to.max_x()});
    const double dy = std::max({to.min_y() - from.y, 0.0, from.y - to.max_y()});
    return std::sqrt(dx * dx + dy * dy);
}

bool PBBlobEdgeSense::isNear(Point point, const PBBlobPlacement& placement, double within) {
    // The screen check keeps a pointer just across the border on a neighbouring screen from
    // counting as near.
    return placement.screen().frame().contains(point) &&
           distance(point, PBBlobGeometry::restingFrame(placement)) <= within;
}

bool PBBlobEdgeSense::hasLeft(Point cursor, const Rect& panel, const Rect& blob, double margin) {
    return !appkit::bounding_union(panel, blob).grown(margin, margin).contains(cursor);
}

bool PBBlobAppearance::allows(const PBNotchScreenDescriptor& screen) const {
    switch (m_screen) {
        case PBBlobScreenChoice::any:
            return true;
        case PBBlobScreenChoice::builtin:
            return screen.isBuiltin();
        case PBBlobScreenChoice::external:
            return !screen.isBuiltin();
    }
    return false;
}

std::optional<PBBlobPlacement> PBBlobAppearance::fixedPlacement(const PBNotchScreenDescriptor& screen) const {
    if (!allows(screen)) return std::nullopt;
    const Rect& v = screen.visibleFrame();
    if (m_anchor != PBBlobAnchorChoice::custom) return PBBlobPlacement(screen, PBBlobEdge::left, v.mid_y());
    // A screen without a name is accepted for any named anchor.
    if (m_anchorScreen && screen.name() && *screen.name() != *m_anchorScreen) return std::nullopt;
    // The anchor is a fraction from the bottom: min_y 50, height 800 and 0.25 give 250.
    return PBBlobPlacement(screen, m_anchorEdge, v.min_y() + v.height * m_anchorY);
}

}  // namespace pb::macnative
