/*
 * Builds the expanded summary as a tree of views from a snapshot, the progress and the hand-off
 * state. PBBlobExpandedView::body() first picks the rows with expandedRows(), then stacks header,
 * optional hand-off card, list or empty-day text, and footer between two dividers. Data flows only
 * downward: the helpers take what they show as arguments and keep nothing. Taps flow back up
 * through the std::function callbacks, which are copied into the button closures because the
 * structs that hold them may be gone by the time a button is pressed.
 */
#include "macnative/overlay/blob_expanded_view.hpp"

#include <string>
#include <utility>

#include "macnative/overlay/blob_resting_view.hpp"

namespace pb::macnative {

using ui::Color;
using ui::Font;
using ui::FontDesign;
using ui::FontWeight;
using ui::HorizontalAlignment;
using ui::VerticalAlignment;
using ui::View;

namespace {

// Only the width is fixed here, in points; the controller works out the window's height separately
// from the number of rows.
constexpr double kSummaryWidth = 340;
constexpr double kSummaryCornerRadius = 22;

// Calls an optional callback; an unset one makes the tap do nothing.
template <class F, class... Args>
void call(const F& f, Args&&... args) {
    // Invoking an empty std::function throws std::bad_function_call, so each button goes through
    // this test.
    if (f) f(std::forward<Args>(args)...);
}

// The callback arrives by reference but is captured by value, so the button doesn't depend on the
// caller's object. The spacer takes the free width and pushes the percentage and the close button
// to the right; digits of equal width keep the number steady as it changes.
View header(const PBCompactProgress& progress, const std::string& dateLabel,
            const std::function<void()>& onCollapse) {
    return ui::HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                      {
                          PBBlobRing{ringFraction(progress)}.body().frame(14, 14),
                          ui::Text(dateLabel).font(Font::system(12, FontWeight::semibold)),
                          ui::Spacer(0),
                          ui::Text(std::to_string(progress.percent()) + "%")
                              .font(Font::system(11, FontWeight::semibold).monospaced_digit())
                              .foreground_style(Color::secondary()),
                          ui::Button([onCollapse] { call(onCollapse); },
                                     ui::Image("xmark")
                                         .font(Font::system(10, FontWeight::bold))
                                         .foreground_style(Color::secondary())
                                         .frame(20, 20)
                                         .content_shape(ui::Rectangle()))
                              .accessibility_label("닫기"),
                      })
        .padding(ui::edges::horizontal, 12)
        .padding(ui::edges::top, 10)
        .padding(ui::edges::bottom, 8);
}

// "{from} · {title}", the title alone without a sender; none without a title.
std::optional<std::string> handoffDetail(const PBHandoffAttention& attention) {
    const auto& title = attention.newestTitle();
    // An empty title counts as a missing one, so the card doesn't get a blank second line. A
    // sender without a title isn't shown either.
    if (!title || title->empty()) return std::nullopt;
    if (!attention.newestFrom()) return *title;
    return *attention.newestFrom() + " · " + *title;
}

// The card is a single button, so a click on the badge, the text or the arrow does the same thing.
// The body adds it only when at least one hand-off counts.
View handoffCard(const PBHandoffAttention& attention, const std::function<void()>& onOpenHandoffs) {
    std::vector<View> lines;
    lines.push_back(ui::Text("받은 업무 전달 — 답해 주세요").font(Font::system(12, FontWeight::semibold)));
    // The detail is optional: the stack gets one line without it and two with it. The line limit
    // keeps a long title from making the card taller.
    if (const auto detail = handoffDetail(attention)) {
        lines.push_back(ui::Text(*detail)
                            .font(Font::system(11, FontWeight::regular))
                            .foreground_style(Color::secondary())
                            .line_limit(1));
    }
    // Background and content shape come after the padding, so both the tint and the clickable area
    // cover the padded card. The accessibility label replaces the separate texts with one phrase
    // that includes the count.
    return ui::Button(
               [onOpenHandoffs] { call(onOpenHandoffs); },
               ui::HStack(
                   {.alignment = VerticalAlignment::first_text_baseline, .spacing = 8},
                   {
                       ui::Text(attention.badge().value_or(""))
                           .font(Font::system(10, FontWeight::bold, FontDesign::rounded).monospaced_digit())
                           .foreground_style(Color::white())
                           .padding(ui::edges::horizontal, 5)
                           .frame({.min_width = 18, .min_height = 18})
                           .background(ui::Capsule().fill(handoffColor())),
                       ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                  std::move(lines)),
                       ui::Spacer(0),
                       ui::Image("arrow.up.right")
                           .font(Font::system(10, FontWeight::semibold))
                           .foreground_style(Color::secondary()),
                   })
                   .padding(ui::edges::horizontal, 12)
                   .padding(ui::edges::vertical, 8)
                   .background(handoffColor().opacity(0.1))
                   .content_shape(ui::Rectangle()))
        .accessibility_label("받은 업무 전달 " + std::to_string(attention.count()) + "건 열기");
}

// The spacer stretches the row, and the content shape, applied after the padding, makes the blank
// part to the right of the text clickable as well.
View footer(const std::function<void()>& onOpenToday) {
    return ui::Button([onOpenToday] { call(onOpenToday); },
                      ui::HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                                 {
                                     ui::Image("note.text").font(Font::system(10, FontWeight::semibold)),
                                     ui::Text("오늘 노트 열기").font(Font::system(11, FontWeight::semibold)),
                                     ui::Spacer(0),
                                 })
                          .foreground_style(Color::secondary())
                          .padding(ui::edges::horizontal, 12)
                          .padding(ui::edges::vertical, 8)
                          .content_shape(ui::Rectangle()));
}

}  // namespace

// Active tasks take the places first and completed ones fill what is left: with 10 active and 5
// completed, all 10 and the first 2 completed are listed. With 12 or more active tasks no
// completed one appears. The order inside each list is kept.
std::vector<PBTaskItem> expandedRows(const PBSnapshot& snapshot) {
    std::vector<PBTaskItem> rows;
    // Loops over pointers to the two lists, so neither list is copied; only the chosen items are.
    for (const auto* list : {&snapshot.activeTasks, &snapshot.completedTasks}) {
        for (const auto& item : *list) {
            // Checked before the push, so the result can't exceed the limit; returning here leaves
            // both loops at once.
            if (rows.size() == kExpandedRowLimit) return rows;
            rows.push_back(item);
        }
    }
    return rows;
}

// The row is a button with the completion mark as a second button inside it. A completed task
// shows a filled circle and dimmed text, and its mark is labelled as undoing the completion; any
// other state gets the open circle.
View PBBlobRowView::body() const {
    const bool completed = item.state == PBTaskState::completed;
    // The open mark is a bare shape, so the row's baseline alignment puts its
    // bottom on the title's baseline; the check symbol brings its own.
    View mark = completed ? ui::ZStack({
                                ui::Circle().fill(accent.opacity(0.55)),
                                ui::Image("checkmark")
                                    .font(Font::system(7, FontWeight::heavy))
                                    .foreground_style(Color::white()),
                            })
                          : ui::ZStack({ui::Circle().inset(0.75).stroke(accent, 1.5)});

    // The due time is shown only when set and not empty, ahead of the note's title, which is added
    // in every case. So the lower line has one or two parts.
    std::vector<View> meta;
    if (item.dueTime && !item.dueTime->empty()) meta.push_back(ui::Text(*item.dueTime));
    meta.push_back(ui::Text(item.noteTitle).line_limit(1));

    // The init-captures copy the callbacks out of the struct. Capturing this instead would dangle,
    // since the summary builds each row view as a temporary that is gone once body() returns.
    return ui::Button(
        [onOpen = onOpen] { call(onOpen); },
        ui::HStack({.alignment = VerticalAlignment::first_text_baseline, .spacing = 8},
                   {
                       ui::Button([onToggle = onToggle] { call(onToggle); },
                                  mark.frame(13, 13).frame(18, 18).content_shape(ui::Rectangle()))
                           .accessibility_label(completed ? "완료 해제" : "완료로 표시"),
                       ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                  {
                                      ui::Text(item.text.empty() ? "(빈 항목)" : item.text)
                                          .font(Font::system(12, FontWeight::semibold))
                                          .line_limit(1)
                                          .foreground_style(completed ? Color::secondary() : Color::primary())
                                          .opacity(completed ? 0.55 : 1),
                                      ui::HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                                                 std::move(meta))
                                          .font(Font::system(10.5, FontWeight::regular))
                                          .foreground_style(Color::secondary()),
                                  }),
                       ui::Spacer(0),
                   })
            .padding(ui::edges::horizontal, 12)
            .padding(ui::edges::vertical, 6)
            .content_shape(ui::Rectangle()));
}

// Puts the sections together from top to bottom. The fixed width, the background, the rounded
// clipping and the shadow are applied to the finished stack, with the shadow after the clip so
// that it isn't cut off.
View PBBlobExpandedView::body() const {
    // Capped at kExpandedRowLimit, the same number the controller uses for the window's height.
    const std::vector<PBTaskItem> rows = expandedRows(snapshot);

    std::vector<View> children;
    children.push_back(header(progress, snapshot.dateLabel, onCollapse));
    // A count of zero or less leaves the card out entirely, so the divider follows the header
    // directly.
    if (attention.count() >= 1) children.push_back(handoffCard(attention, onOpenHandoffs));
    children.push_back(ui::Divider().opacity(0.5));
    // The unlimited width lets the empty-day text take the whole line, and the vertical padding
    // gives the section some height without rows.
    if (rows.empty()) {
        children.push_back(ui::Text("오늘 할 일이 없어요")
                               .font(Font::system(12, FontWeight::regular))
                               .foreground_style(Color::secondary())
                               .frame({.max_width = ui::infinity})
                               .padding(ui::edges::vertical, 22));
    } else {
        std::vector<View> rowViews;
        // Each closure copies its item along with the callback, because rows is a local that ends
        // with this function while the buttons live on.
        for (const auto& item : rows) {
            rowViews.push_back(PBBlobRowView{
                item, accent, [onOpen = onOpenItem, item] { call(onOpen, item); },
                [onToggle = onToggleItem, item] {
                    call(onToggle, item);
                }}.body());
        }
        // Only the rows are inside the scroll view; header, card and footer stay in place while a
        // long list scrolls.
        children.push_back(ui::ScrollView(
            ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rowViews))
                .padding(ui::edges::vertical, 4),
            true));
    }
    // This divider and the footer are added for an empty day too, so today's note can be opened
    // when there are no tasks.
    children.push_back(ui::Divider().opacity(0.5));
    children.push_back(footer(onOpenToday));

    // The HUD material is dark in both schemes, so what is drawn on it takes
    // the dark scheme's colours, as vibrancy does over a dark material.
    return ui::VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(children))
        .color_scheme(ui::ColorScheme::dark)
        .frame({.width = kSummaryWidth})
        .background(PBBlobMaterialBackground{}.body())
        .clip_shape(ui::RoundedRectangle(kSummaryCornerRadius))
        .shadow(Color::black().opacity(0.22), 18, 0, 8);
}

}  // namespace pb::macnative
