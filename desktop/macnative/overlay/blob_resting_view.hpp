#pragma once
// The resting tab's views: the bookmark outline, the tab with the day's
// percentage, progress ring and hand-off badge, the ring on its own and the
// translucent material that the expanded summary sits on. Plain values built
// again at every render; the tab's gestures and its spoken label are the
// controller's.

#include <optional>
#include <string>

#include "macnative/overlay/blob_geometry.hpp"
#include "macnative/overlay/snapshot_model.hpp"
#include "platform/ui/shape.hpp"
#include "platform/ui/view.hpp"

namespace pb::macnative {

// sRGB (0.87, 0.35, 0.24): the badge capsule and the summary's hand-off card.
ui::Color handoffColor();

// The tab's outline: flat on the side of the screen edge, quadratic corners
// (control point at the rectangle's corner) on the side facing the screen.
struct PBBookmarkTabShape {
    PBBlobEdge edge = PBBlobEdge::left;
    double radius = 0;

    // r = min(radius, width / 2, height / 2).
    ui::Path path(const ui::Rect& rect) const;
    // The outline as a shape of the view layer, filled by the non-zero rule.
    ui::ShapeView shape() const;
};

// A circular progress ring: a faint full track and an arc from 12 o'clock,
// clockwise, over max(min(fraction, 1), 0.02) of the circle.
struct PBBlobRing {
    double fraction = 0;

    ui::View body() const;
};

// The hud-window material, blending behind the window, always active.
struct PBBlobMaterialBackground {
    ui::View body() const;
};

// The content of the resting tab on the given edge.
struct PBBlobRestingView {
    PBCompactProgress progress;
    PBBlobEdge edge = PBBlobEdge::left;
    // PBHandoffAttention::badge(): none, "1" ... "99" or "99+".
    std::optional<std::string> handoffBadge;

    ui::View body() const;
};

// 0 when total < 1, else done / total within 0 ... 1.
double ringFraction(const PBCompactProgress& progress);

}  // namespace pb::macnative
