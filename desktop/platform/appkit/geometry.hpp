#pragma once
// Points, sizes and rectangles of the window system's global screen space:
// points, origin at the bottom left of the primary screen, y growing upward.
//
// A rectangle contains a point when minX <= x < maxX and minY <= y < maxY
// (half-open), so an empty rectangle contains nothing. Equality is member by
// member, as the platform's own rectangle equality.

#include <algorithm>

namespace pb::appkit {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double min_x() const { return x; }
    double max_x() const { return x + width; }
    double min_y() const { return y; }
    double max_y() const { return y + height; }
    double mid_x() const { return x + width / 2; }
    double mid_y() const { return y + height / 2; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }

    bool contains(Point p) const {
        return min_x() <= p.x && p.x < max_x() && min_y() <= p.y && p.y < max_y();
    }

    // The rectangle grown by `dx` on the left and right and `dy` at the top and
    // bottom (negative values shrink it).
    Rect grown(double dx, double dy) const { return {x - dx, y - dy, width + 2 * dx, height + 2 * dy}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle that holds both (rectangles of non-negative size).
inline Rect bounding_union(const Rect& a, const Rect& b) {
    const double lo_x = std::min(a.min_x(), b.min_x());
    const double lo_y = std::min(a.min_y(), b.min_y());
    const double hi_x = std::max(a.max_x(), b.max_x());
    const double hi_y = std::max(a.max_y(), b.max_y());
    return {lo_x, lo_y, hi_x - lo_x, hi_y - lo_y};
}

}  // namespace pb::appkit
