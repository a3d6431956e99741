// The cairo painter. Groups map to cairo groups; a drop shadow is the
// group's alpha painted into an offscreen mask, blurred with three box-blur
// passes (cairo has no blur) and drawn in the shadow colour under the group.

#include "platform/ui/painter.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "platform/ui/pango_layout_builder.hpp"
#include "platform/ui/symbols.hpp"

namespace pb::ui {

namespace {

// Canvases beyond this many pixels a side are refused rather than allocated.
constexpr int kMaxSide = 8192;
// The largest blur (in device pixels) a drop shadow gets.
constexpr double kMaxShadowSigma = 512;

void set_source(cairo_t* cr, const Rgba& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Replaces cr's current path and draws nothing itself; the caller fills, strokes, clips or
// measures it next. Points are taken through the matrix in force at this call, so any turn or
// scale must be set before it.
void add_path(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const auto& e : path.elements()) {
        switch (e.op) {
            case PathElement::Op::move:
                cairo_move_to(cr, e.p[0].x, e.p[0].y);
                break;
            case PathElement::Op::line:
                cairo_line_to(cr, e.p[0].x, e.p[0].y);
                break;
            case PathElement::Op::quad: {
                double x0 = 0, y0 = 0;
                // Cairo has cubics only, and a cubic's control points depend on where the curve
                // starts, so the start is read back from cr. With start 0, control 3 and end 6
                // along one axis, the cubic's controls come out at 2 and 4.
                cairo_get_current_point(cr, &x0, &y0);
                // A quadratic curve as the cubic with the same shape.
                const Point c = e.p[0], p = e.p[1];
                cairo_curve_to(cr, x0 + 2.0 / 3.0 * (c.x - x0), y0 + 2.0 / 3.0 * (c.y - y0),
                               p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y), p.x, p.y);
                break;
            }
            case PathElement::Op::cubic:
                cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
                break;
            case PathElement::Op::close:
                cairo_close_path(cr);
                break;
        }
    }
}

// The settings stay on cr until something changes them, so extents measured after this call match
// what a stroke would cover.
void apply_stroke_style(cairo_t* cr, const StrokeStyle& s) {
    cairo_set_line_width(cr, s.line_width);
    cairo_set_line_cap(cr, s.line_cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                           : s.line_cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, s.line_join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                            : s.line_join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, s.miter_limit);
}

// A box in device pixels that grows to hold what is added to it.
struct DeviceBox {
    // An empty box is inside out, from +infinity to -infinity, so the first corner added replaces
    // every side. y0, x1 and y1 are initialised from x0, which therefore has to stay declared
    // first.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;

    // Adds the user-space rectangle (ux0, uy0)-(ux1, uy1) under cr's matrix.
    void add(cairo_t* cr, double ux0, double uy0, double ux1, double uy1) {
        // All four corners are needed because under a turn two opposite ones do not span the
        // rectangle: a 10 by 10 square turned by 45 degrees needs a box about 14.1 wide. A NaN
        // coordinate fails the comparisons in min and max and leaves the box as it was.
        for (Point corner : {Point{ux0, uy0}, Point{ux1, uy0}, Point{ux0, uy1}, Point{ux1, uy1}}) {
            cairo_user_to_device(cr, &corner.x, &corner.y);
            x0 = std::min(x0, corner.x);
            y0 = std::min(y0, corner.y);
            x1 = std::max(x1, corner.x);
            y1 = std::max(y1, corner.y);
        }
    }
};

// Cairo reports the extents in user space, so they go through add() to become device pixels. The
// path is left on cr; a caller that draws next must start a new one.
void add_fill_extents(cairo_t* cr, const Path& path, DeviceBox& box) {
    add_path(cr, path);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    box.add(cr, x0, y0, x1, y1);
}

// Cairo's stroke extents depend on the line width, caps, joins and miter limit set on cr, so the
// caller sets the pen first; otherwise the box is that of some earlier stroke.
void add_stroke_extents(cairo_t* cr, const Path& path, DeviceBox& box) {
    add_path(cr, path);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    box.add(cr, x0, y0, x1, y1);
}

// Sets the same pen as the drawing of a SymbolCommand does. Change both together, or the clip made
// from this box can cut the symbol. The pen is left changed, so callers wrap this in a save and
// restore.
void add_symbol_extents(cairo_t* cr, const std::vector<SymbolPart>& parts, DeviceBox& box) {
    for (const auto& part : parts) {
        if (part.filled) {
            add_fill_extents(cr, part.path, box);
        } else {
            cairo_set_line_width(cr, part.line_width);
            cairo_set_line_cap(cr, part.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            add_stroke_extents(cr, part.path, box);
        }
    }
}

// Clips cr to the whole device pixels around `box`, one pixel wider on each
// side than the antialiased edges need. An offscreen group pushed under this
// clip is the size of what it holds, not of the canvas, and since nothing is
// drawn outside it the result is the same pixels.
void clip_to_device_box(cairo_t* cr, const DeviceBox& box) {
    // A box that nothing was added to is still infinite; the clip is then left as it is.
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1))
        return;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    // The box is already in device pixels, so the rectangle is laid down without the matrix. The
    // matrix is put back afterwards for the drawing that follows, while the clip stays until the
    // caller's cairo_restore.
    cairo_identity_matrix(cr);
    // Whole pixel edges keep the clip itself from antialiasing. A box from 10.3 to 20.6 is clipped
    // from 9 to 22.
    const double left = std::floor(box.x0) - 1, top = std::floor(box.y0) - 1;
    cairo_new_path(cr);
    cairo_rectangle(cr, left, top, std::ceil(box.x1) + 1 - left, std::ceil(box.y1) + 1 - top);
    cairo_clip(cr);
    cairo_set_matrix(cr, &saved);
}

// One box blur of radius r over an A8 buffer: a sliding sum along each row,
// then along each column with one running sum per column (row-major reads).
void box_blur(std::vector<std::uint8_t>& data, int w, int h, int stride, int r) {
    // Pixels beyond the buffer count as zero: the sum leaves them out but is still divided by the
    // full width, so the blur fades towards the edges. The caller's mask therefore needs a margin
    // around its content.
    const int width = 2 * r + 1;
    // sum / width as a multiply and shift.
    const std::uint32_t inverse =
        (65536u + static_cast<std::uint32_t>(width) / 2) / static_cast<std::uint32_t>(width);
    // For r = 2 the width is 5 and the inverse 13107, so a sum of 500 gives 6553500 >> 16 = 99.
    // The product stays near 255 * 65536 at most, well within 32 bits.
    auto mean = [inverse](int sum) {
        return static_cast<std::uint8_t>(
            std::min<std::uint32_t>(255u, (static_cast<std::uint32_t>(sum) * inverse) >> 16));
    };
    // The row pass reads data and writes tmp, and the column pass goes back the other way.
    // Blurring in place would overwrite pixels that the sliding sum still has to subtract.
    std::vector<std::uint8_t> tmp(data.size());
    auto at = [stride](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x);
    };
    for (int y = 0; y < h; ++y) {
        int sum = 0;
        // The window of the first pixel reaches from 0 to r, or to the end of a row shorter than
        // that.
        for (int x = 0; x <= std::min(r, w - 1); ++x) sum += data[at(x, y)];
        for (int x = 0; x < w; ++x) {
            tmp[at(x, y)] = mean(sum);
            // After pixel x is written the window moves on by one: x + r + 1 enters and x - r
            // leaves. With r = 2, going from x = 4 to 5 adds pixel 7 and drops pixel 2.
            if (x + r + 1 < w) sum += data[at(x + r + 1, y)];
            if (x - r >= 0) sum -= data[at(x - r, y)];
        }
    }
    // One sum per column, first filled with rows 0 to r, lets the vertical pass slide all columns
    // down together, row by row.
    std::vector<int> sums(static_cast<std::size_t>(w), 0);
    for (int y = 0; y <= std::min(r, h - 1); ++y)
        for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] += tmp[at(x, y)];
    for (int y = 0; y < h; ++y) {
        const bool add = y + r + 1 < h, drop = y - r >= 0;
        for (int x = 0; x < w; ++x) {
            int& sum = sums[static_cast<std::size_t>(x)];
            data[at(x, y)] = mean(sum);
            if (add) sum += tmp[at(x, y + r + 1)];
            if (drop) sum -= tmp[at(x, y - r)];
        }
    }
}

// What the end of a group needs to know of its beginning. The command is copied since the end
// command carries no shadow or opacity of its own.
struct GroupState {
    // Whether cairo_push_group was called, and so whether the end has a group to pop.
    bool pushed = false;
    BeginGroupCommand command;
};

// Plays a draw list onto a borrowed cairo context. Each begin command opens a cairo_save that its
// end command restores, with m_groups as the stack between them. The Pango context is owned and
// released once, which is why copying is disabled.
class Painter {
public:
    Painter(cairo_t* cr, double scale, int canvas_width, int canvas_height)
        : m_cr(cr),
          m_scale(scale),
          m_canvas_width(canvas_width),
          m_canvas_height(canvas_height),
          m_context(pango::create_context()) {}
    ~Painter() { g_object_unref(m_context); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void play(const DrawList& list) {
        m_list = &list;
        // The index is a member so that group_extents() can look ahead from the command being
        // drawn.
        for (m_at = 0; m_at < list.size(); ++m_at) std::visit([this](const auto& c) { draw(c); }, list[m_at]);
        m_list = nullptr;
        // Unbalanced lists are closed so the canvas is always complete.
        while (!m_groups.empty()) draw(EndGroupCommand{});
    }

private:
    void draw(const FillCommand& f) {
        add_path(m_cr, f.path);
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        set_source(m_cr, f.color);
        cairo_fill(m_cr);
    }

    void draw(const StrokeCommand& s) {
        add_path(m_cr, s.path);
        apply_stroke_style(m_cr, s.style);
        set_source(m_cr, s.color);
        cairo_stroke(m_cr);
    }

    // A text's layout and the point its layout's origin goes to.
    struct PlacedText {
        PangoLayout* layout;  // the caller unrefs it
        Point origin;
    };

    PlacedText place_text(const TextCommand& t) {
        PangoLayout* layout =
            pango::build_layout(m_context, t.run, t.max_width, t.max_lines, t.strikethrough_color).layout;
        // The matrix on cr may have changed since the context was last used, by a group's turn for
        // example. Pango caches its layout, so it has to be told of the change before it is
        // measured or shown.
        pango_cairo_update_context(m_cr, m_context);
        pango_layout_context_changed(layout);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        // Lines aligned within the wrap width start at logical.x; the frame
        // holds the widest line. The first baseline goes where layout put it.
        const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        // Example: if layout put the first baseline 9 below the frame's top and Pango's own lies
        // 11 below its layout's top, the origin goes 2 above the frame and the two baselines meet.
        // Likewise a line starting 40 into the wrap width moves the origin 40 to the left.
        return {layout,
                {t.frame.x - static_cast<double>(logical.x) / PANGO_SCALE,
                 t.frame.y + pango::line_ascent * t.run.font.size - baseline}};
    }

    void add_text_extents(const TextCommand& t, DeviceBox& box) {
        const PlacedText placed = place_text(t);
        PangoRectangle ink, logical;
        pango_layout_get_extents(placed.layout, &ink, &logical);
        // Both boxes count because glyphs can reach outside their logical box, as slanted ones do.
        for (const PangoRectangle& r : {ink, logical}) {
            const double x = placed.origin.x + static_cast<double>(r.x) / PANGO_SCALE;
            const double y = placed.origin.y + static_cast<double>(r.y) / PANGO_SCALE;
            box.add(m_cr, x, y, x + static_cast<double>(r.width) / PANGO_SCALE,
                    y + static_cast<double>(r.height) / PANGO_SCALE);
        }
        g_object_unref(placed.layout);
    }

    // The device box of everything the group opened at m_at draws, or none
    // when a nested group turns or casts a shadow (then the group is not
    // bounded).
    std::optional<DeviceBox> group_extents() {
        // Runs after the group's own turn and clip are set, so cr has the matrix its contents will
        // be drawn with. Nested clips are ignored, which can only make the box larger than needed.
        DeviceBox box;
        cairo_save(m_cr);
        int depth = 0;
        bool bounded = true;
        // An unclosed group is scanned to the end of the list, which is also where play() closes
        // it.
        for (std::size_t i = m_at + 1; i < m_list->size() && bounded; ++i) {
            const DrawCommand& cmd = (*m_list)[i];
            if (const auto* f = std::get_if<FillCommand>(&cmd)) {
                add_fill_extents(m_cr, f->path, box);
            } else if (const auto* s = std::get_if<StrokeCommand>(&cmd)) {
                apply_stroke_style(m_cr, s->style);
                add_stroke_extents(m_cr, s->path, box);
            } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
                add_text_extents(*t, box);
            } else if (const auto* sym = std::get_if<SymbolCommand>(&cmd)) {
                add_symbol_extents(m_cr, symbol_parts(sym->name, sym->box, sym->weight), box);
            } else if (const auto* g = std::get_if<BeginGroupCommand>(&cmd)) {
                // A nested turn would change the matrix these extents are measured under, and a
                // shadow reaches beyond the shapes that cast it.
                bounded = !g->rotation && !g->shadow;
                // Begin commands count up and end commands down; the end met at depth 0 is this
                // group's own. In begin, fill, begin, fill, end, end the first end finds 1 and the
                // second finds 0 and stops.
                ++depth;
            } else if (depth-- == 0) {
                break;
            }
        }
        // Cairo does not save the path along with the rest of its state, so the last measured one
        // is dropped by hand.
        cairo_new_path(m_cr);
        cairo_restore(m_cr);
        if (!bounded) return std::nullopt;
        return box;
    }

    void draw(const TextCommand& t) {
        const PlacedText placed = place_text(t);
        PangoLayout* layout = placed.layout;
        // Pango draws with the layout's top left at the current point. The restore brings back the
        // source colour but not the point.
        cairo_save(m_cr);
        cairo_move_to(m_cr, placed.origin.x, placed.origin.y);
        set_source(m_cr, t.color);
        pango_cairo_show_layout(m_cr, layout);
        cairo_restore(m_cr);
        g_object_unref(layout);
    }

    void draw(const SymbolCommand& s) {
        const auto parts = symbol_parts(s.name, s.box, s.weight);
        const bool knockout =
            std::any_of(parts.begin(), parts.end(), [](const SymbolPart& p) { return p.knockout; });
        // Knockout parts erase with the CLEAR operator. In a group of their own they cut only the
        // symbol; drawn straight onto the canvas they would also erase what lies beneath it.
        if (knockout) {
            cairo_save(m_cr);
            DeviceBox box;
            add_symbol_extents(m_cr, parts, box);
            clip_to_device_box(m_cr, box);
            cairo_push_group(m_cr);
        }
        // Inside the group the colour is opaque because its alpha is applied when the group is
        // painted back. Using it in both places would turn 0.5 into 0.25.
        set_source(m_cr, knockout ? Rgba{s.color.r, s.color.g, s.color.b, 1} : s.color);
        for (const auto& part : parts) {
            add_path(m_cr, part.path);
            cairo_set_operator(m_cr, part.knockout ? CAIRO_OPERATOR_CLEAR : CAIRO_OPERATOR_OVER);
            if (part.filled) {
                cairo_fill(m_cr);
            } else {
                cairo_set_line_width(m_cr, part.line_width);
                cairo_set_line_cap(m_cr,
                                   part.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
                cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke(m_cr);
            }
        }
        cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
        if (knockout) {
            cairo_pop_group_to_source(m_cr);
            cairo_paint_with_alpha(m_cr, s.color.a);
            cairo_restore(m_cr);
        }
    }

    void draw(const BeginGroupCommand& g) {
        // Stays open until the matching end command, which undoes the turn and the clip with one
        // restore.
        cairo_save(m_cr);
        if (g.rotation) {
            const double cx = g.bounds.mid_x(), cy = g.bounds.mid_y();
            // Moves the centre to the origin, turns, and moves it back, so the centre stays where
            // it is. The turn comes before the clip so that the clip path turns with the contents.
            cairo_translate(m_cr, cx, cy);
            cairo_rotate(m_cr, g.rotation->radians);
            cairo_translate(m_cr, -cx, -cy);
        }
        if (g.clip) {
            add_path(m_cr, *g.clip);
            cairo_clip(m_cr);
        }
        GroupState state;
        state.command = g;
        // An opaque group without a shadow is drawn straight onto the canvas. A translucent one
        // has to be composed first, or overlapping shapes would show through each other.
        if (g.opacity < 1 || g.shadow) {
            // A shadow's blur reads the group's surface; only plain groups
            // are cut to what they draw.
            if (!g.shadow && m_list) {
                if (auto box = group_extents()) clip_to_device_box(m_cr, *box);
            }
            cairo_push_group(m_cr);
            state.pushed = true;
        }
        m_groups.push_back(std::move(state));
    }

    void draw(const EndGroupCommand&) {
        // An end without a begin is ignored; restoring here would undo a save made by someone
        // else.
        if (m_groups.empty()) return;
        GroupState state = std::move(m_groups.back());
        m_groups.pop_back();
        if (state.pushed) {
            cairo_pattern_t* pattern = cairo_pop_group(m_cr);
            // The shadow is painted before the group's pixels so that it lies under them.
            if (state.command.shadow && state.command.shadow->color.a > 0)
                draw_shadow(pattern, state.command);
            cairo_set_source(m_cr, pattern);
            cairo_paint_with_alpha(m_cr, state.command.opacity);
            cairo_pattern_destroy(pattern);
        }
        cairo_restore(m_cr);
    }

    void draw_shadow(cairo_pattern_t* pattern, const BeginGroupCommand& g) {
        const ShadowSpec& s = *g.shadow;
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) return;
        // Wider blurs than this fade to nothing visible anyway; the cap keeps
        // the mask and the pixel arithmetic bounded.
        const double sigma = std::min(std::max(0.0, s.radius / 2) * m_scale, kMaxShadowSigma);
        const int r = static_cast<int>(std::lround(sigma));
        // Three passes of radius r spread a pixel by 3 * r, and 2 more are for rounding. With r =
        // 8 the half-size mask is blurred by 4, reaching 3 * 4 * 2 = 24 device pixels within a
        // margin of 26.
        const int margin = 3 * r + 2;
        // Wide blurs run on a mask of half the resolution; the result is
        // smooth either way and costs a quarter.
        const int f = r >= 4 ? 2 : 1;
        // The group's bounds in device pixels (all four corners, as the group
        // may sit under a rotation).
        DeviceBox bounds;
        bounds.add(m_cr, g.bounds.min_x(), g.bounds.min_y(), g.bounds.max_x(), g.bounds.max_y());
        const double x0 = bounds.x0, y0 = bounds.y0, x1 = bounds.x1, y1 = bounds.y1;
        const double sx = s.x * m_scale, sy = s.y * m_scale;
        // Together with the cut to the canvas below, these limits keep the mask's edges well
        // inside the range of int for the casts.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
            std::fabs(sx) > 2.0 * kMaxSide || std::fabs(sy) > 2.0 * kMaxSide)
            return;
        // Grown by the blur and cut to the mask pixels whose blurred shadow
        // can land on the canvas.
        const double left = std::floor(std::max(x0 - margin, -sx - margin));
        const double top = std::floor(std::max(y0 - margin, -sy - margin));
        const double right = std::ceil(std::min(x1 + margin, m_canvas_width - sx + margin));
        const double bottom = std::ceil(std::min(y1 + margin, m_canvas_height - sy + margin));
        if (!(right > left && bottom > top)) return;
        const int dx0 = static_cast<int>(left), dy0 = static_cast<int>(top);
        const int dw = static_cast<int>(right - left), dh = static_cast<int>(bottom - top);
        // Rounded up so that an odd last pixel is kept: 101 device pixels at half size take 51.
        const int w = (dw + f - 1) / f, h = (dh + f - 1) / f;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* mc = cairo_create(mask);
        cairo_matrix_t ctm;
        cairo_get_matrix(m_cr, &ctm);
        // The calls apply to a point in reverse: the group's matrix takes it to device pixels,
        // then the mask's corner is subtracted, then it is scaled. Device x 120 with dx0 = 100 and
        // f = 2 lands on mask x 10.
        cairo_scale(mc, 1.0 / f, 1.0 / f);
        cairo_translate(mc, -dx0, -dy0);
        cairo_transform(mc, &ctm);
        cairo_set_source(mc, pattern);
        cairo_paint(mc);
        cairo_destroy(mc);
        // Cairo must finish its drawing before the bytes are read directly, and must be told
        // afterwards that they changed.
        cairo_surface_flush(mask);
        const int br = r / f;
        if (br > 0) {
            const int stride = cairo_image_surface_get_stride(mask);
            unsigned char* data = cairo_image_surface_get_data(mask);
            std::vector<std::uint8_t> buf(
                data, data + static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
            for (int pass = 0; pass < 3; ++pass) box_blur(buf, w, h, stride, br);
            std::memcpy(data, buf.data(), buf.size());
            cairo_surface_mark_dirty(mask);
        }
        cairo_pattern_t* mp = cairo_pattern_create_for_surface(mask);
        cairo_matrix_t to_mask;
        cairo_matrix_init_scale(&to_mask, 1.0 / f, 1.0 / f);
        // A pattern matrix goes from the canvas to the mask, the inverse of placing it. With dx0 =
        // 100, an offset of 6 and f = 2, device x 126 reads mask x 10, which holds what was drawn
        // at 120.
        cairo_matrix_translate(&to_mask, -(dx0 + s.x * m_scale), -(dy0 + s.y * m_scale));
        cairo_pattern_set_matrix(mp, &to_mask);
        cairo_pattern_set_filter(mp, CAIRO_FILTER_BILINEAR);
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        set_source(m_cr, s.color);
        cairo_mask(m_cr, mp);
        cairo_restore(m_cr);
        cairo_pattern_destroy(mp);
        cairo_surface_destroy(mask);
    }

    cairo_t* m_cr;
    double m_scale;
    int m_canvas_width;
    int m_canvas_height;
    PangoContext* m_context;
    // Open groups, the innermost last.
    std::vector<GroupState> m_groups;
    const DrawList* m_list = nullptr;  // the list play() walks, at index m_at
    std::size_t m_at = 0;
};

}  // namespace

Rgba Bitmap::at(int x, int y) const {
    // Outside the bitmap reads as transparent, like a pixel with no alpha.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    std::uint32_t px = 0;
    std::memcpy(&px,
                pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                    static_cast<std::size_t>(x) * 4,
                4);
    const double a = static_cast<double>((px >> 24) & 0xFF) / 255.0;
    if (a <= 0) return {};
    // Cairo stores colours multiplied by alpha in a native-endian 32-bit word, so alpha is divided
    // out again: red 64 under alpha 128 reads as 0.5. The return above keeps a zero alpha out of
    // the division.
    auto ch = [&](int shift) { return std::min(1.0, static_cast<double>((px >> shift) & 0xFF) / 255.0 / a); };
    return {ch(16), ch(8), ch(0), a};
}

namespace {

// The painted canvas as a cairo image surface; the caller destroys it.
Result<cairo_surface_t*> paint_surface(const DrawList& list, Size size, const PaintOptions& options) {
    const double pw = std::ceil(size.width * options.scale), ph = std::ceil(size.height * options.scale);
    // Written as a negated test so that NaN sizes are refused too. It has to precede the casts to
    // int, which are undefined for values out of range.
    if (!(pw >= 1 && ph >= 1 && pw <= kMaxSide && ph <= kMaxSide))
        return Err{"ui painter: canvas size out of range"};
    const int w = static_cast<int>(pw), h = static_cast<int>(ph);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Err{"ui painter: cannot create the canvas"};
    }
    cairo_t* cr = cairo_create(surface);
    if (options.background) {
        set_source(cr, *options.background);
        cairo_paint(cr);
    }
    const Status played = paint_to_cairo(cr, list, size, options.scale);
    // The surface outlives its context: the surface has a reference of its own, which passes to
    // the caller on success and is dropped here on failure.
    cairo_destroy(cr);
    if (!played.ok()) {
        cairo_surface_destroy(surface);
        return Err{played.error()};
    }
    cairo_surface_flush(surface);
    return surface;
}

Status write_surface_png(cairo_surface_t* surface, const std::string& path) {
    const cairo_status_t st = cairo_surface_write_to_png(surface, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS)
        return Err{std::string("ui painter: cannot write ") + path + ": " + cairo_status_to_string(st)};
    return {};
}

}  // namespace

Result<Bitmap> paint(const DrawList& list, Size size, const PaintOptions& options) {
    PB_TRY_ASSIGN(cairo_surface_t * surface, paint_surface(list, size, options));
    Bitmap bm;
    bm.width = cairo_image_surface_get_width(surface);
    bm.height = cairo_image_surface_get_height(surface);
    bm.stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The pixels belong to the surface, so they are copied before it is destroyed. Rows are copied
    // with their full stride, which Bitmap::at() relies on.
    bm.pixels.assign(data, data + static_cast<std::size_t>(bm.stride) * static_cast<std::size_t>(bm.height));
    cairo_surface_destroy(surface);
    return bm;
}

Status paint_to_cairo(cairo_t* cr, const DrawList& list, Size size, double scale) {
    const double pw = std::ceil(size.width * scale), ph = std::ceil(size.height * scale);
    if (!cr || !(pw >= 1 && ph >= 1 && pw <= kMaxSide && ph <= kMaxSide))
        return Err{"ui painter: canvas size out of range"};
    // The caller's matrix, clip and source come back unchanged. play() closes any group left open,
    // so the restore below meets this save and not one of a group.
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    {
        Painter painter(cr, scale, static_cast<int>(pw), static_cast<int>(ph));
        painter.play(list);
    }
    cairo_restore(cr);
    return {};
}

Status write_png(const Bitmap& bitmap, const std::string& path) {
    // The surface borrows the bitmap's pixels without copying them, hence the const_cast; encoding
    // only reads them. It is destroyed before returning, while the bitmap is still alive.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(bitmap.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.stride);
    const Status written = write_surface_png(surface, path);
    cairo_surface_destroy(surface);
    return written;
}

Status paint_to_png(const DrawList& list, Size size, const std::string& path, const PaintOptions& options) {
    // Encoded from the canvas itself: no copy of its pixels.
    PB_TRY_ASSIGN(cairo_surface_t * surface, paint_surface(list, size, options));
    const Status written = write_surface_png(surface, path);
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace pb::ui
