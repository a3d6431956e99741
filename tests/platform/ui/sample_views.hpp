/*
 * Composes view trees from fixed strings and numbers, with buttons whose actions do nothing, so
 * the same arguments describe the same tree each time. The summary card and the resting tab are
 * the two finished pieces; both contain the progress ring and share the handoff colour, and the
 * card stacks three task rows in a scroll view. The bookmark outline is handed over as a function
 * and called with the rectangle that layout settles on. No state is kept between calls. Tests find
 * nodes by kind and order, so a change in nesting can move what they look up.
 */
#pragma once
// Sample trees built the way product views are: a summary card with a
// header ring, a badge capsule, task rows with completion marks, links and
// spoken labels, and a bookmark tab. Shared by the dump and painting tests.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/view.hpp"

namespace pb::ui::samples {

// Used for the count capsules of both the card and the tab, and at a tenth of its strength as the
// card's tint, so a change here shows in all three places.
inline Color handoff() {
    return Color::srgb(0.87, 0.35, 0.24);
}
// Colours the completion marks: at 0.55 opacity as the fill of a finished one, at full strength as
// the border of an open one.
inline Color accent() {
    return Color::srgb(0.89, 0.36, 0.44);
}

// The fraction is held between 0.02 and 1: 0.4 stays 0.4, 1.3 becomes a full circle, and 0 becomes
// 0.02, an arc of 7.2 degrees, so an empty ring still shows where it starts. Circle outlines begin
// at three o'clock, and the turn by -90 degrees moves the start to twelve. The arc alone is
// turned, since the track is a full circle and looks the same either way.
inline View ring(double fraction) {
    return ZStack({
        Circle().stroke(Color::white().opacity(0.28), {.line_width = 2, .line_cap = LineCap::butt}),
        Circle()
            .trim(0, std::max(std::min(fraction, 1.0), 0.02))
            .stroke(Color::white().opacity(0.92), {.line_width = 2, .line_cap = LineCap::round})
            .rotation_effect(Angle::degrees(-90)),
    });
}

inline View task_row(const std::string& title, const std::string& due, const std::string& note, bool done) {
    std::vector<View> meta;
    // An empty due time is left out altogether. An empty Text would still be a child of the stack
    // and bring its 6 points of spacing, which would indent the note.
    if (!due.empty()) meta.push_back(Text(due));
    meta.push_back(Text(note).line_limit(1));
    // Both arms must become a View for the conditional to have one type, hence the explicit
    // conversion of the second. The border is drawn inside the circle, so an open mark is no
    // larger than a filled one.
    View mark =
        done ? ZStack({Circle().fill(accent().opacity(0.55)), Image("checkmark")
                                                                  .font(Font::system(7, FontWeight::heavy))
                                                                  .foreground_style(Color::white())})
             : View(Circle().stroke_border(accent(), 1.5));
    // One button sits inside another: the outer covers the row, the inner only the mark. The mark
    // is drawn in 13 points but framed to 18 with a rectangular content shape, which enlarges the
    // target without enlarging the drawing. The inner label names the action that a press would
    // perform, not the present state, so it flips with done. The row's own content shape follows
    // the paddings and therefore covers them too.
    return Button([] {},
                  HStack({.alignment = VerticalAlignment::first_text_baseline, .spacing = 8},
                         {
                             Button([] {}, mark.frame(13, 13).frame(18, 18).content_shape(Rectangle()))
                                 .accessibility_label(done ? "완료 해제" : "완료로 표시"),
                             VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                    {
                                        Text(title.empty() ? "(빈 항목)" : title)
                                            .font(Font::system(12, FontWeight::semibold))
                                            .line_limit(1)
                                            .foreground_style(done ? Color::secondary() : Color::primary())
                                            .opacity(done ? 0.55 : 1),
                                        HStack({.spacing = 6}, meta)
                                            .font(Font::system(10.5))
                                            .foreground_style(Color::secondary()),
                                    }),
                             Spacer(0),
                         })
                      .padding(edges::horizontal, 12)
                      .padding(edges::vertical, 6)
                      .content_shape(Rectangle()));
}

inline View summary(ColorScheme scheme) {
    // The ring's 0.4 and the text "40%" state the same progress separately and have to be changed
    // together. The spacer between the texts pushes the percentage and the close button to the
    // right edge.
    const View header = HStack({.spacing = 8},
                               {
                                   ring(0.4).frame(14, 14),
                                   Text("9월 23일 (수)").font(Font::system(12, FontWeight::semibold)),
                                   Spacer(0),
                                   Text("40%")
                                       .font(Font::system(11, FontWeight::semibold).monospaced_digit())
                                       .foreground_style(Color::secondary()),
                                   Button([] {}, Image("xmark")
                                                     .font(Font::system(10, FontWeight::bold))
                                                     .foreground_style(Color::secondary())
                                                     .frame(20, 20)
                                                     .content_shape(Rectangle()))
                                       .accessibility_label("닫기"),
                               })
                            .padding(edges::horizontal, 12)
                            .padding(edges::top, 10)
                            .padding(edges::bottom, 8);
    // The badge adds 5 points on each side of its text and is at least 18 by 18. A single digit
    // stays below that width, so the capsule becomes a circle; a longer count widens it. The
    // spoken label repeats the 3 as plain text and does not follow the badge.
    const View card =
        Button(
            [] {},
            HStack(
                {.alignment = VerticalAlignment::first_text_baseline, .spacing = 8},
                {
                    Text("3")
                        .font(Font::system(10, FontWeight::bold, FontDesign::rounded).monospaced_digit())
                        .foreground_style(Color::white())
                        .padding(edges::horizontal, 5)
                        .frame({.min_width = 18, .min_height = 18})
                        .background(Capsule().fill(handoff())),
                    VStack(
                        {.alignment = HorizontalAlignment::leading, .spacing = 2},
                        {
                            Text("받은 업무 전달 — 답해 주세요").font(Font::system(12, FontWeight::semibold)),
                            Text("Mina · Budget review − draft…")
                                .font(Font::system(11))
                                .foreground_style(Color::secondary())
                                .line_limit(1),
                        }),
                    Spacer(0),
                    Image("arrow.up.right")
                        .font(Font::system(10, FontWeight::semibold))
                        .foreground_style(Color::secondary()),
                })
                .padding(edges::horizontal, 12)
                .padding(edges::vertical, 8)
                .background(handoff().opacity(0.1))
                .content_shape(Rectangle()))
            .accessibility_label("받은 업무 전달 3건 열기");
    // The three rows cover the branches of task_row: an open task with a due time, one with
    // neither title nor due time that shows the placeholder, and a finished one.
    const View rows = ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                                        {
                                            task_row("Write the weekly report", "10:00", "업무 노트", false),
                                            task_row("", "", "Inbox", false),
                                            task_row("회의 준비", "14:30–15:00", "Meeting notes", true),
                                        })
                                     .padding(edges::vertical, 4));
    // The foreground style is set once on the stack, and the symbol and the text both take it from
    // there. The trailing spacer stretches the link across the card.
    const View footer =
        Link("plumeboard://note?id=today",
             HStack({.spacing = 6},
                    {Image("note.text").font(Font::system(10, FontWeight::semibold)),
                     Text("오늘 노트 열기").font(Font::system(11, FontWeight::semibold)), Spacer(0)})
                 .foreground_style(Color::secondary())
                 .padding(edges::horizontal, 12)
                 .padding(edges::vertical, 8));
    // The order of modifiers matters. The inner dark scheme holds for the stacked content only,
    // while the material behind it is added further out and follows the scheme passed in. The
    // width is fixed before the background, so the material fills all 340 points. The clip comes
    // before the shadow; the other way round it would cut the shadow off at the card's edge.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                  {header, card, Divider().opacity(0.5), rows, Divider().opacity(0.5), footer})
        .color_scheme(ColorScheme::dark)
        .frame({.width = 340})
        .background(VisualEffectView())
        .clip_shape(RoundedRectangle(22))
        .shadow(Color::black().opacity(0.22), 18, 0, 8)
        .color_scheme(scheme);
}

// Rounds only the two right corners; the left side stays square. The radius is limited to half of
// either side so the corners cannot overlap: 30 by 80 gives 10, 30 by 12 gives 6.
inline Path bookmark(const Rect& rect) {
    const double r = std::min({10.0, rect.width / 2, rect.height / 2});
    Path p;
    p.move_to({rect.min_x(), rect.min_y()});
    p.line_to({rect.max_x() - r, rect.min_y()});
    // The end point comes first and the control point second. With the control on the corner
    // itself, a 30 by 80 tab leaves the top edge at (20, 0) and meets the right side at (30, 10).
    p.quad_curve_to({rect.max_x(), rect.min_y() + r}, {rect.max_x(), rect.min_y()});
    p.line_to({rect.max_x(), rect.max_y() - r});
    p.quad_curve_to({rect.max_x() - r, rect.max_y()}, {rect.max_x(), rect.max_y()});
    p.line_to({rect.min_x(), rect.max_y()});
    p.close();
    return p;
}

inline View resting_tab(const std::string& badge, double fraction, const std::string& digits) {
    std::vector<View> content;
    // Without a badge nothing is added, so the column has no empty slot or stray gap. The fixed
    // horizontal size keeps the badge at the width its text needs, even in a tab only 30 points
    // wide.
    if (!badge.empty())
        content.push_back(
            Text(badge)
                .font(Font::system(9.5, FontWeight::bold, FontDesign::rounded).monospaced_digit())
                .foreground_style(Color::white())
                .padding(edges::horizontal, 4)
                .frame({.min_width = 16, .min_height = 16})
                .fixed_size(true, false)
                .background(Capsule().fill(handoff()))
                .accessibility_label("받은 업무 전달 " + badge + "건"));
    content.push_back(ring(fraction).frame(14, 14));
    // Three digits may shrink instead of being cut, down to 10.5 * 0.7 = 7.35 points.
    content.push_back(
        Text(digits)
            .font(Font::system(10.5, FontWeight::semibold, FontDesign::rounded).monospaced_digit())
            .foreground_style(Color::white())
            .line_limit(1)
            .minimum_scale_factor(0.7));
    // The negative padding takes back 5 of the column's 6 points of spacing, so the sign sits 1
    // point below the number and the two read as one.
    content.push_back(Text("%")
                          .font(Font::system(8, FontWeight::medium, FontDesign::rounded))
                          .foreground_style(Color::white().opacity(0.6))
                          .padding(edges::top, -5));
    // The frame is outermost and offers 30 by 80 to the stack, and the path fills that. The
    // padding on the leading side alone moves the centred column 3 points to the right.
    return ZStack({
                      PathShape(bookmark, "BookmarkTab").fill(Color::black().opacity(0.86)),
                      VStack({.spacing = 6}, content).padding(edges::leading, 6),
                  })
        .shadow(Color::black().opacity(0.16), 4, 1, 1)
        .frame(30, 80);
}

}  // namespace pb::ui::samples
