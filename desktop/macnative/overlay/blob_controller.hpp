#pragma once
// PlumeboardBlobController: the one owner of the edge overlay on screen. It
// holds the two panels, the machine, the last snapshot and the hand-off
// attention; it turns the entry points' work, pointer monitors, screen
// changes, its one deadline and the user's gestures and menu choices into
// machine operations, redraws the panels when the machine reports a change,
// and sends actions and anchor drops to the host's callbacks.
//
// Everything runs on the main thread. Every closure handed to the window
// system, the view layer or the main queue holds the controller weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/main_queue.hpp"
#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/blob_machine.hpp"
#include "macnative/overlay/blob_panel.hpp"
#include "macnative/overlay/confetti.hpp"
#include "macnative/overlay/pb_mac_notch.h"
#include "macnative/overlay/snapshot_model.hpp"
#include "platform/appkit/screens.hpp"
#include "platform/appkit/srgb_color.hpp"
#include "platform/appkit/windows.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/ui/text_measurer.hpp"

namespace pb::macnative {

// The key of the acknowledged hand-off id in the standard user defaults.
inline constexpr std::string_view kHandoffAcknowledgedKey = "pb.handoff.acknowledged.v1";

// What the controller draws with and listens to.
struct PBOverlayPlatform {
    using Burst = std::function<void(PBConfettiStyle, appkit::Point, std::optional<appkit::Rect>,
                                     const appkit::SrgbColor&)>;

    MainQueue* queue = nullptr;
    appkit::ScreenSystem* screens = nullptr;
    appkit::WindowSystem* windows = nullptr;
    std::shared_ptr<foundation::UserDefaults> defaults;
    ui::TextMeasurer* measurer = nullptr;
    // The confetti burst; PBConfetti::shared() when empty.
    Burst burst;

    // The process-wide services; none while the main queue, the screens or
    // the windows are not installed.
    static std::optional<PBOverlayPlatform> installed();
};

// The module's two callback slots (atomic: the host may set them from any
// thread, although it does so once at set-up).
void setActionCallback(PBJsonCallback callback);
void setAnchorCallback(PBJsonCallback callback);
PBJsonCallback actionCallback();
PBJsonCallback anchorCallback();

class PlumeboardBlobController : public std::enable_shared_from_this<PlumeboardBlobController> {
    struct Token {};

public:
    static constexpr double emergeDuration = 0.22;
    static constexpr double followDuration = 0.12;
    static constexpr double dragMinimumDistance = 6;
    static constexpr double expandedMinimumAlpha = 0.7;

    static std::shared_ptr<PlumeboardBlobController> create(PBOverlayPlatform platform);
    // The one controller of the process, created on first use from the
    // installed services; none while they are not installed.
    static PlumeboardBlobController* shared();

    PlumeboardBlobController(Token, PBOverlayPlatform platform);
    ~PlumeboardBlobController();
    PlumeboardBlobController(const PlumeboardBlobController&) = delete;
    PlumeboardBlobController& operator=(const PlumeboardBlobController&) = delete;

    // The entry points' operations. Everything else reaches the controller
    // through the closures it hands out (monitors, observers, views, menus).
    void bootstrap();
    void update(PBSnapshot snapshot);
    void setAppearance(const PBBlobAppearance& appearance);
    void setAttention(PBHandoffAttention attention);
    void clear();
    void showSummary();

private:
    // The tests' window on the gestures and the state below.
    friend class PlumeboardBlobControllerProbe;

    // Input and timing.
    void screenParametersChanged();
    void pointerMoved(appkit::Point p);
    void pointerPressed(appkit::Point p);
    void refreshPinning();
    // Tells the machine where the pointer is when its moves went unfollowed.
    void catchUpPointer();
    void acknowledgeHandoff();
    void scheduleDeadline();
    void deadlineFired();

    // Drawing.
    void render();
    // Tells the window system which screen edges the pointer is watched at.
    void senseEdges();
    // Tells the window system whether moves away from the overlay matter.
    void followPointer();
    void retractBlob();

    // The user's actions.
    void openItem(const PBTaskItem& item);
    void toggleItem(const PBTaskItem& item);
    void showInApp();
    void collapse();
    void blobTapped();
    void showContextMenu(const appkit::Event& event);
    void menuChooseAnchor(const appkit::MenuItem& item);
    void menuDisable(const appkit::MenuItem& item);
    void menuOpenSettings(const appkit::MenuItem& item);
    void beginDrag();
    void dragChanged(const ui::DragValue& value);
    void dragEnded();
    void sendAction(std::string_view action, const PBTaskItem* task);
    void sendAnchorDrop(const PBBlobAnchorDrop& drop);

    // Derived values.
    PBCompactProgress progress() const;
    ui::Color accent() const;
    std::vector<PBNotchScreenDescriptor> currentScreens() const;

    // State.
    const std::optional<PBSnapshot>& snapshot() const { return m_snapshot; }
    const PBBlobMachine& machine() const { return m_machine; }
    const PBHandoffAttention& attention() const { return m_attention; }
    PlumeboardBlobPanel* blobPanel() const { return m_blobPanel.get(); }
    PlumeboardBlobPanel* expandedPanel() const { return m_expandedPanel.get(); }
    PBBlobPhase shownPhase() const { return m_shownPhase; }
    const std::optional<PBBlobPlacement>& shownPlacement() const { return m_shownPlacement; }
    bool dragging() const { return m_dragging; }
    bool menuOpen() const { return m_menuOpen; }
    bool pointerFollowed() const { return m_pointerFollowed; }
    bool deadlinePending() const { return m_deadline != nullptr; }
    std::size_t observerCount() const { return m_observers.size(); }
    std::size_t eventMonitorCount() const { return m_eventMonitors.size(); }

    struct LastToggle {
        double at = 0;
        appkit::Point point;
    };

    double uptime() const { return m_platform.queue->uptime(); }
    double primaryTop() const;
    std::unique_ptr<PlumeboardBlobPanel> makePanel(const char* title) const;
    void burst(PBConfettiStyle style, appkit::Point point, std::optional<appkit::Rect> rect,
               const std::string& accentColor) const;
    void dayDoneRule(const PBSnapshot& next);
    void placeRestingPanel(const PBBlobPlacement& placement, const appkit::Rect& target);
    void fillExpandedPanel(const PBBlobPlacement& placement);

    PBOverlayPlatform m_platform;

    std::optional<PBSnapshot> m_snapshot;
    PBBlobMachine m_machine;
    PBHandoffAttention m_attention = PBHandoffAttention::none();
    std::optional<LastToggle> m_lastToggle;
    std::unique_ptr<PlumeboardBlobPanel> m_blobPanel;
    std::unique_ptr<PlumeboardBlobPanel> m_expandedPanel;
    std::vector<appkit::ScreenSystem::ObserverId> m_observers;
    std::vector<appkit::WindowSystem::MonitorId> m_eventMonitors;
    std::vector<appkit::Rect> m_sensedEdges;
    std::vector<appkit::Rect> m_sensedAreas;
    std::shared_ptr<WorkItem> m_deadline;
    PBBlobPhase m_shownPhase = PBBlobPhase::hidden;
    std::optional<PBBlobPlacement> m_shownPlacement;
    bool m_dragging = false;
    bool m_menuOpen = false;
    appkit::Point m_dragOrigin;
    bool m_justDropped = false;
    bool m_pointerFollowed = true;
};

}  // namespace pb::macnative
