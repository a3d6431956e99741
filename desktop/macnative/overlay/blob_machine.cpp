/*
 * Decides when the tab shows, opens and hides, from pointer moves, presses, drags, pinning and
 * ticks. A pointer near the chosen placement takes hidden to peeking, a press takes peeking to
 * expanded, and collapse() leads back to peeking or hidden. The two timers are only start times:
 * m_releasedAt runs while peeking, m_leftPanelAt while expanded, and leaving the phase clears its
 * timer. nextDeadline() and tick() read these same times, so nothing expires until the caller
 * ticks. The last pointer and screens are stored for operations that are given neither.
 */
#include "macnative/overlay/blob_machine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pb::macnative {

// ---- terms ----

bool PBBlobMachine::nearOrWithinReach(const PBBlobPlacement& placement, Point point) const {
    // The test for staying: it accepts whatever brings the tab out and also anything within
    // releaseDistance, so a pointer that has just revealed the tab does not start its release.
    return isNearFixedPlacement(placement, point) ||
           PBBlobEdgeSense::isNear(point, placement, PBBlobEdgeSense::releaseDistance);
}

// Leaves the pin, pointer, appearance and screens alone; reset() is the variant that also drops
// the pin.
void PBBlobMachine::hide() {
    m_phase = PBBlobPhase::hidden;
    m_placement.reset();
    m_releasedAt.reset();
}

void PBBlobMachine::reset() {
    m_pinned = false;
    hide();
    m_leftPanelAt.reset();
}

void PBBlobMachine::peekAt(PBBlobPlacement placement) {
    m_phase = PBBlobPhase::peeking;
    m_placement = std::move(placement);
    m_releasedAt.reset();
}

bool PBBlobMachine::stay() {
    const bool wasSet = m_releasedAt.has_value();
    m_releasedAt.reset();
    return wasSet;
}

bool PBBlobMachine::startRelease(double now) {
    // The first start time is kept, so further moves away from the tab do not postpone hiding: a
    // release begun at 10.0 still counts from 10.0 after a move at 10.2.
    if (m_releasedAt) return false;
    m_releasedAt = now;
    return true;
}

// ---- placement ----

std::optional<PBBlobPlacement> PBBlobMachine::chooseFixedPlacement(const Screens& screens,
                                                                   std::optional<Point> point) const {
    // These pointers refer to elements of screens and are used only within this call.
    const PBNotchScreenDescriptor* named = nullptr;
    if (const auto& name = m_appearance.anchorScreen()) {
        const auto it = std::find_if(screens.begin(), screens.end(),
                                     [&](const PBNotchScreenDescriptor& s) { return s.name() == *name; });
        if (it != screens.end()) named = &*it;
    }
    const PBNotchScreenDescriptor* under = nullptr;
    if (point) {
        const auto it = std::find_if(screens.begin(), screens.end(), [&](const PBNotchScreenDescriptor& s) {
            return s.frame().contains(*point);
        });
        if (it != screens.end()) under = &*it;
    }

    if (named) {
        // A screen for which the appearance gives no placement does not end the search; the next
        // candidate is tried.
        if (auto placement = m_appearance.fixedPlacement(*named)) return placement;
    }
    if (under) {
        if (auto placement = m_appearance.fixedPlacement(*under)) return placement;
    }
    for (const auto& screen : screens) {
        if (auto placement = m_appearance.fixedPlacement(screen)) return placement;
    }
    return std::nullopt;
}

bool PBBlobMachine::isNearFixedPlacement(const PBBlobPlacement& placement, Point point) {
    const Rect& frame = placement.screen().frame();
    if (!frame.contains(point)) return false;
    // Measured from the screen's left edge whatever the placement's edge.
    if (point.x - frame.min_x() <= PBBlobEdgeSense::touchDistance) return true;
    return PBBlobEdgeSense::distance(point, PBBlobGeometry::restingFrame(placement)) <=
           PBBlobEdgeSense::anchorTouchDistance;
}

// ---- operations ----

bool PBBlobMachine::cursorMoved(Point to, const Screens& screens, double now) {
    // Stored even when nothing changes, because collapse(), setPinned(), dock() and
    // setAppearance() later work from them.
    m_cursor = to;
    m_lastScreens = screens;
    switch (m_phase) {
        case PBBlobPhase::hidden: {
            auto chosen = chooseFixedPlacement(screens, to);
            if (chosen && isNearFixedPlacement(*chosen, to)) {
                peekAt(std::move(*chosen));
                return true;
            }
            return false;
        }
        case PBBlobPhase::peeking:
            // Peeking needs a placement to measure from; without one the machine starts over from
            // hidden.
            if (!m_placement) {
                reset();
                return true;
            }
            if (m_pinned) return false;
            // Measured against the placement already shown; moving to another screen does not
            // choose a new one while the tab is out.
            if (nearOrWithinReach(*m_placement, to)) return stay();
            return startRelease(now);
        // Here the leave timer is driven by cursorNearPanel(), not by plain moves.
        case PBBlobPhase::expanded:
            return false;
    }
    return false;
}

// Starts the leave timer on the first report away from the panel and cancels it on a report near
// it. Repeated reports of the same kind return false and keep the original start time.
bool PBBlobMachine::cursorNearPanel(bool near, double now) {
    if (m_phase != PBBlobPhase::expanded) return false;
    if (near) {
        const bool wasSet = m_leftPanelAt.has_value();
        m_leftPanelAt.reset();
        return wasSet;
    }
    if (m_leftPanelAt) return false;
    m_leftPanelAt = now;
    return true;
}

bool PBBlobMachine::tick(double now) {
    switch (m_phase) {
        case PBBlobPhase::peeking:
            // The comparison includes equality and the sum is the one nextDeadline() returns, so a
            // tick at exactly the deadline fires.
            if (!m_pinned && m_releasedAt && now >= *m_releasedAt + PBBlobEdgeSense::releaseDelay) {
                hide();
                return true;
            }
            return false;
        // The pin does not stop this timer; it only makes collapse() go back to the tab instead of
        // hiding it.
        case PBBlobPhase::expanded:
            if (m_leftPanelAt && now >= *m_leftPanelAt + PBBlobEdgeSense::expandedLeaveDelay)
                return collapse(now);
            return false;
        case PBBlobPhase::hidden:
            return false;
    }
    return false;
}

std::optional<double> PBBlobMachine::nextDeadline() const {
    switch (m_phase) {
        case PBBlobPhase::hidden:
            return std::nullopt;
        case PBBlobPhase::peeking:
            // tick() never consumes a release while pinned, so none is due.
            if (m_pinned || !m_releasedAt) return std::nullopt;
            return *m_releasedAt + PBBlobEdgeSense::releaseDelay;
        case PBBlobPhase::expanded:
            if (!m_leftPanelAt) return std::nullopt;
            return *m_leftPanelAt + PBBlobEdgeSense::expandedLeaveDelay;
    }
    return std::nullopt;
}

bool PBBlobMachine::pressed(double now) {
    switch (m_phase) {
        case PBBlobPhase::hidden:
            return false;
        case PBBlobPhase::peeking:
            m_phase = PBBlobPhase::expanded;
            m_releasedAt.reset();
            m_leftPanelAt.reset();
            return true;
        case PBBlobPhase::expanded:
            return collapse(now);
    }
    return false;
}

// Goes back to the tab when pinned or when the last known pointer is still within reach, otherwise
// hides at once without a release delay. An unknown pointer counts as away.
bool PBBlobMachine::collapse(double /*now*/) {
    if (m_phase != PBBlobPhase::expanded) return false;
    m_leftPanelAt.reset();
    if (m_pinned && m_placement) {
        m_phase = PBBlobPhase::peeking;
        m_releasedAt.reset();
    } else if (!m_placement || !m_cursor) {
        hide();
    } else if (nearOrWithinReach(*m_placement, *m_cursor)) {
        m_phase = PBBlobPhase::peeking;
        m_releasedAt.reset();
    } else {
        hide();
    }
    return true;
}

// A drag closes the summary and stops both timers, so nothing expires under the pointer.
bool PBBlobMachine::dragBegan() {
    if (m_phase == PBBlobPhase::hidden) return false;
    const bool changed = m_phase == PBBlobPhase::expanded || m_releasedAt || m_leftPanelAt;
    m_phase = PBBlobPhase::peeking;
    m_releasedAt.reset();
    m_leftPanelAt.reset();
    return changed;
}

std::optional<PBBlobAnchorDrop> PBBlobMachine::dragged(Point to, const Screens& screens) {
    if (m_phase == PBBlobPhase::hidden) return std::nullopt;
    const auto it = std::find_if(screens.begin(), screens.end(),
                                 [&](const PBNotchScreenDescriptor& s) { return s.frame().contains(to); });
    // Between screens the step is ignored, and the tab keeps its last placement.
    if (it == screens.end()) return std::nullopt;
    const PBNotchScreenDescriptor screen = *it;

    m_lastScreens = screens;
    m_cursor = to;
    // A drag puts the tab on the left edge whatever edge it had before; only the height follows
    // the pointer.
    m_placement = PBBlobPlacement(screen, PBBlobEdge::left, to.y);

    const Rect& v = screen.visibleFrame();
    double anchorY = 0.5;
    if (v.height > 0) {
        // The fraction comes from the clamped centre: in a visible frame from 0 to 800, a pointer
        // at 600 gives 0.75, and one at 795 is held at 760 and gives 0.95.
        anchorY = (m_placement->centerY() - v.min_y()) / v.height;
        anchorY = std::isnan(anchorY) ? 0.0 : std::clamp(anchorY, 0.0, 1.0);
    }

    PBBlobAnchorDrop drop(PBBlobEdge::left, anchorY, screen.name());
    // The machine adopts the drop itself, so later placements use the updated appearance without
    // waiting for the host.
    m_appearance = m_appearance.accepting(drop);
    m_phase = PBBlobPhase::peeking;
    m_releasedAt.reset();
    m_leftPanelAt.reset();
    return drop;
}

bool PBBlobMachine::setPinned(bool pinned, const Screens& screens, double now) {
    // An empty list keeps the screens known so far, so that pinning can still find a place for the
    // tab.
    if (!screens.empty()) m_lastScreens = screens;
    const bool old = m_pinned;
    m_pinned = pinned;

    if (pinned) {
        // A release the pin interrupts is dropped: nothing may stay due while
        // pinned (see the file comment).
        m_releasedAt.reset();
        if (m_phase != PBBlobPhase::hidden) return !old;
        auto chosen = chooseFixedPlacement(m_lastScreens, m_cursor);
        // The pin holds even when no screen gives a placement; the phase then stays hidden.
        if (!chosen) return !old;
        peekAt(std::move(*chosen));
        return true;
    }

    if (!old || m_phase != PBBlobPhase::peeking || !m_placement) return false;
    // With the pointer away or never seen, unpinning starts an ordinary release, so the tab goes
    // after the delay rather than at once.
    if (m_cursor && nearOrWithinReach(*m_placement, *m_cursor)) return false;
    return startRelease(now);
}

bool PBBlobMachine::dock(const Screens& screens) {
    m_lastScreens = screens;
    if (m_phase == PBBlobPhase::hidden) return false;
    auto chosen = chooseFixedPlacement(screens, m_cursor);
    // When no screen gives a placement the old one stays. Phase and timers are untouched, so an
    // open summary moves without closing.
    if (!chosen || chosen == m_placement) return false;
    m_placement = std::move(*chosen);
    return true;
}

bool PBBlobMachine::setAppearance(const PBBlobAppearance& appearance) {
    m_appearance = appearance;
    if (!m_lastScreens.empty()) {
        const auto before = m_placement;
        // This makes dock() assign m_lastScreens to itself, which leaves a std::vector unchanged.
        dock(m_lastScreens);
        return m_placement != before;
    }
    if (!m_placement) return false;
    const auto fixed = m_appearance.fixedPlacement(m_placement->screen());
    if (fixed == m_placement) return false;
    // With no screens recorded, only the current placement's screen can be checked; if the new
    // appearance places the tab elsewhere or nowhere, the machine hides and also loses its pin.
    reset();
    return true;
}

bool PBBlobMachine::summon(const PBNotchScreenDescriptor& screen, double /*now*/) {
    // An existing placement is kept, even when it is on a screen other than the one passed in.
    if (!m_placement) {
        if (auto fixed = m_appearance.fixedPlacement(screen)) {
            m_placement = std::move(*fixed);
        } else {
            const Rect& v = screen.visibleFrame();
            // Without an anchor the tab goes to the right edge, three quarters of the way up: 600
            // in a visible frame from 0 to 800.
            m_placement = PBBlobPlacement(screen, PBBlobEdge::right, v.min_y() + 0.75 * v.height);
        }
    }
    m_phase = PBBlobPhase::expanded;
    m_releasedAt.reset();
    m_leftPanelAt.reset();
    return true;
}

// The appearance, last pointer and last screens survive, so a later move or summon starts from
// them.
void PBBlobMachine::disable() {
    reset();
}

}  // namespace pb::macnative
