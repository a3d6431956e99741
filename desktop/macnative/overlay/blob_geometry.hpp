#pragma once
// The overlay's sizes and the frames of its two panels: the resting tab (shown
// or parked just outside the screen edge) and the expanded summary beside it.
// Global screen points, y upward; pure functions without state.

#include <cstdint>
#include <optional>
#include <string_view>

#include "macnative/overlay/screen_descriptor.hpp"

namespace pb::macnative {

enum class PBBlobEdge { left, right };

std::string_view rawValue(PBBlobEdge edge);
// "left" or "right" exactly; any other text gives none.
std::optional<PBBlobEdge> blobEdgeFromRaw(std::string_view raw);

// Where the blob rests. The centre is always clamped into the screen's
// visible frame by PBBlobGeometry::clampCenterY.
class PBBlobPlacement {
public:
    PBBlobPlacement(PBNotchScreenDescriptor screen, PBBlobEdge edge, double centerY);

    const PBNotchScreenDescriptor& screen() const { return m_screen; }
    PBBlobEdge edge() const { return m_edge; }
    double centerY() const { return m_centerY; }

    friend bool operator==(const PBBlobPlacement&, const PBBlobPlacement&) = default;

private:
    PBNotchScreenDescriptor m_screen;
    PBBlobEdge m_edge;
    double m_centerY;
};

struct PBBlobGeometry {
    PBBlobGeometry() = delete;

    static constexpr Size restingSize{30, 80};
    static constexpr double edgeInset = 6;
    static constexpr double expandedWidth = 340;
    static constexpr double expandedMinHeight = 148;
    static constexpr double expandedMaxHeight = 460;
    static constexpr double expandedChromeHeight = 92;
    static constexpr double expandedRowHeight = 52;
    static constexpr double expandedGroupHeaderHeight = 26;
    static constexpr double screenMargin = 12;
    static constexpr double blobPanelGap = 8;
    static constexpr double restingCornerRadius = 10;
    static constexpr double expandedCornerRadius = 22;

    // The tab at its place, reaching edgeInset beyond the screen edge.
    static Rect restingFrame(const PBBlobPlacement& placement);
    // The tab wholly outside the screen, touching its edge.
    static Rect hiddenFrame(const PBBlobPlacement& placement);
    // Chrome plus group headers plus rows (negative counts as 0), within
    // [expandedMinHeight, expandedMaxHeight].
    static double expandedHeight(std::int64_t groupCount, std::int64_t rowCount);
    // The summary beside the tab, centred on it where the visible frame allows.
    static Rect expandedFrame(const PBBlobPlacement& placement, double height);
    // The nearest allowed tab centre: half a tab height inside the visible
    // frame; its low bound when that range is empty or y is not a number.
    static double clampCenterY(double y, const PBNotchScreenDescriptor& screen);
};

}  // namespace pb::macnative
