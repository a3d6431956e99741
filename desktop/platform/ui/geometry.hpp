/*
 * Supplies the plain value types that layout, drawing and dumping share. They hold numbers and
 * flags, own no resources and check nothing, so a result such as a negative width passes through
 * unchanged. Edges, insets and alignments use leading and trailing in place of left and right, and
 * size proposals use an empty optional as a value distinct from zero and infinity.
 */
#pragma once
// Points, sizes, rectangles, edge insets, alignments and size proposals of the
// view layer. Coordinates are in points with the origin at the top leading
// corner and y growing downwards.

#include <limits>
#include <optional>

namespace pb::ui {

// Offered as a length to mean no limit, so code that does arithmetic on a proposed size must test
// for it first.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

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
    double min_y() const { return y; }
    double max_x() const { return x + width; }
    double max_y() const { return y + height; }
    double mid_x() const { return x + width / 2; }
    double mid_y() const { return y + height / 2; }
    Size size() const { return {width, height}; }
    Point origin() const { return {x, y}; }
    // The near edges count as inside and the far edges do not, so a point on the border between
    // two adjoining rectangles belongs to just one. A width of 10 from x = 0 includes 0 but not
    // 10.
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    // Moves all four sides inwards, hence twice d off each dimension: 100 by 40 inset by 8 is 84
    // by 24 at an origin shifted by 8. A negative d enlarges the rectangle.
    Rect inset(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
    Rect offset(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The intersection of two rectangles; empty (zero size) when they do not meet.
Rect intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both.
Rect unite(const Rect& a, const Rect& b);

enum class Edge { top, leading, bottom, trailing };

// A set of edges, as padding takes it: Edges::horizontal, Edges::all, ...
struct Edges {
    // The order top, leading, bottom, trailing is shared with EdgeInsets and with the braces
    // below; four bare bools would be swapped without any error.
    constexpr Edges(bool t, bool l, bool b, bool tr) : top(t), leading(l), bottom(b), trailing(tr) {}
    bool top = false;
    bool leading = false;
    bool bottom = false;
    bool trailing = false;

    // Union of both sets, so edges::top | edges::horizontal covers everything but the bottom.
    constexpr Edges operator|(Edges o) const {
        return {top || o.top, leading || o.leading, bottom || o.bottom, trailing || o.trailing};
    }

    static constexpr Edges all_edges() { return {true, true, true, true}; }
    // Horizontal means the leading and trailing edges, those that take up width, not the edges
    // that run horizontally.
    static constexpr Edges horizontal_edges() { return {false, true, false, true}; }
    static constexpr Edges vertical_edges() { return {true, false, true, false}; }
    static constexpr Edges only(Edge e) {
        return {e == Edge::top, e == Edge::leading, e == Edge::bottom, e == Edge::trailing};
    }
};
namespace edges {
inline constexpr Edges all = Edges::all_edges();
inline constexpr Edges horizontal = Edges::horizontal_edges();
inline constexpr Edges vertical = Edges::vertical_edges();
inline constexpr Edges top = Edges::only(Edge::top);
inline constexpr Edges leading = Edges::only(Edge::leading);
inline constexpr Edges bottom = Edges::only(Edge::bottom);
inline constexpr Edges trailing = Edges::only(Edge::trailing);
}  // namespace edges

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom, first_text_baseline, last_text_baseline };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    // Only declared here, because Alignment is still incomplete inside its own body and cannot be
    // a constexpr member yet. The inline constexpr definitions follow the struct.
    static const Alignment center;
    static const Alignment leading;
    static const Alignment trailing;
    static const Alignment top;
    static const Alignment bottom;
    static const Alignment top_leading;
    static const Alignment top_trailing;
    static const Alignment bottom_leading;
    static const Alignment bottom_trailing;
    friend bool operator==(const Alignment&, const Alignment&) = default;
};
// Single-sided names such as leading or top keep the other axis centred.
inline constexpr Alignment Alignment::center{HorizontalAlignment::center, VerticalAlignment::center};
inline constexpr Alignment Alignment::leading{HorizontalAlignment::leading, VerticalAlignment::center};
inline constexpr Alignment Alignment::trailing{HorizontalAlignment::trailing, VerticalAlignment::center};
inline constexpr Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottom{HorizontalAlignment::center, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::top_leading{HorizontalAlignment::leading, VerticalAlignment::top};
inline constexpr Alignment Alignment::top_trailing{HorizontalAlignment::trailing, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottom_leading{HorizontalAlignment::leading, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottom_trailing{HorizontalAlignment::trailing,
                                                      VerticalAlignment::bottom};

enum class Axis { horizontal, vertical };

// What a parent offers a child on each axis: a length, infinity (take as much
// as you like) or nothing (the child's ideal size).
struct ProposedSize {
    // An empty optional asks for the ideal size, whereas 0.0 offers no room; testing the value
    // instead of has_value() would mix the two up.
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize zero() { return {0.0, 0.0}; }
    static ProposedSize infinite() { return {infinity, infinity}; }
    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

// An angle; rotations turn clockwise on screen for positive values (y down).
struct Angle {
    double radians = 0;
    // Angles are kept in radians, so degrees(90) stores about 1.5708. Pi is written out, which
    // keeps this constexpr and free of the non-standard M_PI.
    static constexpr Angle degrees(double d) { return {d * 3.14159265358979323846 / 180.0}; }
    static constexpr Angle rad(double r) { return {r}; }
    friend bool operator==(const Angle&, const Angle&) = default;
};

}  // namespace pb::ui
