/*
 * Gives tests one way into the controller: gestures go in, state comes out. Each call goes
 * straight to the controller's method of the same name and nothing is cached, so a read shows the
 * controller's state at that moment. A gesture sent here skips the monitors, views and menus that
 * would otherwise deliver it, but timers and posted work it sets off still wait for the test's
 * queue.
 */
#pragma once
// What the tests drive and read of the controller beyond the entry points'
// operations: the gestures its monitors, views and menus deliver, and its
// state.

#include "macnative/overlay/blob_controller.hpp"

namespace pb::macnative {

class PlumeboardBlobControllerProbe {
public:
    explicit PlumeboardBlobControllerProbe(PlumeboardBlobController& controller) : m_c(controller) {}

    void pointerMoved(appkit::Point p) { m_c.pointerMoved(p); }
    void openItem(const PBTaskItem& item) { m_c.openItem(item); }
    void toggleItem(const PBTaskItem& item) { m_c.toggleItem(item); }
    void showInApp() { m_c.showInApp(); }
    void blobTapped() { m_c.blobTapped(); }
    void showContextMenu(const appkit::Event& event) { m_c.showContextMenu(event); }
    void menuChooseAnchor(const appkit::MenuItem& item) { m_c.menuChooseAnchor(item); }
    void menuOpenSettings(const appkit::MenuItem& item) { m_c.menuOpenSettings(item); }

    // The getters that return references point into the controller; copy a value that must outlast
    // a later update() or clear().
    const std::optional<PBSnapshot>& snapshot() const { return m_c.snapshot(); }
    const PBBlobMachine& machine() const { return m_c.machine(); }
    const PBHandoffAttention& attention() const { return m_c.attention(); }
    PlumeboardBlobPanel* blobPanel() const { return m_c.blobPanel(); }
    PlumeboardBlobPanel* expandedPanel() const { return m_c.expandedPanel(); }
    PBBlobPhase shownPhase() const { return m_c.shownPhase(); }
    const std::optional<PBBlobPlacement>& shownPlacement() const { return m_c.shownPlacement(); }
    bool dragging() const { return m_c.dragging(); }
    bool menuOpen() const { return m_c.menuOpen(); }
    bool deadlinePending() const { return m_c.deadlinePending(); }
    std::size_t observerCount() const { return m_c.observerCount(); }
    std::size_t eventMonitorCount() const { return m_c.eventMonitorCount(); }

private:
    // Borrowed, not owned: the controller must outlive the probe.
    PlumeboardBlobController& m_c;
};

}  // namespace pb::macnative
