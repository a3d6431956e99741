// Dragging the resting tab along the edge.

#include "macnative/overlay/blob_controller.hpp"

namespace pb::macnative {

void PlumeboardBlobController::beginDrag() {
    if (m_dragging || m_machine.phase() == PBBlobPhase::hidden || !m_blobPanel) return;
    m_dragging = true;
    m_dragOrigin = m_blobPanel->window().frame().origin();
    // No timer runs during the drag.
    if (m_deadline) m_deadline->cancel();
    m_deadline.reset();
    if (m_machine.dragBegan()) render();
}

void PlumeboardBlobController::dragChanged(const ui::DragValue& value) {
    if (!m_dragging) beginDrag();
    if (!m_dragging || !m_blobPanel) return;
    appkit::Window& window = m_blobPanel->window();
    const appkit::Rect frame = window.frame();
    // The translation is the pointer's movement in the view layer's global
    // space, y down.
    window.set_frame({m_dragOrigin.x + value.translation.width, m_dragOrigin.y - value.translation.height,
                      frame.width, frame.height},
                     true);
}

void PlumeboardBlobController::dragEnded() {
    if (!m_dragging) return;
    m_dragging = false;
    const appkit::Point p = m_platform.windows->mouse_location();
    const auto drop = m_machine.dragged(p, currentScreens());
    if (drop) {
        m_justDropped = true;
        render();
        sendAnchorDrop(*drop);
    } else {
        render();
    }
}

}  // namespace pb::macnative
