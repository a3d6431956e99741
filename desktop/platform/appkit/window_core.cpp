/*
 * Implements the window behaviour that does not depend on how windows are shown. A CoreWindow
 * updates its own state and then calls a hook for its subclass, while WindowCore holds what the
 * windows share: numbers, stacking order, key window, monitors and the current press. Input passes
 * from press(), drag() or release() into deliver(), which asks the monitors before the view.
 * Windows own the core and the core holds them weakly, so a window lives only as long as its users
 * keep it. Animated values are computed from the queue's clock when read, and step_animations()
 * drops the finished ones.
 */
#include "platform/appkit/window_core.hpp"

#include <algorithm>

namespace pb::appkit {

namespace {

void remove_from(std::vector<int>& order, int number) {
    order.erase(std::remove(order.begin(), order.end(), number), order.end());
}

}  // namespace

CoreWindow::CoreWindow(std::shared_ptr<WindowCore> core, int number, WindowStyle style)
    : m_core(std::move(core)), m_number(number), m_style(std::move(style)), m_frame(m_style.content_rect) {}

// By now the core's weak entry has expired and find() gives null for this number, so the clean-up
// works by number alone.
CoreWindow::~CoreWindow() {
    remove_from(m_core->m_order, m_number);
    resign_key();
}

void CoreWindow::resign_key() {
    // 0 stands for no key window; window numbers start at 1. A window that is not key leaves the
    // key alone.
    if (m_core->m_key == m_number) m_core->set_key(0);
}

Rect CoreWindow::frame() const {
    // During an animation m_frame already holds the target, so the frame of this moment has to be
    // computed. Once step() drops the animation, the target is what remains.
    return m_frame_animation ? animated_value(*m_frame_animation, m_core->queue().uptime()) : m_frame;
}

void CoreWindow::set_frame(const Rect& frame, bool display) {
    // Without this, frame() would go on returning the animated value instead of the new one.
    m_frame_animation.reset();
    m_frame = frame;
    frame_set(frame, display);
}

double CoreWindow::alpha() const {
    return m_alpha_animation ? animated_value(*m_alpha_animation, m_core->queue().uptime()) : m_alpha;
}

void CoreWindow::set_alpha(double alpha) {
    m_alpha_animation.reset();
    m_alpha = alpha;
    alpha_set(alpha);
}

void CoreWindow::bring_front(Ordering how) {
    auto& order = m_core->m_order;
    // The last number is the topmost window. Removing it first keeps each number there once:
    // bringing 1 to the front of [1, 2, 3] gives [2, 3, 1].
    remove_from(order, m_number);
    order.push_back(m_number);
    ordered_front(how);
}

void CoreWindow::order_out() {
    remove_from(m_core->m_order, m_number);
    // The hook runs while the window may still be key; the key is given up after it.
    ordered_out();
    resign_key();
}

bool CoreWindow::is_visible() const {
    const auto& order = m_core->m_order;
    return std::find(order.begin(), order.end(), m_number) != order.end();
}

void CoreWindow::make_key() {
    if (!m_style.can_become_key) return;
    // Read before set_key() changes it, so the hook can tell a new key window from one that was
    // key already.
    const bool was_key = is_key();
    m_core->set_key(m_number);
    became_key(was_key);
}

bool CoreWindow::is_key() const {
    return m_core->m_key == m_number;
}

void CoreWindow::set_content_view(std::shared_ptr<View> view) {
    m_content = std::move(view);
    content_set();
}

void CoreWindow::cancel() {
    if (m_cancel) {
        // A copy: the operation may replace itself.
        const auto fn = m_cancel;
        fn();
    } else {
        beep();
    }
}

void CoreWindow::animate(const AnimationGroup& group, const std::optional<std::pair<Rect, bool>>& frame,
                         const std::optional<double>& alpha) {
    const double now = m_core->queue().uptime();
    if (frame) {
        // Read before the target is stored, so a new animation starts where the window is now:
        // halfway through a linear move from 0 to 100, one sent back to 0 starts at 50.
        const Rect from = this->frame();
        m_frame = frame->first;
        m_frame_animation = Animation<Rect>{from, frame->first, now, group.duration, group.timing};
    }
    if (alpha) {
        const double from = this->alpha();
        m_alpha = *alpha;
        m_alpha_animation = Animation<double>{from, *alpha, now, group.duration, group.timing};
    }
    animated(group, frame, alpha);
}

bool CoreWindow::step() {
    const double now = m_core->queue().uptime();
    // The end counts as finished: started at 10 with duration 0.25, the animation is dropped at
    // 10.25. stepped() runs after that and so sees the final value.
    if (m_frame_animation && now - m_frame_animation->start >= m_frame_animation->duration)
        m_frame_animation.reset();
    if (m_alpha_animation && now - m_alpha_animation->start >= m_alpha_animation->duration)
        m_alpha_animation.reset();
    stepped();
    return m_frame_animation || m_alpha_animation;
}

bool CoreWindow::takes_pointer_at(Point p) const {
    // Tests the frame of this moment, so a moving window is hit where it is, not where it is
    // going.
    return is_visible() && !m_style.ignores_mouse_events && frame().contains(p);
}

std::shared_ptr<CoreWindow> WindowCore::create_window(const WindowStyle& style) {
    const int number = m_next_number++;
    auto window = make_window(number, style);
    // Window n sits at index n - 1, which find() relies on, so the entries of windows that are
    // gone must stay in place.
    m_windows.push_back(window);
    return window;
}

std::shared_ptr<CoreWindow> WindowCore::find(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > m_windows.size()) return nullptr;
    return m_windows[static_cast<std::size_t>(number - 1)].lock();
}

std::vector<std::shared_ptr<CoreWindow>> WindowCore::windows() const {
    std::vector<std::shared_ptr<CoreWindow>> out;
    for (const auto& w : m_windows)
        if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
}

std::shared_ptr<CoreWindow> WindowCore::window_at(Point p) const {
    // Goes from the topmost down; a window that ignores the mouse lets the point through to the
    // one below.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        if (auto w = find(*it); w && w->takes_pointer_at(p)) return w;
    return nullptr;
}

void WindowCore::set_key(int number) {
    m_key = number;
    key_changed();
}

WindowCore::MonitorId WindowCore::add_global_monitor(EventMask mask, WindowSystem::GlobalHandler handler) {
    m_globals.push_back({mask, std::move(handler)});
    return m_next_monitor++;
}

WindowCore::MonitorId WindowCore::add_local_monitor(EventMask mask, WindowSystem::LocalHandler handler) {
    m_locals.push_back({mask, std::move(handler)});
    return m_next_monitor++;
}

void WindowCore::deliver_global(const Event& e) const {
    // A copy: a handler may add a monitor.
    const auto globals = m_globals;
    for (const auto& g : globals)
        if (mask_matches(g.mask, e.type)) g.handler(e);
}

void WindowCore::deliver(const std::shared_ptr<CoreWindow>& target, Event e) {
    // A handler may drop the last reference to the core.
    const auto keep = shared_from_this();
    // No target means the event lies outside these windows, so only the global monitors get it.
    if (!target) return deliver_global(e);
    e.window = target->number();
    const auto locals = m_locals;
    std::optional<Event> event = e;
    // Each monitor gets the event as the one before it returned it, and one that returns nothing
    // ends the delivery before the view. Masks are matched against the type the event came with.
    for (const auto& l : locals) {
        if (!mask_matches(l.mask, e.type)) continue;
        event = l.handler(*event);
        if (!event) return;
    }
    // The press's view, kept from the press on, also when the content changed.
    const bool down = is_mouse_down(event->type);
    // Looked up again on mouse-down, because a monitor may have replaced the content since press()
    // stored it. With no press held, other events stop at the monitors.
    std::shared_ptr<View> view = down ? target->content_view() : m_press ? m_press->view : nullptr;
    if (down && m_press) m_press->view = view;
    if (view && (down || m_press)) deliver_mouse_event(*view, *event);
}

void WindowCore::press(const std::shared_ptr<CoreWindow>& target, Event e) {
    // Only one press is tracked: a right press during a left one sends the left up first, then the
    // right down.
    if (m_press) {
        Event up = e;
        up.button = m_press->button;
        release(up);
    }
    e.type = mouse_down_type(e.button);
    // Stored before deliver(), which reads it. The second value records whether a window was hit,
    // since the weak pointer alone cannot tell a press outside from one whose window has gone.
    m_press = Press{e.button, target != nullptr, target, target ? target->content_view() : nullptr};
    // A click in a window that may become key gives it the keyboard (not a
    // right click: a context menu takes the keyboard then).
    if (target && e.button == MouseButton::left) target->make_key();
    deliver(target, e);
}

void WindowCore::drag(Event e) {
    if (!m_press) return;
    e.button = m_press->button;
    e.type = mouse_dragged_type(e.button);
    auto target = m_press->window.lock();
    // A press that began outside still reaches the global monitors; one whose window has gone is
    // dropped.
    if (target || !m_press->ours) deliver(target, e);
}

void WindowCore::release(Event e) {
    if (!m_press) return;
    // deliver() holds the core only until it returns, and m_press is touched after that.
    const auto keep = shared_from_this();
    e.button = m_press->button;
    e.type = mouse_up_type(e.button);
    auto target = m_press->window.lock();
    if (target || !m_press->ours) deliver(target, e);
    // Cleared last, because deliver() takes the view for the mouse-up from it.
    m_press.reset();
}

std::optional<MouseButton> WindowCore::held_button() const {
    return m_press ? std::optional<MouseButton>(m_press->button) : std::nullopt;
}

void WindowCore::end_press() {
    m_press.reset();
}

void WindowCore::run_animation_group(const AnimationGroup& group,
                                     const std::function<void(Animator&)>& changes,
                                     std::function<void()> completion) {
    CollectingAnimator<CoreWindow> animator;
    if (changes) changes(animator);
    for (const auto& c : animator.changes) c.window->animate(group, c.frame, c.alpha);
    if (!animator.changes.empty() && group.duration > 0) animations_started();
    // Runs through the queue even when nothing changed; with no duration the delay is 0, and the
    // completion is still not called directly from here.
    if (completion) m_queue.post_after(group.duration > 0 ? group.duration : 0, std::move(completion));
}

bool WindowCore::step_animations() {
    bool running = false;
    // step() stands on the left so that || cannot skip it once another window is still running.
    for (const auto& w : windows()) running = w->step() || running;
    return running;
}

std::vector<WindowRef> CoreWindowSystem::windows() const {
    std::vector<WindowRef> out;
    for (auto& w : m_core->windows()) out.push_back(std::move(w));
    return out;
}

}  // namespace pb::appkit
