#pragma once
// The blob's state machine: hidden, peeking (the resting tab) or expanded
// (the summary), and where on which screen it rests. A plain value without
// timers or clocks: the controller passes the time (seconds of uptime), re-
// renders and reschedules whenever an operation returns true, and asks
// nextDeadline() when to call tick().
//
// One deliberate difference from the plain rules: pinning clears a running
// release, and no deadline is reported while pinned and peeking. Otherwise a
// release that the pin interrupted stays due, tick() cannot consume it while
// pinned, and a controller that re-arms past deadlines at once would spin
// until the pin ends; unpinning with the pointer away then starts a fresh
// release.

#include <optional>
#include <vector>

#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/blob_geometry.hpp"
#include "macnative/overlay/edge_sense.hpp"
#include "macnative/overlay/screen_descriptor.hpp"

namespace pb::macnative {

enum class PBBlobPhase { hidden, peeking, expanded };

class PBBlobMachine {
public:
    using Screens = std::vector<PBNotchScreenDescriptor>;

    PBBlobMachine() = default;

    PBBlobPhase phase() const { return m_phase; }
    const std::optional<PBBlobPlacement>& placement() const { return m_placement; }
    std::optional<double> releasedAt() const { return m_releasedAt; }
    std::optional<double> leftPanelAt() const { return m_leftPanelAt; }
    const std::optional<Point>& cursor() const { return m_cursor; }
    const PBBlobAppearance& appearance() const { return m_appearance; }
    bool pinned() const { return m_pinned; }

    // The operations that return a bool return true when the phase, the
    // placement or a running timer may have changed.
    bool cursorMoved(Point to, const Screens& screens, double now);
    bool cursorNearPanel(bool near, double now);
    bool tick(double now);
    std::optional<double> nextDeadline() const;
    bool pressed(double now);
    bool collapse(double now);
    bool dragBegan();
    // Each drag step; a returned drop is reported to the host.
    std::optional<PBBlobAnchorDrop> dragged(Point to, const Screens& screens);
    bool setPinned(bool pinned, const Screens& screens, double now);
    bool dock(const Screens& screens);
    bool setAppearance(const PBBlobAppearance& appearance);
    bool summon(const PBNotchScreenDescriptor& screen, double now);
    void disable();

    // The placement of the appearance's anchor: the named screen first, then
    // the screen under the point, then the first screen that gives one.
    std::optional<PBBlobPlacement> chooseFixedPlacement(const Screens& screens,
                                                        std::optional<Point> point) const;
    // On the placement's screen and touching that screen's left edge, or
    // within the anchor touch distance of the resting tab.
    static bool isNearFixedPlacement(const PBBlobPlacement& placement, Point point);

    friend bool operator==(const PBBlobMachine&, const PBBlobMachine&) = default;

private:
    bool nearOrWithinReach(const PBBlobPlacement& placement, Point point) const;
    void hide();
    void reset();
    void peekAt(PBBlobPlacement placement);
    bool stay();
    bool startRelease(double now);

    PBBlobPhase m_phase = PBBlobPhase::hidden;
    std::optional<PBBlobPlacement> m_placement;
    std::optional<double> m_releasedAt;
    std::optional<double> m_leftPanelAt;
    std::optional<Point> m_cursor;
    PBBlobAppearance m_appearance = PBBlobAppearance::defaultAppearance();
    bool m_pinned = false;
    Screens m_lastScreens;
};

}  // namespace pb::macnative
