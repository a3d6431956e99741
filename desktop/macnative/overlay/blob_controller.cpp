#include "macnative/overlay/blob_controller.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>

#include "core/unicode.hpp"
#include "macnative/overlay/accent.hpp"
#include "macnative/overlay/blob_expanded_view.hpp"
#include "macnative/overlay/blob_geometry.hpp"
#include "macnative/overlay/blob_resting_view.hpp"
#include "macnative/overlay/edge_sense.hpp"
#include "platform/ui/pango_measurer.hpp"

namespace pb::macnative {

namespace {

std::atomic<PBJsonCallback> g_actionCallback{nullptr};
std::atomic<PBJsonCallback> g_anchorCallback{nullptr};
ui::TextMeasurer* g_measurer = nullptr;

constexpr std::size_t kActionLimit = 2048;
constexpr std::size_t kAnchorDropLimit = 1024;
// How long after a complete-click a snapshot that finishes the day counts as
// its answer.
constexpr double kDayDoneWindow = 20;
constexpr double kExpandedMinimumAlpha = 0.7;

appkit::SrgbColor srgb(const RGBColor& c) {
    return {c.red, c.green, c.blue, 1};
}

std::int64_t unfinished(const PBTaskCounts& c) {
    return c.todo + c.inProgress + c.retrying;
}

ui::Size uiSize(const appkit::Rect& r) {
    return {r.width, r.height};
}

void send(PBJsonCallback callback, const std::string& text, std::size_t limit) {
    if (text.size() > limit || !text::is_valid_utf8(text)) return;
    if (callback) callback(text.c_str());
}

}  // namespace

void installOverlayTextMeasurer(ui::TextMeasurer& measurer) {
    g_measurer = &measurer;
}

void setActionCallback(PBJsonCallback callback) {
    g_actionCallback.store(callback);
}
void setAnchorCallback(PBJsonCallback callback) {
    g_anchorCallback.store(callback);
}
PBJsonCallback actionCallback() {
    return g_actionCallback.load();
}
PBJsonCallback anchorCallback() {
    return g_anchorCallback.load();
}

std::optional<PBOverlayPlatform> PBOverlayPlatform::installed() {
    if (!has_main_queue() || !appkit::has_screen_system() || !appkit::has_window_system())
        return std::nullopt;
    // Hit regions come from the layout that is drawn: the backend's measurer,
    // else Pango, which both backends paint with.
    ui::TextMeasurer* measurer = g_measurer;
    if (measurer == nullptr) {
        static auto* own = new ui::PangoMeasurer();
        measurer = own;
    }
    PBOverlayPlatform p;
    p.queue = &main_queue();
    p.screens = &appkit::screen_system();
    p.windows = &appkit::window_system();
    p.defaults = foundation::user_defaults();
    p.measurer = measurer;
    return p;
}

std::shared_ptr<PlumeboardBlobController> PlumeboardBlobController::create(PBOverlayPlatform platform) {
    return std::make_shared<PlumeboardBlobController>(Token{}, std::move(platform));
}

PlumeboardBlobController* PlumeboardBlobController::shared() {
    // Never released: closures queued on the main queue may reach it at exit.
    static std::shared_ptr<PlumeboardBlobController>* instance = nullptr;
    if (instance == nullptr) {
        auto platform = PBOverlayPlatform::installed();
        if (!platform) return nullptr;
        instance = new std::shared_ptr<PlumeboardBlobController>(create(std::move(*platform)));
    }
    return instance->get();
}

PlumeboardBlobController::PlumeboardBlobController(Token, PBOverlayPlatform platform)
    : m_platform(std::move(platform)) {}

PlumeboardBlobController::~PlumeboardBlobController() {
    if (m_deadline) m_deadline->cancel();
}

double PlumeboardBlobController::primaryTop() const {
    const auto screens = m_platform.screens->screens();
    return screens.empty() ? 0 : screens.front()->frame().max_y();
}

std::vector<PBNotchScreenDescriptor> PlumeboardBlobController::currentScreens() const {
    std::vector<PBNotchScreenDescriptor> out;
    for (const auto& s : m_platform.screens->screens()) out.push_back(descriptor(*s, *m_platform.screens));
    return out;
}

PBCompactProgress PlumeboardBlobController::progress() const {
    return m_snapshot ? PBCompactProgress(m_snapshot->counts) : PBCompactProgress(0, 0);
}

ui::Color PlumeboardBlobController::accent() const {
    const RGBColor c = accentFor(m_snapshot ? std::string_view(m_snapshot->accentColor) : std::string_view());
    return ui::Color::srgb(c.red, c.green, c.blue, 1);
}

void PlumeboardBlobController::burst(PBConfettiStyle style, appkit::Point point,
                                     std::optional<appkit::Rect> rect, const std::string& accentColor) const {
    const appkit::SrgbColor color = srgb(accentFor(accentColor));
    if (m_platform.burst)
        m_platform.burst(style, point, rect, color);
    else
        PBConfetti::shared().burst(style, point, rect, color);
}

// ---- lifecycle

std::unique_ptr<PlumeboardBlobPanel> PlumeboardBlobController::makePanel(const char* title) const {
    appkit::WindowStyle s;
    s.title = title;
    s.content_rect = {};
    s.style_mask = appkit::kStyleMaskNonactivatingPanel;
    s.backing = appkit::kBackingStoreBuffered;
    s.defer = false;
    s.clear_background = true;
    s.opaque = false;
    s.has_shadow = false;
    s.floating_panel = true;
    s.hides_on_deactivate = false;
    s.becomes_key_only_if_needed = true;
    s.released_when_closed = false;
    s.sharing_none = true;
    s.collection_behavior = appkit::kCollectionCanJoinAllSpaces | appkit::kCollectionTransient |
                            appkit::kCollectionIgnoresCycle | appkit::kCollectionFullScreenAuxiliary;
    s.ignores_mouse_events = false;
    s.level = appkit::kStatusWindowLevel + 1;
    return std::make_unique<PlumeboardBlobPanel>(*m_platform.windows, std::move(s));
}

void PlumeboardBlobController::bootstrap() {
    if (m_blobPanel) return;
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    m_blobPanel = makePanel("Plumeboard 오늘 진행");
    m_expandedPanel = makePanel("Plumeboard 오늘 할 일");
    m_expandedPanel->onCancel = [weak] {
        if (auto self = weak.lock()) self->collapse();
    };

    MainQueue* queue = m_platform.queue;
    m_observers.push_back(m_platform.screens->add_screen_parameters_observer([weak, queue] {
        queue->post([weak] {
            if (auto self = weak.lock()) self->screenParametersChanged();
        });
    }));

    appkit::WindowSystem* windows = m_platform.windows;
    m_eventMonitors.push_back(
        windows->add_global_monitor(appkit::kPointerMovedMask, [weak, windows](const appkit::Event&) {
            if (auto self = weak.lock()) self->pointerMoved(windows->mouse_location());
        }));
    m_eventMonitors.push_back(
        windows->add_local_monitor(appkit::kPointerMovedMask, [weak, windows](const appkit::Event& e) {
            if (auto self = weak.lock()) self->pointerMoved(windows->mouse_location());
            return std::optional<appkit::Event>(e);
        }));
    m_eventMonitors.push_back(
        windows->add_global_monitor(appkit::kMouseDownMask, [weak, windows](const appkit::Event&) {
            if (auto self = weak.lock()) self->pointerPressed(windows->mouse_location());
        }));
    m_eventMonitors.push_back(
        windows->add_local_monitor(appkit::kMouseDownMask, [weak, windows](const appkit::Event& e) {
            if (auto self = weak.lock()) self->pointerPressed(windows->mouse_location());
            return std::optional<appkit::Event>(e);
        }));
    render();
}

void PlumeboardBlobController::dayDoneRule(const PBSnapshot& next) {
    // The host sends completed 0 in every snapshot, so with its snapshots the
    // last condition never holds and this burst stays dormant.
    if (!m_lastToggle || !m_snapshot || m_snapshot->dayKey != next.dayKey) return;
    const double since = uptime() - m_lastToggle->at;
    if (!(since >= 0 && since <= kDayDoneWindow)) return;
    if (!(unfinished(m_snapshot->counts) > 0 && unfinished(next.counts) == 0 && next.counts.completed > 0))
        return;
    std::optional<appkit::Rect> rect;
    if (m_machine.phase() == PBBlobPhase::expanded && m_expandedPanel)
        rect = m_expandedPanel->window().frame();
    burst(PBConfettiStyle::dayDone, m_lastToggle->point, rect, next.accentColor);
    m_lastToggle.reset();
}

void PlumeboardBlobController::update(PBSnapshot snapshot) {
    dayDoneRule(snapshot);
    m_snapshot = std::move(snapshot);
    (void)m_machine.dock(currentScreens());
    refreshPinning();
    render();
}

void PlumeboardBlobController::setAppearance(const PBBlobAppearance& appearance) {
    // Both operations run whatever the first returned.
    bool changed = m_machine.setAppearance(appearance);
    if (m_snapshot && m_machine.dock(currentScreens())) changed = true;
    if (m_blobPanel && m_shownPhase != PBBlobPhase::hidden && !changed)
        m_blobPanel->window().set_alpha(appearance.opacity());
    if (m_expandedPanel)
        m_expandedPanel->window().set_alpha(std::max(appearance.opacity(), kExpandedMinimumAlpha));
    if (changed)
        render();
    else
        senseEdges();  // the screen choice may change them while the tab is away
}

void PlumeboardBlobController::setAttention(PBHandoffAttention attention) {
    m_attention = std::move(attention);
    refreshPinning();
    render();
}

void PlumeboardBlobController::clear() {
    m_snapshot.reset();
    m_machine.disable();
    render();
}

void PlumeboardBlobController::showSummary() {
    if (!m_snapshot) return;
    appkit::ScreenRef screen = m_platform.screens->main_screen();
    if (!screen) {
        const auto all = m_platform.screens->screens();
        if (all.empty()) return;
        screen = all.front();
    }
    (void)m_machine.summon(descriptor(*screen, *m_platform.screens), uptime());
    render();
}

// ---- input and timing

void PlumeboardBlobController::screenParametersChanged() {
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

// ---- drawing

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
            if (!placement) continue;
            const appkit::Rect& f = screen.frame();
            edges.push_back({f.x, f.y, 1, f.height});
            areas.push_back({f.x, f.y, PBBlobEdgeSense::touchDistance + 1, f.height});
            const double reach = PBBlobEdgeSense::anchorTouchDistance + 1;
            const appkit::Rect near = PBBlobGeometry::restingFrame(*placement).grown(reach, reach);
            const double x0 = std::max(near.min_x(), f.min_x()), x1 = std::min(near.max_x(), f.max_x());
            const double y0 = std::max(near.min_y(), f.min_y()), y1 = std::min(near.max_y(), f.max_y());
            if (x1 > x0 && y1 > y0) areas.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    if (edges == m_sensedEdges && areas == m_sensedAreas) return;
    m_sensedEdges = edges;
    m_sensedAreas = areas;
    m_platform.windows->set_sensed_areas(std::move(areas));
    m_platform.windows->set_sensed_edges(std::move(edges));
}

void PlumeboardBlobController::render() {
    if (!m_blobPanel || !m_expandedPanel) {
        scheduleDeadline();
        return;
    }
    senseEdges();
    if (!m_snapshot || !m_machine.placement() || m_machine.phase() == PBBlobPhase::hidden) {
        retractBlob();
        m_expandedPanel->window().order_out();
        m_shownPhase = PBBlobPhase::hidden;
        scheduleDeadline();
        return;
    }
    const PBBlobPlacement placement = *m_machine.placement();
    const appkit::Rect target = PBBlobGeometry::restingFrame(placement);
    placeRestingPanel(placement, target);
    m_shownPlacement = placement;
    if (m_machine.phase() == PBBlobPhase::expanded)
        fillExpandedPanel(placement);
    else
        m_expandedPanel->window().order_out();
    m_shownPhase = m_machine.phase();
    scheduleDeadline();
}

void PlumeboardBlobController::placeRestingPanel(const PBBlobPlacement& placement,
                                                 const appkit::Rect& target) {
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    const PBCompactProgress p = progress();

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
    auto hosting = std::make_shared<PBBlobHostingView>(content, uiSize(target), *m_platform.measurer,
                                                       m_blobPanel->windowRef(), primaryTop());
    hosting->onContextMenu = [weak](const appkit::Event& e) {
        if (auto self = weak.lock()) self->showContextMenu(e);
    };
    window.set_content_view(std::move(hosting));

    const double opacity = m_machine.appearance().opacity();
    if (m_justDropped) {
        // After a drag the tab jumps to its new place.
        m_justDropped = false;
        window.set_frame(target, true);
        window.set_alpha(opacity);
        window.order_front();
        return;
    }
    if (m_shownPhase != PBBlobPhase::hidden && m_shownPlacement &&
        m_shownPlacement->screen() == placement.screen() && m_shownPlacement->edge() == placement.edge()) {
        if (window.frame() == target) return;
        m_platform.windows->run_animation_group(
            {followDuration, appkit::AnimationTiming::ease_out},
            [&](appkit::Animator& a) { a.set_frame(window, target, true); }, nullptr);
        return;
    }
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

void PlumeboardBlobController::fillExpandedPanel(const PBBlobPlacement& placement) {
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    const auto rowCount = static_cast<std::int64_t>(
        std::min<std::size_t>(m_snapshot->activeTasks.size() + m_snapshot->completedTasks.size(), 12));
    const appkit::Rect frame =
        PBBlobGeometry::expandedFrame(placement, PBBlobGeometry::expandedHeight(1, rowCount));
    appkit::Window& window = m_expandedPanel->window();
    window.set_frame(frame, false);
    window.set_alpha(std::max(m_machine.appearance().opacity(), kExpandedMinimumAlpha));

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
    if (m_shownPhase == PBBlobPhase::hidden || !m_shownPlacement) {
        window.order_out();
        return;
    }
    const appkit::Rect hidden = PBBlobGeometry::hiddenFrame(*m_shownPlacement);
    m_shownPlacement.reset();
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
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

// ---- actions

void PlumeboardBlobController::sendAction(std::string_view action, const PBTaskItem* task) {
    if (!m_snapshot) return;
    PBAction a;
    a.version = 1;
    a.sessionNonce = m_snapshot->sessionNonce;
    a.generation = m_snapshot->generation;
    a.action = std::string(action);
    if (task) {
        a.noteId = task->noteId;
        a.taskId = task->taskId;
    }
    send(actionCallback(), a.encode(), kActionLimit);
}

void PlumeboardBlobController::sendAnchorDrop(const PBBlobAnchorDrop& drop) {
    send(anchorCallback(), drop.encode(), kAnchorDropLimit);
}

void PlumeboardBlobController::collapse() {
    if (m_machine.collapse(uptime())) render();
}

void PlumeboardBlobController::openItem(const PBTaskItem& item) {
    sendAction("open", &item);
    collapse();
}

void PlumeboardBlobController::showInApp() {
    sendAction("show", nullptr);
    collapse();
}

void PlumeboardBlobController::toggleItem(const PBTaskItem& item) {
    const appkit::Point p = m_platform.windows->mouse_location();
    m_lastToggle = LastToggle{uptime(), p};
    if (item.state != PBTaskState::completed && m_snapshot)
        burst(PBConfettiStyle::taskDone, p, std::nullopt, m_snapshot->accentColor);
    // The summary changes when the host answers with a new snapshot.
    sendAction("complete", &item);
}

void PlumeboardBlobController::blobTapped() {
    if (!m_snapshot) return;
    acknowledgeHandoff();
    if (m_machine.pressed(uptime())) render();
}

void PlumeboardBlobController::showContextMenu(const appkit::Event& event) {
    if (!m_blobPanel) return;
    const auto view = m_blobPanel->window().content_view();
    // One menu at a time.
    if (!view || m_menuOpen) return;
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    const auto bind = [weak](void (PlumeboardBlobController::*action)(const appkit::MenuItem&)) {
        return [weak, action](const appkit::MenuItem& item) {
            if (auto self = weak.lock()) (self.get()->*action)(item);
        };
    };

    appkit::Menu menu;
    menu.autoenables_items = false;
    appkit::MenuItem hint;
    hint.title = "왼쪽 책갈피 — 위아래로 끌어 옮겨요";
    hint.enabled = false;
    menu.items.push_back(hint);
    if (m_machine.appearance().anchor() == PBBlobAnchorChoice::custom) {
        appkit::MenuItem middle;
        middle.title = "가운데로 되돌리기";
        middle.action = bind(&PlumeboardBlobController::menuChooseAnchor);
        middle.represented_object = std::string(rawValue(PBBlobAnchorChoice::leftMiddle));
        menu.items.push_back(middle);
    }
    menu.items.push_back(appkit::MenuItem::separator_item());
    appkit::MenuItem off;
    off.title = "책갈피 끄기";
    off.action = bind(&PlumeboardBlobController::menuDisable);
    menu.items.push_back(off);
    appkit::MenuItem settings;
    settings.title = "설정 열기…";
    settings.action = bind(&PlumeboardBlobController::menuOpenSettings);
    menu.items.push_back(settings);

    m_menuOpen = true;
    appkit::WindowSystem* windows = m_platform.windows;
    windows->pop_up_context_menu(std::move(menu), event, *view, [weak, windows] {
        auto self = weak.lock();
        if (!self) return;
        self->m_menuOpen = false;
        // The tick held back while the menu was open is armed again, once.
        self->scheduleDeadline();
        self->pointerMoved(windows->mouse_location());
    });
}

void PlumeboardBlobController::menuChooseAnchor(const appkit::MenuItem& item) {
    if (!item.represented_object) return;
    const auto choice = anchorChoiceFromRaw(*item.represented_object);
    if (!choice) return;
    const PBBlobAppearance current = m_machine.appearance();
    setAppearance(current.withAnchor(*choice));
    sendAnchorDrop(PBBlobAnchorDrop::choosing(*choice, current));
}

void PlumeboardBlobController::menuDisable(const appkit::MenuItem&) {
    const PBBlobAppearance current = m_machine.appearance();
    clear();
    sendAnchorDrop(PBBlobAnchorDrop::disabling(current));
}

void PlumeboardBlobController::menuOpenSettings(const appkit::MenuItem&) {
    sendAnchorDrop(PBBlobAnchorDrop::openingSettings(m_machine.appearance()));
}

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
