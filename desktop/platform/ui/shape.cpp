// Paths and the built-in shapes. Circles and corners are cubic Bézier arcs;
// trimming and hit-testing work on the outline flattened to short lines.

#include "platform/ui/shape.hpp"

#include <algorithm>
#include <cmath>

namespace pb::ui {

namespace {

// Distance of a cubic control point from the arc end for a quarter circle.
constexpr double kArc = 0.5522847498307936;

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

int segments_for(double polygon_length) {
    // A curve through a point that is not finite is drawn as few pieces.
    if (!std::isfinite(polygon_length)) return 4;
    // One piece per half point of the control polygon, which is at least as long as the curve: a
    // length of 10 gives 20 pieces, 1 gives the minimum of 4, and anything past 128 stays at 256.
    return static_cast<int>(std::clamp(std::ceil(polygon_length / 0.5), 4.0, 256.0));
}

// A quarter arc from angle a0 to a0 + 90 degrees (y down, so clockwise on screen).
void quarter_arc(Path& path, Point c, double rx, double ry, double a0) {
    // Only the curve is appended, so the path must already stand at p0. The control points lie
    // along the tangents at the two ends: around the origin with radius 10 and a0 = 0, the arc
    // runs from (10, 0) to (0, 10) with controls near (10, 5.52) and (5.52, 10).
    const double a1 = a0 + M_PI / 2;
    const Point p0{c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)};
    const Point p3{c.x + rx * std::cos(a1), c.y + ry * std::sin(a1)};
    const Point c1{p0.x - kArc * rx * std::sin(a0), p0.y + kArc * ry * std::cos(a0)};
    const Point c2{p3.x + kArc * rx * std::sin(a1), p3.y - kArc * ry * std::cos(a1)};
    path.cubic_curve_to(p3, c1, c2);
}

Path rounded_rect_path(const Rect& r, double radius) {
    Path p;
    // Half the shorter side is the most two corners can share: 100 by 20 with radius 30 gets 10. A
    // rectangle without a positive width and height ends up with 0 and takes the square branch.
    const double rad = std::max(0.0, std::min({radius, r.width / 2, r.height / 2}));
    if (rad <= 0) {
        p.move_to({r.min_x(), r.min_y()});
        p.line_to({r.max_x(), r.min_y()});
        p.line_to({r.max_x(), r.max_y()});
        p.line_to({r.min_x(), r.max_y()});
        p.close();
        return p;
    }
    // Runs clockwise on screen from the left end of the top edge. Each line ends exactly where the
    // next arc begins, as quarter_arc requires, and this starting point is where trim fractions
    // count from.
    p.move_to({r.min_x() + rad, r.min_y()});
    p.line_to({r.max_x() - rad, r.min_y()});
    quarter_arc(p, {r.max_x() - rad, r.min_y() + rad}, rad, rad, -M_PI / 2);
    p.line_to({r.max_x(), r.max_y() - rad});
    quarter_arc(p, {r.max_x() - rad, r.max_y() - rad}, rad, rad, 0);
    p.line_to({r.min_x() + rad, r.max_y()});
    quarter_arc(p, {r.min_x() + rad, r.max_y() - rad}, rad, rad, M_PI / 2);
    p.line_to({r.min_x(), r.min_y() + rad});
    quarter_arc(p, {r.min_x() + rad, r.min_y() + rad}, rad, rad, M_PI);
    p.close();
    return p;
}

// Starts at three o'clock and runs clockwise on screen, as the platform's
// circle does, so trim(0, f) rotated by -90 degrees starts at twelve.
Path circle_path(const Rect& r) {
    // The shorter side sets the diameter, so the circle is centred in the longer direction.
    const double d = std::min(r.width, r.height);
    const Point c{r.mid_x(), r.mid_y()};
    const double rad = d / 2;
    Path p;
    p.move_to({c.x + rad, c.y});
    for (int i = 0; i < 4; ++i) quarter_arc(p, c, rad, rad, i * M_PI / 2);
    p.close();
    return p;
}

}  // namespace

Rect intersect(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.min_x(), b.min_x());
    const double y0 = std::max(a.min_y(), b.min_y());
    const double x1 = std::min(a.max_x(), b.max_x());
    const double y1 = std::min(a.max_y(), b.max_y());
    // Rectangles that merely touch count as not overlapping: x ranges 0 to 10 and 10 to 20 give an
    // empty rectangle, never a negative size.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Empty rectangles are not skipped: uniting with one of zero size at the origin stretches the
// result to the origin.
Rect unite(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.min_x(), b.min_x());
    const double y0 = std::min(a.min_y(), b.min_y());
    const double x1 = std::max(a.max_x(), b.max_x());
    const double y1 = std::max(a.max_y(), b.max_y());
    return {x0, y0, x1 - x0, y1 - y0};
}

Path& Path::move_to(Point p) {
    m_elements.push_back({PathElement::Op::move, {p, {}, {}}});
    return *this;
}
Path& Path::line_to(Point p) {
    m_elements.push_back({PathElement::Op::line, {p, {}, {}}});
    return *this;
}
Path& Path::quad_curve_to(Point end, Point control) {
    // Points are stored in path order, control before end, although the parameters name the end
    // first.
    m_elements.push_back({PathElement::Op::quad, {control, end, {}}});
    return *this;
}
Path& Path::cubic_curve_to(Point end, Point control1, Point control2) {
    m_elements.push_back({PathElement::Op::cubic, {control1, control2, end}});
    return *this;
}
Path& Path::close() {
    m_elements.push_back({PathElement::Op::close, {}});
    return *this;
}

Rect Path::bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point p) {
        // The first point sets both corners; starting from the zeros would pull the origin into
        // the box. A path without points gives a zero rectangle at the origin.
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    };
    for (const auto& e : m_elements) {
        switch (e.op) {
            case PathElement::Op::move:
            case PathElement::Op::line:
                add(e.p[0]);
                break;
            case PathElement::Op::quad:
                add(e.p[0]);
                add(e.p[1]);
                break;
            case PathElement::Op::cubic:
                add(e.p[0]);
                add(e.p[1]);
                add(e.p[2]);
                break;
            case PathElement::Op::close:
                break;
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Turning the control points turns the curves exactly, so nothing is flattened. With y down, a
// positive angle is clockwise on screen: 90 degrees about the origin takes (1, 0) to (0, 1).
Path Path::rotated(Angle angle, Point c) const {
    const double cs = std::cos(angle.radians), sn = std::sin(angle.radians);
    Path out = *this;
    for (auto& e : out.m_elements)
        for (auto& p : e.p) {
            const double dx = p.x - c.x, dy = p.y - c.y;
            p = {c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
        }
    return out;
}

Path Path::translated(double dx, double dy) const {
    Path out = *this;
    for (auto& e : out.m_elements)
        for (auto& p : e.p) p = {p.x + dx, p.y + dy};
    return out;
}

std::vector<std::vector<Point>> Path::flattened() const {
    std::vector<std::vector<Point>> out;
    Point current{}, start{};
    // A path that draws before any move starts its first piece at the origin. After a close,
    // further drawing extends the same piece, whose last point is then the start point.
    auto open_piece = [&]() -> std::vector<Point>& {
        if (out.empty()) out.push_back({current});
        return out.back();
    };
    for (const auto& e : m_elements) {
        switch (e.op) {
            case PathElement::Op::move:
                current = start = e.p[0];
                out.push_back({current});
                break;
            case PathElement::Op::line:
                open_piece().push_back(e.p[0]);
                current = e.p[0];
                break;
            case PathElement::Op::quad: {
                auto& piece = open_piece();
                const Point p0 = current, c = e.p[0], p1 = e.p[1];
                const int n = segments_for(distance(p0, c) + distance(c, p1));
                // Counts from 1 because the piece already ends in p0; at i == n, t is 1, which
                // gives the curve's end.
                for (int i = 1; i <= n; ++i) {
                    const double t = static_cast<double>(i) / n;
                    // De Casteljau's construction: for (0, 0), control (10, 10) and end (20, 0), t
                    // = 0.5 gives (5, 5) and (15, 5), then (10, 5).
                    piece.push_back(lerp(lerp(p0, c, t), lerp(c, p1, t), t));
                }
                current = p1;
                break;
            }
            case PathElement::Op::cubic: {
                auto& piece = open_piece();
                const Point p0 = current, c1 = e.p[0], c2 = e.p[1], p1 = e.p[2];
                const int n = segments_for(distance(p0, c1) + distance(c1, c2) + distance(c2, p1));
                for (int i = 1; i <= n; ++i) {
                    const double t = static_cast<double>(i) / n;
                    // The same construction with one more level of interpolation for the second
                    // control point.
                    const Point a = lerp(p0, c1, t), b = lerp(c1, c2, t), cc = lerp(c2, p1, t);
                    piece.push_back(lerp(lerp(a, b, t), lerp(b, cc, t), t));
                }
                current = p1;
                break;
            }
            case PathElement::Op::close:
                // The closing edge becomes a real segment, so trimming counts its length. It is
                // left out when the piece already ends at its start.
                if (!out.empty() && !(out.back().back() == start)) out.back().push_back(start);
                current = start;
                break;
        }
    }
    return out;
}

Path Path::trimmed(double from, double to) const {
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    Path out;
    if (to <= from) return out;
    // The whole range returns the path untouched, with its curves and closes; a narrower one gives
    // open polylines.
    if (from == 0 && to == 1) return *this;
    const auto pieces = flattened();
    double total = 0;
    // The length runs on through all pieces, so fractions refer to the path as a whole; the jump
    // of a move adds nothing.
    for (const auto& piece : pieces)
        for (std::size_t i = 1; i < piece.size(); ++i) total += distance(piece[i - 1], piece[i]);
    if (total <= 0) return out;
    const double start = from * total, end = to * total;
    double walked = 0;
    for (const auto& piece : pieces) {
        bool drawing = false;
        for (std::size_t i = 1; i < piece.size(); ++i) {
            const double len = distance(piece[i - 1], piece[i]);
            const double s0 = walked, s1 = walked + len;
            walked = s1;
            // Skipping segments without length also protects the divisions below.
            if (len <= 0 || s1 < start || s0 > end) continue;
            // The kept share of this segment. On a square of side 10 trimmed from 0.125 to 0.4,
            // start is 5 and end is 16: the first edge is kept from 0.5 to 1, the second from 0 to
            // 0.6, and the rest is skipped.
            const double t0 = std::max(0.0, (start - s0) / len);
            const double t1 = std::min(1.0, (end - s0) / len);
            const Point a = lerp(piece[i - 1], piece[i], t0);
            const Point b = lerp(piece[i - 1], piece[i], t1);
            // One move per source piece, so separate pieces are not joined by a line.
            if (!drawing) {
                out.move_to(a);
                drawing = true;
            }
            out.line_to(b);
        }
    }
    return out;
}

bool Path::contains(Point p) const {
    // Counts the edges that cross the horizontal ray from p towards larger x, +1 for those going
    // down the screen and -1 for those going up. For (5, 5) in a clockwise square from 0 to 10,
    // only the right edge counts, giving 1.
    int winding = 0;
    for (const auto& piece : flattened()) {
        if (piece.size() < 2) continue;
        // Every piece counts as closed for filling.
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const Point a = piece[i];
            const Point b = piece[(i + 1) % piece.size()];
            // An edge includes its upper end but not its lower one, so a corner shared by two
            // edges is not counted twice and horizontal edges count for nothing. The cross
            // product's sign tells whether p is left of the edge.
            if (a.y <= p.y) {
                if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++winding;
            } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

Shape Shape::rectangle() {
    return Shape{};
}

Shape Shape::rounded_rectangle(double corner_radius) {
    Shape s;
    s.m_kind = Kind::rounded_rectangle;
    // A radius that is not finite, infinity included, gives square corners; rounded_rect_path
    // limits large finite ones later.
    s.m_radius = std::isfinite(corner_radius) ? std::max(0.0, corner_radius) : 0.0;
    s.m_name = "RoundedRectangle";
    return s;
}

Shape Shape::capsule() {
    Shape s;
    s.m_kind = Kind::capsule;
    s.m_name = "Capsule";
    return s;
}

Shape Shape::circle() {
    Shape s;
    s.m_kind = Kind::circle;
    s.m_name = "Circle";
    return s;
}

Shape Shape::custom(std::function<Path(const Rect&)> make, const char* name) {
    Shape s;
    s.m_kind = Kind::custom;
    // Copies made by trim and inset share this one callable. The name is kept as a bare pointer,
    // so its string must outlive the shape and its copies.
    s.m_custom = std::make_shared<const std::function<Path(const Rect&)>>(std::move(make));
    s.m_name = name;
    return s;
}

Shape Shape::trim(double from, double to) const {
    Shape s = *this;
    // Fractions that are not numbers trim nothing away.
    s.m_trim_from = std::isnan(from) ? 0.0 : std::clamp(from, 0.0, 1.0);
    s.m_trim_to = std::isnan(to) ? 1.0 : std::clamp(to, 0.0, 1.0);
    return s;
}

Shape Shape::inset(double amount) const {
    Shape s = *this;
    // Insets add up, unlike trims: 2 and then 3 gives 5. An amount that is not finite is ignored.
    if (std::isfinite(amount)) s.m_inset += amount;
    return s;
}

const char* Shape::name() const {
    return m_name;
}

Path Shape::path(const Rect& rect) const {
    const Rect r = m_inset != 0 ? rect.inset(m_inset) : rect;
    Path p;
    switch (m_kind) {
        case Kind::rectangle:
            p = rounded_rect_path(r, 0);
            break;
        // An inset rounded rectangle keeps its corners concentric with the
        // original, so a border stroked inside follows the outline.
        case Kind::rounded_rectangle:
            // Radius 12 inset by 4 becomes 8; an inset beyond the radius gives square corners.
            p = rounded_rect_path(r, std::max(0.0, m_radius - m_inset));
            break;
        case Kind::capsule:
            p = rounded_rect_path(r, std::min(r.width, r.height) / 2);
            break;
        case Kind::circle:
            p = circle_path(r);
            break;
        case Kind::custom:
            p = m_custom ? (*m_custom)(r) : Path{};
            break;
    }
    // Trimming comes last, so fractions are measured on the inset outline. An untrimmed shape
    // skips it.
    if (m_trim_from != 0 || m_trim_to != 1) p = p.trimmed(m_trim_from, m_trim_to);
    return p;
}

}  // namespace pb::ui
