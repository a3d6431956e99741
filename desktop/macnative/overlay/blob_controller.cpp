// The controller's state, its creation, its panels and the entry points'
// operations.

#include "macnative/overlay/blob_controller.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "macnative/overlay/accent.hpp"
#include "platform/ui/pango_measurer.hpp"

namespace pb::macnative {

namespace {

std::atomic<PBJsonCallback> g_actionCallback{nullptr};
std::atomic<PBJsonCallback> g_anchorCallback{nullptr};

// How long after a complete-click a snapshot that finishes the day counts as
// its answer.
constexpr double kDayDoneWindow = 20;

appkit::SrgbColor srgb(const RGBColor& c) {
    return {c.red, c.green, c.blue, 1};
}

std::int64_t unfinished(const PBTaskCounts& c) {
    return c.todo + c.inProgress + c.retrying;
}

}  // namespace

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
    // All three are checked before any of them is fetched, so a caller gets either a full platform
    // or none. The burst member stays empty here, which sends confetti to the shared instance.
    if (!has_main_queue() || !appkit::has_screen_system() || !appkit::has_window_system())
        return std::nullopt;
    // Hit regions come from the layout that is drawn: Pango, which both
    // backends paint with.
    static auto* measurer = new ui::PangoMeasurer();
    PBOverlayPlatform p;
    p.queue = &main_queue();
    p.screens = &appkit::screen_system();
    p.windows = &appkit::window_system();
    p.defaults = foundation::user_defaults();
    p.measurer = measurer;
    return p;
}

// Shared ownership is required, because bootstrap() takes weak_from_this(). make_shared also needs
// a public constructor, which is why that one asks for the private Token.
std::shared_ptr<PlumeboardBlobController> PlumeboardBlobController::create(PBOverlayPlatform platform) {
    return std::make_shared<PlumeboardBlobController>(Token{}, std::move(platform));
}

PlumeboardBlobController* PlumeboardBlobController::shared() {
    // Never released: closures queued on the main queue may reach it at exit.
    static std::shared_ptr<PlumeboardBlobController>* instance = nullptr;
    // A failed attempt leaves the instance null, so a later call tries again once the services are
    // installed. The check has no lock and relies on main-thread use.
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
    // The top edge of the first listed screen, or 0 when no screen is attached.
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

// The accent colour is a parameter, not read from m_snapshot, because dayDoneRule() bursts in the
// colour of a snapshot that is not stored yet.
void PlumeboardBlobController::burst(PBConfettiStyle style, appkit::Point point,
                                     std::optional<appkit::Rect> rect, const std::string& accentColor) const {
    const appkit::SrgbColor color = srgb(accentFor(accentColor));
    if (m_platform.burst)
        m_platform.burst(style, point, rect, color);
    else
        PBConfetti::shared().burst(style, point, rect, color);
}

std::unique_ptr<PlumeboardBlobPanel> PlumeboardBlobController::makePanel(const char* title) const {
    appkit::WindowStyle s;
    s.title = title;
    s.content_rect = {};
    // A non-activating panel takes clicks without bringing this application to the front, so the
    // user's current one stays active.
    s.style_mask = appkit::kStyleMaskNonactivatingPanel;
    s.backing = appkit::kBackingStoreBuffered;
    s.defer = false;
    // The clear background works together with opaque = false: only what the views paint shows,
    // not a filled rectangle.
    s.clear_background = true;
    s.opaque = false;
    s.has_shadow = false;
    s.floating_panel = true;
    s.hides_on_deactivate = false;
    s.becomes_key_only_if_needed = true;
    // The unique_ptr owns the panel, so closing the window must not release it as well.
    s.released_when_closed = false;
    s.sharing_none = true;
    s.collection_behavior = appkit::kCollectionCanJoinAllSpaces | appkit::kCollectionTransient |
                            appkit::kCollectionIgnoresCycle | appkit::kCollectionFullScreenAuxiliary;
    s.ignores_mouse_events = false;
    s.level = appkit::kStatusWindowLevel + 1;
    return std::make_unique<PlumeboardBlobPanel>(*m_platform.windows, std::move(s));
}

void PlumeboardBlobController::bootstrap() {
    // A second call must stop here, or the observer and monitors would be registered twice and
    // each pointer move handled twice.
    if (m_blobPanel) return;
    // The expanded panel is owned by the controller and stores a closure, so a strong pointer
    // there would form a cycle and keep both alive.
    const std::weak_ptr<PlumeboardBlobController> weak = weak_from_this();
    m_blobPanel = makePanel("Plumeboard 오늘 진행");
    m_expandedPanel = makePanel("Plumeboard 오늘 할 일");
    m_expandedPanel->onCancel = [weak] {
        if (auto self = weak.lock()) self->collapse();
    };

    MainQueue* queue = m_platform.queue;
    // The work is posted, so it runs in a later turn of the main queue and not inside the screen
    // system's own notification.
    m_observers.push_back(m_platform.screens->add_screen_parameters_observer([weak, queue] {
        queue->post([weak] {
            if (auto self = weak.lock()) self->screenParametersChanged();
        });
    }));

    appkit::WindowSystem* windows = m_platform.windows;
    // Global monitors see events bound for other applications and local ones see this
    // application's own, so both kinds are needed to follow the pointer everywhere.
    m_eventMonitors.push_back(
        windows->add_global_monitor(appkit::kPointerMovedMask, [weak, windows](const appkit::Event&) {
            if (auto self = weak.lock()) self->pointerMoved(windows->mouse_location());
        }));
    m_eventMonitors.push_back(
        windows->add_local_monitor(appkit::kPointerMovedMask, [weak, windows](const appkit::Event& e) {
            if (auto self = weak.lock()) self->pointerMoved(windows->mouse_location());
            // Returning the event passes it on to its window; an empty result would swallow it.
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

// Must run while m_snapshot still holds the previous snapshot, since it compares the two.
void PlumeboardBlobController::dayDoneRule(const PBSnapshot& next) {
    // The host sends completed 0 in every snapshot, so with its snapshots the
    // last condition never holds and this burst stays dormant.
    if (!m_lastToggle || !m_snapshot || m_snapshot->dayKey != next.dayKey) return;
    const double since = uptime() - m_lastToggle->at;
    // A toggle at 100 is answered by a snapshot at 115 (15 seconds) but not at 121. An early
    // return keeps the toggle, so a later snapshot inside the window can still match.
    if (!(since >= 0 && since <= kDayDoneWindow)) return;
    if (!(unfinished(m_snapshot->counts) > 0 && unfinished(next.counts) == 0 && next.counts.completed > 0))
        return;
    std::optional<appkit::Rect> rect;
    if (m_machine.phase() == PBBlobPhase::expanded && m_expandedPanel)
        rect = m_expandedPanel->window().frame();
    burst(PBConfettiStyle::dayDone, m_lastToggle->point, rect, next.accentColor);
    // Using up the toggle limits it to one burst.
    m_lastToggle.reset();
}

void PlumeboardBlobController::update(PBSnapshot snapshot) {
    catchUpPointer();
    dayDoneRule(snapshot);
    // Stored only after dayDoneRule() has read the old value, and before docking and drawing.
    m_snapshot = std::move(snapshot);
    (void)m_machine.dock(currentScreens());
    refreshPinning();
    render();
}

void PlumeboardBlobController::setAppearance(const PBBlobAppearance& appearance) {
    catchUpPointer();
    // Both operations run whatever the first returned.
    bool changed = m_machine.setAppearance(appearance);
    // Docking comes after the machine has the new appearance, and is skipped without a snapshot.
    if (m_snapshot && m_machine.dock(currentScreens())) changed = true;
    // With no change there is no render() below, so a new opacity has to be applied to the visible
    // blob directly.
    if (m_blobPanel && m_shownPhase != PBBlobPhase::hidden && !changed)
        m_blobPanel->window().set_alpha(appearance.opacity());
    // The expanded panel has a higher floor: opacity 0.4 gives 0.7 here, while 0.9 stays 0.9.
    if (m_expandedPanel)
        m_expandedPanel->window().set_alpha(std::max(appearance.opacity(), expandedMinimumAlpha));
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

// Attention, panels and monitors are kept, so a later update() can dock again without another
// bootstrap(). Until then showSummary() does nothing.
void PlumeboardBlobController::clear() {
    m_snapshot.reset();
    m_machine.disable();
    render();
}

void PlumeboardBlobController::showSummary() {
    if (!m_snapshot) return;
    // Falls back to the first listed screen when there is no main one, and gives up when the list
    // is empty.
    appkit::ScreenRef screen = m_platform.screens->main_screen();
    if (!screen) {
        const auto all = m_platform.screens->screens();
        if (all.empty()) return;
        screen = all.front();
    }
    (void)m_machine.summon(descriptor(*screen, *m_platform.screens), uptime());
    render();
}

}  // namespace pb::macnative
