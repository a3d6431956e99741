/*
 * Connects the window system to the overlay's views: a panel that owns its window and handles
 * Escape, and hosting views that translate mouse events. A window event is first recorded as the
 * current one, then converted and passed to the overload that takes a view event, which is
 * virtual. PBBlobHostingView overrides that overload for presses, and reads the recorded event to
 * hand the original to its context menu callback.
 */
#include "macnative/overlay/blob_panel.hpp"

#include <utility>

namespace pb::macnative {

PlumeboardBlobPanel::PlumeboardBlobPanel(appkit::WindowSystem& windows, appkit::WindowStyle style) {
    // The panel's own answers replace whatever the caller's style says about key and main.
    style.can_become_key = canBecomeKeyWindow();
    style.can_become_main = canBecomeMainWindow();
    m_window = windows.create_window(style);
    m_window->set_cancel_operation([this] { cancelOperation(); });
}

PlumeboardBlobPanel::~PlumeboardBlobPanel() {
    // The handler captures this, and the window can outlive the panel when someone holds a
    // reference locked from windowRef().
    m_window->set_cancel_operation(nullptr);
}

void PlumeboardBlobPanel::cancelOperation() {
    // Never passed on: without a callback Escape does nothing.
    if (onCancel) onCancel();
}

// The flip is its own inverse, so both directions use the same formula: with primaryTop 900, y 850
// becomes 50 and 50 becomes 850.
ui::Point toViewGlobal(appkit::Point p, double primaryTop) {
    return {p.x, primaryTop - p.y};
}

appkit::Point fromViewGlobal(ui::Point p, double primaryTop) {
    return {p.x, primaryTop - p.y};
}

PBHostingView::PBHostingView(ui::View root, ui::Size size, ui::TextMeasurer& measurer,
                             std::weak_ptr<appkit::Window> window, double primaryTop)
    : ui::HostingView(std::move(root), size, ui::Environment{}, measurer),
      m_window(std::move(window)),
      m_primaryTop(primaryTop) {}

ui::MouseEvent PBHostingView::convert(const appkit::Event& event) const {
    ui::MouseEvent e;
    appkit::Rect frame;
    // The frame is read at each event, so a moved window still gives correct local positions. For
    // a frame with left 100 and top 500, an event at (130, 480) lands at (30, 20) in the view.
    if (auto w = m_window.lock()) frame = w->frame();
    e.location = {event.location.x - frame.x, frame.max_y() - event.location.y};
    e.global_location = toViewGlobal(event.location, m_primaryTop);
    e.modifier_flags = event.modifier_flags;
    e.click_count = event.click_count;
    return e;
}

namespace {

// Keeps the window-system event reachable while the view layer handles it.
class CurrentEvent {
public:
    // The previous pointer is saved before the slot is overwritten and put back on destruction, so
    // a nested delivery returns to the outer event.
    CurrentEvent(const appkit::Event*& slot, const appkit::Event& event) : m_slot(slot), m_saved(slot) {
        m_slot = &event;
    }
    ~CurrentEvent() { m_slot = m_saved; }
    CurrentEvent(const CurrentEvent&) = delete;
    CurrentEvent& operator=(const CurrentEvent&) = delete;

private:
    const appkit::Event*& m_slot;
    const appkit::Event* m_saved;
};

}  // namespace

void PBHostingView::mouse_down(const appkit::Event& event) {
    CurrentEvent current(m_current, event);
    // The guard has to live through this call: currentEvent() points at the caller's event and is
    // valid only until the handler returns.
    mouse_down(convert(event));
}

void PBHostingView::mouse_dragged(const appkit::Event& event) {
    CurrentEvent current(m_current, event);
    mouse_dragged(convert(event));
}

void PBHostingView::mouse_up(const appkit::Event& event) {
    CurrentEvent current(m_current, event);
    mouse_up(convert(event));
}

void PBHostingView::right_mouse_down(const appkit::Event& event) {
    CurrentEvent current(m_current, event);
    right_mouse_down(convert(event));
}

void PBBlobHostingView::right_mouse_down(const ui::MouseEvent&) {
    // Never passed on, so the tab's gestures never see a right click.
    if (onContextMenu && currentEvent()) onContextMenu(*currentEvent());
}

void PBBlobHostingView::mouse_down(const ui::MouseEvent& event) {
    // The return applies with or without a callback, so a Control click never starts a tap or drag
    // on the tab.
    if ((event.modifier_flags & ui::modifier_flag_control) != 0) {
        if (onContextMenu && currentEvent()) onContextMenu(*currentEvent());
        return;
    }
    PBHostingView::mouse_down(event);
}

}  // namespace pb::macnative
