#pragma once
// When the pointer counts as touching or near the blob: the sensing
// constants and the distance and leave tests. Placements of an appearance
// (PBBlobAppearance::fixedPlacement, allows) are defined beside these.

#include "macnative/overlay/blob_geometry.hpp"

namespace pb::macnative {

struct PBBlobEdgeSense {
    PBBlobEdgeSense() = delete;

    // Points and seconds.
    static constexpr double touchDistance = 4;
    static constexpr double releaseDistance = 96;
    static constexpr double releaseDelay = 0.45;
    static constexpr double expandedLeaveMargin = 48;
    static constexpr double expandedLeaveDelay = 0.6;
    static constexpr double anchorTouchDistance = 44;

    // Euclidean distance to the nearest point of the rectangle; 0 inside.
    static double distance(Point from, const Rect& to);
    // On the placement's screen and at most `within` from its resting tab.
    static bool isNear(Point point, const PBBlobPlacement& placement, double within);
    // Outside the bounding rectangle of panel and blob grown by `margin`.
    static bool hasLeft(Point cursor, const Rect& panel, const Rect& blob, double margin);
};

}  // namespace pb::macnative
