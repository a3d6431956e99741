/*
 * Finds the smallest move that brings a window frame into a work area, or none if it is already
 * covered. The frame is clamped into each area in turn and the nearest result wins.
 */
#include "platform/widgetkit/work_area_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pb::widgetkit {

namespace {

// Both sides are tested because two negative ones would multiply to a positive area.
double overlap(ui::Rect a, ui::Rect b) {
    const double w = std::min(a.max_x(), b.max_x()) - std::max(a.x, b.x);
    const double h = std::min(a.max_y(), b.max_y()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// The start of a span of `length` moved the least into [low, high]; its
// start stays inside when it is longer.
double clamp_span(double start, double length, double low, double high) {
    if (length >= high - low) return low;
    // The early return keeps the upper bound above low, as std::clamp requires. Start 900, length
    // 200 in [0, 1000] gives 800.
    return std::clamp(start, low, high - length);
}

}  // namespace

std::optional<ui::Rect> moved_into_work_area(ui::Rect frame, const std::vector<ui::Rect>& work_areas) {
    double covered = 0;
    for (const auto& area : work_areas) covered += overlap(frame, area);
    if (work_areas.empty() || covered >= frame.width * frame.height) return std::nullopt;

    std::optional<ui::Rect> best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const auto& area : work_areas) {
        const ui::Rect moved{clamp_span(frame.x, frame.width, area.x, area.max_x()),
                             clamp_span(frame.y, frame.height, area.y, area.max_y()), frame.width,
                             frame.height};
        const double distance = std::hypot(moved.x - frame.x, moved.y - frame.y);
        // Strictly less, so the earlier area wins a tie.
        if (distance < best_distance) {
            best_distance = distance;
            best = moved;
        }
    }
    return best;
}

}  // namespace pb::widgetkit
