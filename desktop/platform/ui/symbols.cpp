// Our glyphs for the system symbols the product names. They are drawn in a
// unit square mapped onto the glyph's box; line widths follow the font's
// size and weight so a heavy "checkmark" is thicker than a regular one.

#include "platform/ui/symbols.hpp"

#include <cmath>
#include <string>

namespace pb::ui {

namespace {

// Whether a polyline returns to its first point.
enum class Outline { open, closed };
// Whether an arc starts a new subpath or joins the path with a line.
enum class ArcStart { new_subpath, continue_path };

// Collects the parts of one symbol while symbol_parts draws it. Coordinates passed to the helpers
// are fractions of the box from its top left corner, y down, and come out in the box's own units.
// The order of calls is the order of parts, and a knockout cuts what is below it, so it has to
// follow the parts it cuts and precede those that must stay whole.
struct Glyph {
    Rect box;
    double sw;  // stroke width
    std::vector<SymbolPart> parts;

    Point at(double ux, double uy) const { return {box.x + ux * box.width, box.y + uy * box.height}; }
    // Lengths scale by the shorter side while at() scales each axis by itself, so circles stay
    // round in a box that is not square. In a 22 by 20 box, at(1, 1) lies 22 across and 20 down,
    // yet len(0.5) is 10.
    double len(double u) const { return u * std::min(box.width, box.height); }

    void stroke(Path p, LineCap cap = LineCap::round) {
        parts.push_back({.path = std::move(p), .filled = false, .line_width = sw, .cap = cap});
    }
    void fill(Path p) { parts.push_back({.path = std::move(p), .filled = true}); }
    void knockout_stroke(Path p) {
        parts.push_back({.path = std::move(p), .filled = false, .line_width = sw, .knockout = true});
    }
    void knockout_fill(Path p) { parts.push_back({.path = std::move(p), .filled = true, .knockout = true}); }

    Path polyline(std::initializer_list<std::pair<double, double>> pts,
                  Outline outline = Outline::open) const {
        Path p;
        bool first = true;
        for (const auto& [x, y] : pts) {
            if (first)
                p.move_to(at(x, y));
            else
                p.line_to(at(x, y));
            first = false;
        }
        if (outline == Outline::closed) p.close();
        return p;
    }

    // An arc around unit centre (ux, uy) with unit radius r from angle a0 to
    // a1 (radians, y down so growing angles turn clockwise).
    void arc(Path& p, double ux, double uy, double r, double a0, double a1, ArcStart start) const {
        const Point c = at(ux, uy);
        const double rad = len(r);
        // Each cubic covers a quarter turn at most, where the curve stays very close to a true
        // arc. A full circle takes 4 pieces; a sweep of 5.58 radians is 3.55 quarters and also
        // takes 4. The minimum of 1 keeps the division below defined when both angles are equal.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (M_PI / 2))));
        const double step = (a1 - a0) / steps;
        // Length of the control handles as a fraction of the radius, about 0.552 for a quarter
        // turn. It takes the sign of the step, so an arc with a1 below a0 runs backwards
        // correctly.
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        // A cubic begins at the path's current point, so that point has to be on the arc's start
        // before the loop runs.
        if (start == ArcStart::new_subpath)
            p.move_to({c.x + rad * std::cos(a0), c.y + rad * std::sin(a0)});
        else
            p.line_to({c.x + rad * std::cos(a0), c.y + rad * std::sin(a0)});
        for (int i = 0; i < steps; ++i) {
            const double s0 = a0 + step * i, s1 = s0 + step;
            const Point p0{c.x + rad * std::cos(s0), c.y + rad * std::sin(s0)};
            const Point p1{c.x + rad * std::cos(s1), c.y + rad * std::sin(s1)};
            // The end point comes first, then the two controls. They lie on the tangents at the
            // two ends: forward from p0, back from p1, which lets neighbouring pieces join without
            // a corner.
            p.cubic_curve_to(p1, {p0.x - k * rad * std::sin(s0), p0.y + k * rad * std::cos(s0)},
                             {p1.x + k * rad * std::sin(s1), p1.y - k * rad * std::cos(s1)});
        }
    }

    Path circle(double ux, double uy, double r) const {
        Path p;
        arc(p, ux, uy, r, 0, 2 * M_PI, ArcStart::new_subpath);
        // The arc already ends where it began; closing joins the ends, so a stroke has no caps
        // there.
        p.close();
        return p;
    }

    Path rounded(double ux, double uy, double uw, double uh, double r) const {
        const Point o = at(ux, uy);
        return Shape::rounded_rectangle(len(r)).path({o.x, o.y, uw * box.width, uh * box.height});
    }
};

// Scaling is towards the box's top left corner, not its centre. At 0.78 the frame's right and
// bottom edges move from 0.92 to about 0.72, which frees the lower right for a badge. The stroke
// width is not scaled.
void calendar_body(Glyph& g, double scale) {
    auto s = [scale](double v) { return v * scale; };
    g.stroke(g.rounded(s(0.08), s(0.16), s(0.84), s(0.76), s(0.14)));
    // Butt caps end this line on the centre line of the frame's sides, within the frame's own
    // stroke.
    g.stroke(g.polyline({{s(0.08), s(0.38)}, {s(0.92), s(0.38)}}), LineCap::butt);
    g.stroke(g.polyline({{s(0.3), s(0.06)}, {s(0.3), s(0.22)}}));
    g.stroke(g.polyline({{s(0.7), s(0.06)}, {s(0.7), s(0.22)}}));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            g.fill(g.circle(s(0.28 + 0.22 * col), s(0.55 + 0.2 * row), s(0.05)));
}

}  // namespace

double symbol_stroke_width(double font_size, FontWeight weight) {
    // A weight without a case below keeps this regular factor. At size 20, regular gives 1.7 and
    // bold 2.6.
    double factor = 0.085;
    switch (weight) {
        case FontWeight::regular:
            factor = 0.085;
            break;
        case FontWeight::medium:
            factor = 0.1;
            break;
        case FontWeight::semibold:
            factor = 0.115;
            break;
        case FontWeight::bold:
            factor = 0.13;
            break;
        case FontWeight::heavy:
            factor = 0.15;
            break;
    }
    return font_size * factor;
}

// Matches whole names, case included. The list repeats the names symbol_parts branches on, so a
// new glyph needs an entry in both, and one in symbol_aspect unless its box is square.
bool is_known_symbol(std::string_view name) {
    static const char* const known[] = {
        "xmark",
        "arrow.up.right",
        "checkmark",
        "note.text",
        "doc.text",
        "tray",
        "circle",
        "checkmark.circle.fill",
        "circle.lefthalf.filled",
        "calendar",
        "calendar.badge.clock",
        "chart.bar.xaxis",
        "hourglass",
        "sun.max",
        "exclamationmark.arrow.circlepath",
    };
    for (const char* k : known)
        if (name == k) return true;
    return false;
}

double symbol_aspect(std::string_view name) {
    if (name == "hourglass") return 0.75;
    if (name == "doc.text") return 0.8;
    if (name == "note.text") return 0.9;
    if (name == "tray" || name == "calendar" || name == "chart.bar.xaxis" || name == "calendar.badge.clock")
        return 1.1;
    return 1.0;
}

std::vector<SymbolPart> symbol_parts(std::string_view name, const Rect& box, FontWeight weight) {
    // The stroke follows the height alone, taking the box as 0.9 of the font size: a box 18 high
    // means size 20, so a regular stroke is 1.7 wide whatever the box's width.
    Glyph g{box, symbol_stroke_width(box.height / 0.9, weight), {}};
    if (name == "xmark") {
        g.stroke(g.polyline({{0.18, 0.18}, {0.82, 0.82}}));
        g.stroke(g.polyline({{0.82, 0.18}, {0.18, 0.82}}));
    } else if (name == "arrow.up.right") {
        g.stroke(g.polyline({{0.2, 0.8}, {0.8, 0.2}}));
        g.stroke(g.polyline({{0.32, 0.2}, {0.8, 0.2}, {0.8, 0.68}}));
    } else if (name == "checkmark") {
        g.stroke(g.polyline({{0.12, 0.54}, {0.4, 0.82}, {0.88, 0.2}}));
    } else if (name == "note.text") {
        g.stroke(g.rounded(0.1, 0.06, 0.8, 0.88, 0.14));
        g.stroke(g.polyline({{0.3, 0.34}, {0.7, 0.34}}));
        g.stroke(g.polyline({{0.3, 0.52}, {0.7, 0.52}}));
        g.stroke(g.polyline({{0.3, 0.7}, {0.55, 0.7}}));
    } else if (name == "doc.text") {
        g.stroke(g.polyline({{0.15, 0.05}, {0.6, 0.05}, {0.85, 0.3}, {0.85, 0.95}, {0.15, 0.95}},
                            Outline::closed));
        // The fold starts and ends on the two ends of the page's slanted corner, so these points
        // must move together with the outline's.
        g.stroke(g.polyline({{0.6, 0.05}, {0.6, 0.3}, {0.85, 0.3}}));
        g.stroke(g.polyline({{0.32, 0.5}, {0.68, 0.5}}));
        g.stroke(g.polyline({{0.32, 0.68}, {0.68, 0.68}}));
    } else if (name == "tray") {
        g.stroke(
            g.polyline({{0.08, 0.55}, {0.2, 0.15}, {0.8, 0.15}, {0.92, 0.55}, {0.92, 0.88}, {0.08, 0.88}},
                       Outline::closed));
        g.stroke(
            g.polyline({{0.08, 0.55}, {0.32, 0.55}, {0.38, 0.68}, {0.62, 0.68}, {0.68, 0.55}, {0.92, 0.55}}));
    } else if (name == "circle") {
        g.stroke(g.circle(0.5, 0.5, 0.44));
    } else if (name == "checkmark.circle.fill") {
        g.fill(g.circle(0.5, 0.5, 0.48));
        g.knockout_stroke(g.polyline({{0.28, 0.52}, {0.44, 0.68}, {0.72, 0.34}}));
    } else if (name == "circle.lefthalf.filled") {
        g.stroke(g.circle(0.5, 0.5, 0.44));
        Path half;
        // With y down, the angles run from the bottom through the left side to the top. Closing
        // the path then draws the vertical diameter.
        g.arc(half, 0.5, 0.5, 0.44, M_PI / 2, 3 * M_PI / 2, ArcStart::new_subpath);
        half.close();
        g.fill(std::move(half));
    } else if (name == "calendar") {
        calendar_body(g, 1.0);
    } else if (name == "calendar.badge.clock") {
        calendar_body(g, 0.78);
        // The clock badge cuts a gap into the calendar behind it.
        g.knockout_fill(g.circle(0.74, 0.74, 0.24 + 0.5 * g.sw / g.len(1.0) + 0.06));
        Path ring = g.circle(0.74, 0.74, 0.24);
        g.stroke(std::move(ring));
        g.stroke(g.polyline({{0.74, 0.62}, {0.74, 0.74}, {0.83, 0.8}}));
    } else if (name == "chart.bar.xaxis") {
        g.stroke(g.polyline({{0.06, 0.92}, {0.94, 0.92}}));
        // The three bars share a foot at 0.84, each top plus height, just above the axis at 0.92.
        g.fill(g.rounded(0.16, 0.52, 0.16, 0.32, 0.04));
        g.fill(g.rounded(0.42, 0.16, 0.16, 0.68, 0.04));
        g.fill(g.rounded(0.68, 0.38, 0.16, 0.46, 0.04));
    } else if (name == "hourglass") {
        g.stroke(g.polyline({{0.1, 0.06}, {0.9, 0.06}}));
        g.stroke(g.polyline({{0.1, 0.94}, {0.9, 0.94}}));
        g.stroke(g.polyline({{0.2, 0.06}, {0.2, 0.22}, {0.5, 0.5}, {0.2, 0.78}, {0.2, 0.94}}));
        g.stroke(g.polyline({{0.8, 0.06}, {0.8, 0.22}, {0.5, 0.5}, {0.8, 0.78}, {0.8, 0.94}}));
    } else if (name == "sun.max") {
        g.stroke(g.circle(0.5, 0.5, 0.19));
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            g.stroke(g.polyline({{0.5 + 0.32 * std::cos(a), 0.5 + 0.32 * std::sin(a)},
                                 {0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a)}}));
        }
    } else if (name == "exclamationmark.arrow.circlepath") {
        Path arc;
        // Leaves a gap of 0.7 radians at the top. In a square box the end, 0.2 radians short of
        // twelve o'clock, lies near (0.42, 0.11), beside the arrow head's middle point.
        g.arc(arc, 0.5, 0.5, 0.4, -M_PI / 2 + 0.5, 3 * M_PI / 2 - 0.2, ArcStart::new_subpath);
        g.stroke(std::move(arc));
        // The arrow head at the arc's end, near twelve o'clock.
        g.stroke(g.polyline({{0.3, 0.04}, {0.44, 0.11}, {0.36, 0.25}}));
        g.stroke(g.polyline({{0.5, 0.3}, {0.5, 0.56}}));
        g.fill(g.circle(0.5, 0.7, 0.06));
    } else {
        // An unknown name draws an empty frame, so a typo shows.
        g.stroke(g.rounded(0.1, 0.1, 0.8, 0.8, 0.1));
    }
    // A member of a local is not moved on return by itself; without the move the vector and its
    // paths would be copied.
    return std::move(g.parts);
}

}  // namespace pb::ui
