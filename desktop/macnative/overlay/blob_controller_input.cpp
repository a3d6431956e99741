// The controller's input and timing: pointer monitors, screen changes,
// pinning for hand-offs and the one deadline.

#include "macnative/overlay/blob_controller.hpp"

#include <cmath>

#include "macnative/overlay/edge_sense.hpp"

namespace pb::macnative {

void PlumeboardBlobController::catchUpPointer() {
    // Unfollowed only while pinned and peeking, where a move changes nothing
    // but the place the machine keeps.
    if (m_pointerFollowed || !m_snapshot || !m_machine.pinned() || m_machine.phase() != PBBlobPhase::peeking)
        return;
    (void)m_machine.cursorMoved(m_platform.windows->mouse_location(), currentScreens(), uptime());
}

void PlumeboardBlobController::screenParametersChanged() {
    catchUpPointer();
    m_machine.disable();
    if (m_snapshot) (void)m_machine.dock(currentScreens());
    refreshPinning();
    render();
}

void PlumeboardBlobController::pointerMoved(appkit::Point p) {
    if (!m_snapshot || m_dragging || m_menuOpen) return;
    bool changed = m_machine.cursorMoved(p, currentScreens(), uptime());
    if (m_machine.phase() == PBBlobPhase::expanded && m_blobPanel && m_expandedPanel) {
        const bool near =
            !PBBlobEdgeSense::hasLeft(p, m_expandedPanel->window().frame(), m_blobPanel->window().frame(),
                                      PBBlobEdgeSense::expandedLeaveMargin);
        if (m_machine.cursorNearPanel(near, uptime())) changed = true;
    }
    if (changed) render();
}

void PlumeboardBlobController::pointerPressed(appkit::Point p) {
    if (m_menuOpen || m_machine.phase() != PBBlobPhase::expanded || !m_blobPanel || !m_expandedPanel) return;
    // Clicks in the panels belong to their views.
    if (m_expandedPanel->window().frame().contains(p) || m_blobPanel->window().frame().contains(p)) return;
    if (m_machine.collapse(uptime())) render();
}

void PlumeboardBlobController::refreshPinning() {
    if (!m_snapshot) return;
    catchUpPointer();
    std::optional<std::string> acknowledged;
    if (m_platform.defaults) {
        if (auto suite = m_platform.defaults->standard())
            acknowledged = suite->string(kHandoffAcknowledgedKey);
    }
    const bool pinned = m_attention.pins(acknowledged);
    (void)m_machine.setPinned(pinned, currentScreens(), uptime());
}

void PlumeboardBlobController::acknowledgeHandoff() {
    const auto& newest = m_attention.newestId();
    if (!newest || m_attention.count() <= 0 || !m_platform.defaults) return;
    auto suite = m_platform.defaults->standard();
    if (!suite || suite->string(kHandoffAcknowledgedKey) == *newest) return;
    // A failed write leaves the hand-off unacknowledged; nothing to report.
    (void)suite->set_string(kHandoffAcknowledgedKey, *newest);
    refreshPinning();
}

void PlumeboardBlobController::scheduleDeadline() {
    if (m_deadline) m_deadline->cancel();
    m_deadline.reset();
    const auto due = m_machine.nextDeadline();
    if (!due) return;
    const double now = uptime();
    double delay = *due - now;
    if (delay < 0) delay = 0;
    // The queue adds the delay to its clock: never let rounding make the
    // work run before the deadline, where tick() would find nothing to do.
    while (now + delay < *due) delay = std::nextafter(delay, HUGE_VAL);
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    m_deadline = m_platform.queue->post_after(delay, [weak] {
        if (auto self = weak.lock()) self->deadlineFired();
    });
}

void PlumeboardBlobController::deadlineFired() {
    m_deadline.reset();
    // A tick that falls due while the menu is open waits for the menu to
    // close, which arms the deadline again: re-arming here would make a past
    // deadline run again at once, over and over.
    if (m_menuOpen) return;
    if (m_machine.tick(uptime())) render();
    scheduleDeadline();
}

}  // namespace pb::macnative
