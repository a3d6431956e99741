/*
 * Builds the resting tab: a dark bookmark shape with a column on top holding the optional hand-off
 * badge, the progress ring and the percentage. PBBlobRestingView::body() puts the pieces together
 * and passes the progress through ringFraction() to PBBlobRing, while the edge decides which side
 * is flat, where the padding goes and which way the shadow falls. Nothing is kept between renders,
 * so a change shows only when the views are built again.
 */
#include "macnative/overlay/blob_resting_view.hpp"

#include <algorithm>
#include <vector>

namespace pb::macnative {

using ui::Color;
using ui::Font;
using ui::FontDesign;
using ui::FontWeight;
using ui::View;

namespace {

// Has the same value as PBBlobGeometry::restingCornerRadius but is a separate constant, as
// kOffscreenInset is from edgeInset; a change to one does not reach the other.
constexpr double kTabCornerRadius = 10;
// The resting frame reaches this far past the screen edge; padding the
// content by it on the edge side centres it in the part that is on screen.
constexpr double kOffscreenInset = 6;

}  // namespace

Color handoffColor() {
    return Color::srgb(0.87, 0.35, 0.24);
}

ui::Path PBBookmarkTabShape::path(const ui::Rect& rect) const {
    // The limit keeps the two corners from overlapping: a 30 by 80 tab keeps its radius of 10,
    // while one only 12 wide would get 6.
    const double r = std::min({radius, rect.width / 2, rect.height / 2});
    ui::Path p;
    // The path starts at the flat side's top corner, rounds the two far corners and ends at the
    // flat side's bottom corner; close() then draws the flat side. The other branch is its mirror
    // image.
    if (edge == PBBlobEdge::left) {
        p.move_to({rect.min_x(), rect.min_y()});
        p.line_to({rect.max_x() - r, rect.min_y()});
        p.quad_curve_to({rect.max_x(), rect.min_y() + r}, {rect.max_x(), rect.min_y()});
        p.line_to({rect.max_x(), rect.max_y() - r});
        p.quad_curve_to({rect.max_x() - r, rect.max_y()}, {rect.max_x(), rect.max_y()});
        p.line_to({rect.min_x(), rect.max_y()});
    } else {
        p.move_to({rect.max_x(), rect.min_y()});
        p.line_to({rect.min_x() + r, rect.min_y()});
        p.quad_curve_to({rect.min_x(), rect.min_y() + r}, {rect.min_x(), rect.min_y()});
        p.line_to({rect.min_x(), rect.max_y() - r});
        p.quad_curve_to({rect.min_x() + r, rect.max_y()}, {rect.min_x(), rect.max_y()});
        p.line_to({rect.max_x(), rect.max_y()});
    }
    p.close();
    return p;
}

ui::ShapeView PBBookmarkTabShape::shape() const {
    // Captures a copy of the shape, because body() calls this on a temporary that is gone by the
    // time the path may be asked for.
    return ui::PathShape([shape = *this](const ui::Rect& rect) { return shape.path(rect); },
                         "PBBookmarkTabShape");
}

View PBBlobRing::body() const {
    // The lower bound keeps a small mark visible with no progress: 0 becomes 0.02, an arc of 7.2
    // degrees. A fraction of 0.75 gives 270 degrees.
    const double shown = std::max(std::min(fraction, 1.0), 0.02);
    // Later children lie on top, so the bright arc covers the faint track. The arc is turned by
    // -90 degrees to make it begin at the top.
    return ui::ZStack({
        ui::Circle().stroke(Color::white().opacity(0.28), {.line_width = 2,
                                                           .line_cap = ui::LineCap::butt,
                                                           .line_join = ui::LineJoin::miter,
                                                           .miter_limit = 10}),
        ui::Circle()
            .trim(0, shown)
            .stroke(Color::white().opacity(0.92),
                    {.line_width = 2, .line_cap = ui::LineCap::round, .line_join = ui::LineJoin::miter})
            .rotation_effect(ui::Angle::degrees(-90)),
    });
}

View PBBlobMaterialBackground::body() const {
    // The fixed active state keeps the material's look from changing when the window loses focus.
    return ui::VisualEffectView({.material = ui::Material::hud_window,
                                 .blending_mode = ui::BlendingMode::behind_window,
                                 .state = ui::VisualEffectState::active});
}

double ringFraction(const PBCompactProgress& progress) {
    // Rules out a division by zero when the day has no items.
    if (progress.total < 1) return 0;
    // Divided as doubles, since whole numbers would give 0 for 3 of 4 instead of 0.75. A done
    // count above the total, such as 5 of 4, is cut to 1.
    const double f = static_cast<double>(progress.done) / static_cast<double>(progress.total);
    return std::clamp(f, 0.0, 1.0);
}

View PBBlobRestingView::body() const {
    std::vector<View> content;
    // The badge comes first so that it sits at the top of the column; without one, the ring moves
    // up to lead it.
    if (handoffBadge) {
        // One line even for "99+": the capsule grows sideways past its
        // minimum width, keeping the padding, up to the column's width; the
        // text shrinks to fit inside that rather than the capsule leaving
        // the tab.
        content.push_back(
            ui::Text(*handoffBadge)
                .font(Font::system(9.5, FontWeight::bold, FontDesign::rounded).monospaced_digit())
                .foreground_style(Color::white())
                .line_limit(1)
                .minimum_scale_factor(0.7)
                .padding(ui::edges::horizontal, 4)
                .frame({.min_width = 16, .min_height = 16})
                .background(ui::Capsule().fill(handoffColor()))
                .accessibility_label("받은 업무 전달 " + *handoffBadge + "건"));
    }
    content.push_back(PBBlobRing{ringFraction(progress)}.body().frame(14, 14));
    // The number comes from percent(), not from the ring's fraction, so the ring's minimum arc
    // does not affect it. A wide value such as 100 may shrink to 0.7 of the font size, from 10.5
    // to 7.35 points.
    content.push_back(
        ui::Text(std::to_string(progress.percent()))
            .font(Font::system(10.5, FontWeight::semibold, FontDesign::rounded).monospaced_digit())
            .foreground_style(Color::white())
            .line_limit(1)
            .minimum_scale_factor(0.7));
    // The negative padding takes back 5 of the column's 6 points of spacing, so the sign sits 1
    // point below the number and reads as part of it.
    content.push_back(ui::Text("%")
                          .font(Font::system(8, FontWeight::medium, FontDesign::rounded))
                          .foreground_style(Color::white().opacity(0.6))
                          .padding(ui::edges::top, -5));

    // The side at the screen edge gets the inset of 6, which centres the column in the 24 visible
    // points of a 30 point tab. The shadow is shifted the other way, towards the screen.
    const bool left = edge == PBBlobEdge::left;
    return ui::ZStack(
               {
                   PBBookmarkTabShape{edge, kTabCornerRadius}.shape().fill(Color::black().opacity(0.86)),
                   ui::VStack({.spacing = 6}, std::move(content))
                       .padding(left ? ui::edges::leading : ui::edges::trailing, kOffscreenInset),
               })
        .shadow(Color::black().opacity(0.16), 4, left ? 1 : -1, 1);
}

}  // namespace pb::macnative
