// The controller's drawing: the sensed edges and the two panels.

#include "macnative/overlay/blob_controller.hpp"

#include <algorithm>

#include "macnative/overlay/blob_expanded_view.hpp"
#include "macnative/overlay/blob_geometry.hpp"
#include "macnative/overlay/blob_resting_view.hpp"
#include "macnative/overlay/edge_sense.hpp"

namespace pb::macnative {

namespace {

ui::Size uiSize(const appkit::Rect& r) {
    return {r.width, r.height};
}

}  // namespace

// Builds both lists afresh on every render and passes them on only when one of them differs from
// what was last set. Without a snapshot both stay empty, which ends the sensing set up earlier.
void PlumeboardBlobController::senseEdges() {
    // With a snapshot the pointer is watched at the left edge of every screen
    // the appearance can place the tab on; without one (cleared), nowhere.
    if (!m_blobPanel) return;
    // Beside them, the areas where the pointer counts as near a placement
    // (the touch column and the resting tab's surroundings), a point wider.
    std::vector<appkit::Rect> edges;
    std::vector<appkit::Rect> areas;
    if (m_snapshot) {
        for (const auto& screen : currentScreens()) {
            const auto placement = m_machine.appearance().fixedPlacement(screen);
            // A screen the appearance can't place the tab on adds neither an edge nor an area.
            if (!placement) continue;
            const appkit::Rect& f = screen.frame();
            // A strip one point wide along the screen's left edge, over its full height.
            edges.push_back({f.x, f.y, 1, f.height});
            areas.push_back({f.x, f.y, PBBlobEdgeSense::touchDistance + 1, f.height});
            const double reach = PBBlobEdgeSense::anchorTouchDistance + 1;
            const appkit::Rect near = PBBlobGeometry::restingFrame(*placement).grown(reach, reach);
            // The grown frame is cut to the screen, as it can reach past the edge. If it spans x
            // from -9 to 40 on a screen that starts at 0, the area runs from 0 to 40. An empty
            // overlap fails the strict comparison below and is left out.
            const double x0 = std::max(near.min_x(), f.min_x()), x1 = std::min(near.max_x(), f.max_x());
            const double y0 = std::max(near.min_y(), f.min_y()), y1 = std::min(near.max_y(), f.max_y());
            if (x1 > x0 && y1 > y0) areas.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    // The order of the screens counts in this comparison; the same rectangles in another order are
    // set again.
    if (edges == m_sensedEdges && areas == m_sensedAreas) return;
    m_sensedEdges = edges;
    m_sensedAreas = areas;
    // The members were copied just above, so the locals can be moved from here.
    m_platform.windows->set_sensed_areas(std::move(areas));
    m_platform.windows->set_sensed_edges(std::move(edges));
}

// Following stops only while the tab is both pinned and peeking; a pinned tab that is expanded is
// still followed. The window system is told only when the answer changes.
void PlumeboardBlobController::followPointer() {
    // A tab a hand-off holds out changes with no move away from it; the
    // pointer is read again where the machine needs it (catchUpPointer).
    const bool followed = !(m_machine.pinned() && m_machine.phase() == PBBlobPhase::peeking);
    if (followed == m_pointerFollowed) return;
    m_pointerFollowed = followed;
    m_platform.windows->set_pointer_followed_while_shown(followed);
}

// Brings sensing, both panels and the deadline in line with the machine, and can be called again
// at any time. Each path ends in scheduleDeadline(), because the machine may have a new deadline
// even when nothing is drawn. Until the panels are handled, m_shownPhase and m_shownPlacement
// still describe the previous render, and the helpers compare against them to choose between
// sliding, emerging and retracting.
void PlumeboardBlobController::render() {
    if (!m_blobPanel || !m_expandedPanel) {
        scheduleDeadline();
        return;
    }
    senseEdges();
    followPointer();
    if (!m_snapshot || !m_machine.placement() || m_machine.phase() == PBBlobPhase::hidden) {
        // Must run before m_shownPhase becomes hidden; otherwise retractBlob() would take the tab
        // for already gone and skip the animation.
        retractBlob();
        m_expandedPanel->window().order_out();
        m_shownPhase = PBBlobPhase::hidden;
        scheduleDeadline();
        return;
    }
    const PBBlobPlacement placement = *m_machine.placement();
    const appkit::Rect target = PBBlobGeometry::restingFrame(placement);
    // Reads the old m_shownPlacement to tell a move along the same edge from a new appearance, so
    // the member is updated only afterwards.
    placeRestingPanel(placement, target);
    m_shownPlacement = placement;
    if (m_machine.phase() == PBBlobPhase::expanded)
        fillExpandedPanel(placement);
    else
        m_expandedPanel->window().order_out();
    m_shownPhase = m_machine.phase();
    scheduleDeadline();
}

// Replaces the panel's content on each call, then moves the window in one of three ways: a jump
// after a drop, a slide when the tab is already out on the same screen and edge, or an emergence
// from the hidden frame.
void PlumeboardBlobController::placeRestingPanel(const PBBlobPlacement& placement,
                                                 const appkit::Rect& target) {
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    const PBCompactProgress p = progress();

    // A press that moves less than the minimum distance doesn't start the drag and is left to the
    // tap gesture below.
    ui::DragGesture drag;
    drag.minimum_distance = dragMinimumDistance;
    drag.on_changed = [weak](const ui::DragValue& v) {
        if (auto self = weak.lock()) self->dragChanged(v);
    };
    drag.on_ended = [weak](const ui::DragValue&) {
        if (auto self = weak.lock()) self->dragEnded();
    };
    const ui::View content = PBBlobRestingView{p, placement.edge(), m_attention.badge()}
                                 .body()
                                 .on_tap_gesture(
                                     [weak] {
                                         if (auto self = weak.lock()) self->blobTapped();
                                     },
                                     1)
                                 .gesture(std::move(drag))
                                 .accessibility_label(p.accessibilityLabel());

    appkit::Window& window = m_blobPanel->window();
    // Laid out at the target's size, not the window's present one, so the content already fits the
    // frame where the animation ends.
    auto hosting = std::make_shared<PBBlobHostingView>(content, uiSize(target), *m_platform.measurer,
                                                       m_blobPanel->windowRef(), primaryTop());
    hosting->onContextMenu = [weak](const appkit::Event& e) {
        if (auto self = weak.lock()) self->showContextMenu(e);
    };
    window.set_content_view(std::move(hosting));

    const double opacity = m_machine.appearance().opacity();
    // dragEnded() sets this flag just before it renders, and it is used up here, so the next
    // render animates again.
    if (m_justDropped) {
        // After a drag the tab jumps to its new place.
        m_justDropped = false;
        window.set_frame(target, true);
        window.set_alpha(opacity);
        window.order_front();
        return;
    }
    // A change of screen or edge fails this test, so the tab emerges at the new place instead of
    // sliding across the desktop.
    if (m_shownPhase != PBBlobPhase::hidden && m_shownPlacement &&
        m_shownPlacement->screen() == placement.screen() && m_shownPlacement->edge() == placement.edge()) {
        // Renders that change only the content, such as a new badge, end here without starting an
        // animation.
        if (window.frame() == target) return;
        m_platform.windows->run_animation_group(
            {followDuration, appkit::AnimationTiming::ease_out},
            [&](appkit::Animator& a) { a.set_frame(window, target, true); }, nullptr);
        return;
    }
    // The start state is set before the window comes to the front, so the tab never flashes at its
    // old frame or at full opacity.
    window.set_frame(PBBlobGeometry::hiddenFrame(placement), false);
    window.set_alpha(0);
    window.order_front();
    m_platform.windows->run_animation_group(
        {emergeDuration, appkit::AnimationTiming::ease_out},
        [&](appkit::Animator& a) {
            a.set_frame(window, target, true);
            a.set_alpha(window, m_machine.appearance().opacity());
        },
        nullptr);
}

// Called only from render() with a snapshot present, which is why m_snapshot is read without a
// check.
void PlumeboardBlobController::fillExpandedPanel(const PBBlobPlacement& placement) {
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    // The cap of 12 must match kExpandedRowLimit, by which expandedRows() cuts the list. With 9
    // active and 5 completed tasks, 14 becomes 12 and the height fits the rows listed.
    const auto rowCount = static_cast<std::int64_t>(
        std::min<std::size_t>(m_snapshot->activeTasks.size() + m_snapshot->completedTasks.size(), 12));
    const appkit::Rect frame =
        PBBlobGeometry::expandedFrame(placement, PBBlobGeometry::expandedHeight(1, rowCount));
    appkit::Window& window = m_expandedPanel->window();
    window.set_frame(frame, false);
    // A very faint tab setting doesn't make the summary unreadable: opacity below the minimum is
    // raised to it, higher values are kept.
    window.set_alpha(std::max(m_machine.appearance().opacity(), expandedMinimumAlpha));

    // The initialisers follow the struct's field order; the five nulls are the callbacks filled in
    // below, each with a weak hold on the controller. The view takes copies of the snapshot and
    // the attention, so later changes need another render to show.
    PBBlobExpandedView view{*m_snapshot, progress(), accent(), m_attention, nullptr,
                            nullptr,     nullptr,    nullptr,  nullptr};
    view.onOpenHandoffs = [weak] {
        if (auto self = weak.lock()) self->showInApp();
    };
    view.onOpenItem = [weak](const PBTaskItem& item) {
        if (auto self = weak.lock()) self->openItem(item);
    };
    view.onToggleItem = [weak](const PBTaskItem& item) {
        if (auto self = weak.lock()) self->toggleItem(item);
    };
    view.onOpenToday = [weak] {
        if (auto self = weak.lock()) self->showInApp();
    };
    view.onCollapse = [weak] {
        if (auto self = weak.lock()) self->collapse();
    };
    window.set_content_view(std::make_shared<PBHostingView>(view.body(), uiSize(frame), *m_platform.measurer,
                                                            m_expandedPanel->windowRef(), primaryTop()));
    window.order_front();
}

void PlumeboardBlobController::retractBlob() {
    if (!m_blobPanel) return;
    appkit::Window& window = m_blobPanel->window();
    // The tab isn't out, so there is no frame to slide back from and the window is simply taken
    // off screen.
    if (m_shownPhase == PBBlobPhase::hidden || !m_shownPlacement) {
        window.order_out();
        return;
    }
    const appkit::Rect hidden = PBBlobGeometry::hiddenFrame(*m_shownPlacement);
    // The hidden frame is worked out from the placement first; after the reset, the next
    // appearance emerges from the edge.
    m_shownPlacement.reset();
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    // The window stays ordered in during the slide and leaves the screen only in the completion,
    // which reads the machine's phase at that moment instead of trusting the one at the start.
    m_platform.windows->run_animation_group(
        {emergeDuration, appkit::AnimationTiming::ease_in},
        [&](appkit::Animator& a) {
            a.set_frame(window, hidden, true);
            a.set_alpha(window, 0);
        },
        [weak] {
            // A machine that came back meanwhile keeps the tab on screen.
            auto self = weak.lock();
            if (self && self->m_blobPanel && self->m_machine.phase() == PBBlobPhase::hidden)
                self->m_blobPanel->window().order_out();
        });
}

}  // namespace pb::macnative
