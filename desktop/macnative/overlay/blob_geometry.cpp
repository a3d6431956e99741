/*
 * Turns a placement (screen, edge and tab centre) into the rectangles of the tab and the summary,
 * and maps edges to and from their text names. The centre is clamped once, when a PBBlobPlacement
 * is built, so the frame functions use centerY() without checking it again. A height from
 * expandedHeight() can go straight into expandedFrame(), which clamps whatever height it is given
 * to the same bounds.
 */
#include "macnative/overlay/blob_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "macnative/overlay/raw_values.hpp"

namespace pb::macnative {

namespace {

constexpr detail::RawValues<PBBlobEdge, 2> kEdges{{
    {PBBlobEdge::left, "left"},
    {PBBlobEdge::right, "right"},
}};

constexpr double kHalfTab = PBBlobGeometry::restingSize.height / 2;

double clampHeight(double height) {
    // std::clamp would hand NaN back, because both of its comparisons are false for it.
    if (std::isnan(height)) return PBBlobGeometry::expandedMinHeight;
    return std::clamp(height, PBBlobGeometry::expandedMinHeight, PBBlobGeometry::expandedMaxHeight);
}

}  // namespace

std::string_view rawValue(PBBlobEdge edge) {
    return detail::rawOf(kEdges, edge);
}

std::optional<PBBlobEdge> blobEdgeFromRaw(std::string_view raw) {
    return detail::fromRaw(kEdges, raw);
}

// The centre is clamped against m_screen, not the moved-from parameter, which relies on m_screen
// being declared before m_centerY.
PBBlobPlacement::PBBlobPlacement(PBNotchScreenDescriptor screen, PBBlobEdge edge, double centerY)
    : m_screen(std::move(screen)), m_edge(edge), m_centerY(PBBlobGeometry::clampCenterY(centerY, m_screen)) {}

Rect PBBlobGeometry::restingFrame(const PBBlobPlacement& placement) {
    const Rect& f = placement.screen().frame();
    // On a screen from x 0 to 1440 the left tab starts at -6 and the right one at 1416, so 24 of
    // its 30 points show.
    const double x = placement.edge() == PBBlobEdge::left ? f.min_x() - edgeInset
                                                          : f.max_x() + edgeInset - restingSize.width;
    return {x, placement.centerY() - kHalfTab, restingSize.width, restingSize.height};
}

Rect PBBlobGeometry::hiddenFrame(const PBBlobPlacement& placement) {
    const Rect& f = placement.screen().frame();
    const double x = placement.edge() == PBBlobEdge::left ? f.min_x() - restingSize.width : f.max_x();
    return {x, placement.centerY() - kHalfTab, restingSize.width, restingSize.height};
}

double PBBlobGeometry::expandedHeight(std::int64_t groupCount, std::int64_t rowCount) {
    // In doubles, so that any count is safe; the clamp bounds the result.
    const double groups = static_cast<double>(std::max<std::int64_t>(groupCount, 0));
    const double rows = static_cast<double>(std::max<std::int64_t>(rowCount, 0));
    // Two groups and three rows give 92 + 52 + 156 = 300; no groups and no rows give 92, which is
    // raised to 148.
    const double h = expandedChromeHeight + expandedGroupHeaderHeight * groups + expandedRowHeight * rows;
    return std::clamp(h, expandedMinHeight, expandedMaxHeight);
}

Rect PBBlobGeometry::expandedFrame(const PBBlobPlacement& placement, double height) {
    const Rect& f = placement.screen().frame();
    const Rect& v = placement.screen().visibleFrame();
    const double h = clampHeight(height);
    // How far the panel stays from the physical screen edge: the 24 visible points of the tab plus
    // the gap of 8, so 32. The margin inside the visible frame wins where it reaches further in,
    // for example beside a Dock on that side.
    const double inner = restingSize.width - edgeInset + blobPanelGap;

    const double x = placement.edge() == PBBlobEdge::left
                         ? std::max(v.min_x() + screenMargin, f.min_x() + inner)
                         : std::min(f.max_x() - inner, v.max_x() - screenMargin) - expandedWidth;

    const double lo = v.min_y() + screenMargin;
    const double hi = v.max_y() - screenMargin - h;
    double y = lo;
    // When the panel is taller than the room between the margins, it keeps the bottom margin and
    // runs over the top one.
    if (hi > lo) {
        const double c = placement.centerY() - h / 2;
        if (std::isnan(c) || c <= lo)
            y = lo;
        else if (c > hi)
            y = hi;
        else
            y = c;
    }
    return {x, y, expandedWidth, h};
}

double PBBlobGeometry::clampCenterY(double y, const PBNotchScreenDescriptor& screen) {
    const Rect& v = screen.visibleFrame();
    const double lo = v.min_y() + kHalfTab;
    const double hi = v.max_y() - kHalfTab;
    // A visible frame from y 0 to 800 allows centres from 40 to 760.
    if (hi > lo && !std::isnan(y)) {
        if (y <= lo) return lo;
        if (y > hi) return hi;
        return y;
    }
    return lo;
}

}  // namespace pb::macnative
