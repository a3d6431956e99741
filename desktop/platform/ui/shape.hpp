#pragma once
// Shapes and paths. A Shape describes an outline for any rectangle; it is
// turned into a Path when its view is laid out. Shapes are values: trim and
// inset give new shapes.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/geometry.hpp"

namespace pb::ui {

class View;
class Color;

struct PathElement {
    enum class Op { move, line, quad, cubic, close };
    Op op = Op::move;
    // move/line: p[0]; quad: control p[0], end p[1]; cubic: c1 p[0], c2 p[1], end p[2].
    Point p[3]{};
    friend bool operator==(const PathElement&, const PathElement&) = default;
};

class Path {
public:
    Path& move_to(Point p);
    Path& line_to(Point p);
    Path& quad_curve_to(Point end, Point control);
    Path& cubic_curve_to(Point end, Point control1, Point control2);
    Path& close();

    const std::vector<PathElement>& elements() const { return m_elements; }
    bool empty() const { return m_elements.empty(); }
    // The bounds of every point of the path (control points included).
    Rect bounds() const;
    // The same path turned by `angle` about `centre`.
    Path rotated(Angle angle, Point centre) const;
    Path translated(double dx, double dy) const;
    // The part of the path from fraction `from` to fraction `to` of its
    // length, as open polyline pieces (curves flattened).
    Path trimmed(double from, double to) const;
    // The outline flattened to line pieces (curves to within 0.05 points).
    std::vector<std::vector<Point>> flattened() const;
    // Whether `p` lies inside the filled path (non-zero rule).
    bool contains(Point p) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<PathElement> m_elements;
};

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double line_width = 1;
    LineCap line_cap = LineCap::butt;
    LineJoin line_join = LineJoin::miter;
    double miter_limit = 10;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

class Shape {
public:
    enum class Kind { rectangle, rounded_rectangle, capsule, circle, custom };

    static Shape rectangle();
    // Continuous corners are drawn as circular corners here, a close
    // approximation of the platform's smoother curve.
    static Shape rounded_rectangle(double corner_radius);
    static Shape capsule();
    // The largest circle centred in the rectangle (diameter = shorter side).
    static Shape circle();
    // A path made for the rectangle it is laid out in.
    static Shape custom(std::function<Path(const Rect&)> make, const char* name = "Path");

    // The part of the outline from `from` to `to` (fractions of its length).
    Shape trim(double from, double to) const;
    // The outline of the rectangle inset by `amount` on every edge (a
    // rounded rectangle's radius shrinks by the same amount).
    Shape inset(double amount) const;

    Path path(const Rect& rect) const;

    // Views of the shape (defined with View): filled, stroked centred on the
    // outline, or stroked inside the outline (inset by half the line width).
    View fill(const Color& color) const;
    View stroke(const Color& color, double line_width = 1) const;
    View stroke(const Color& color, const StrokeStyle& style) const;
    View stroke_border(const Color& color, double line_width = 1) const;
    View stroke_border(const Color& color, const StrokeStyle& style) const;

    Kind kind() const { return m_kind; }
    double corner_radius() const { return m_radius; }
    double trim_from() const { return m_trim_from; }
    double trim_to() const { return m_trim_to; }
    double inset_amount() const { return m_inset; }
    const char* name() const;

private:
    Kind m_kind = Kind::rectangle;
    double m_radius = 0;
    double m_trim_from = 0;
    double m_trim_to = 1;
    double m_inset = 0;
    std::shared_ptr<const std::function<Path(const Rect&)>> m_custom;
    const char* m_name = "Rectangle";
};

}  // namespace pb::ui
