/*
 * Finds which region of a laid-out tree a point reaches, and turns presses, drags and releases
 * into gesture callbacks. HostingView keeps one layout until set_size drops it. mouse_down looks
 * up the tap and drag targets in it and stores them as a Press, mouse_dragged may turn that press
 * into a drag, and mouse_up ends it as a drag or a click. Without a press in progress, the last
 * two do nothing.
 */
#include "platform/ui/hit_test.hpp"

#include <cmath>
#include <utility>

#include "platform/ui/hosting_view.hpp"

namespace pb::ui {

namespace {

// Regions come in tree order (outer before inner, earlier siblings first),
// so the last one that holds the point is the innermost, topmost one.
const HitRegion* last_matching(const LayoutResult& r, Point p, bool (*wanted)(HitRegion::Kind)) {
    // The result points into r.regions and lasts no longer than they do.
    for (auto it = r.regions.rbegin(); it != r.regions.rend(); ++it)
        if (wanted(it->kind) && region_contains(*it, p)) return &*it;
    return nullptr;
}

}  // namespace

bool region_contains(const HitRegion& region, Point p) {
    for (const Rect& a : region.areas)
        if (a.contains(p)) return true;
    return false;
}

const HitRegion* tap_target_at(const LayoutResult& result, Point p) {
    return last_matching(result, p, [](HitRegion::Kind k) {
        return k == HitRegion::Kind::button || k == HitRegion::Kind::tap;
    });
}

const HitRegion* drag_target_at(const LayoutResult& result, Point p) {
    return last_matching(result, p, [](HitRegion::Kind k) { return k == HitRegion::Kind::drag; });
}

std::optional<std::string> url_at(const LayoutResult& result, Point p) {
    if (const HitRegion* link =
            last_matching(result, p, [](HitRegion::Kind k) { return k == HitRegion::Kind::link; }))
        return link->url;
    // Forward order here, so of nested widget URLs the outermost is found first.
    for (const HitRegion& r : result.regions)
        if (r.kind == HitRegion::Kind::widget_url && region_contains(r, p)) return r.url;
    return std::nullopt;
}

HostingView::HostingView(View root, Size size, Environment environment, TextMeasurer& measurer)
    : m_root(std::move(root)), m_size(size), m_environment(std::move(environment)), m_measurer(measurer) {}

void HostingView::set_size(Size size) {
    m_size = size;
    m_layout.reset();
}

const LayoutResult& HostingView::layout_result() {
    if (!m_layout) m_layout = layout(m_root, m_size, m_environment, m_measurer);
    return *m_layout;
}

void HostingView::mouse_down(const MouseEvent& event) {
    const LayoutResult& r = layout_result();
    Press press;
    press.start = event.location;
    press.global_start = global(event);
    // The regions are copied, as a set_size before the release drops the layout these pointers
    // lead into.
    if (const HitRegion* t = tap_target_at(r, event.location)) press.tap = *t;
    if (const HitRegion* d = drag_target_at(r, event.location)) press.drag = *d;
    m_press = std::move(press);
}

void HostingView::mouse_dragged(const MouseEvent& event) {
    if (!m_press || !m_press->drag) return;
    const Point g = global(event);
    const double dx = g.x - m_press->global_start.x, dy = g.y - m_press->global_start.y;
    // With a minimum of 10, a move of 6 by 8 has length 10 and starts the drag. Once started,
    // coming back nearer than that still reports changes.
    if (!m_press->dragging && std::hypot(dx, dy) < m_press->drag->drag.minimum_distance) return;
    m_press->dragging = true;
    if (m_press->drag->drag.on_changed)
        m_press->drag->drag.on_changed(DragValue{m_press->global_start, g, Size{dx, dy}});
}

// A press that became a drag does not click. Otherwise, with a tap_count of 2, the release with
// click_count 1 does nothing and the one with 2 runs the action.
void HostingView::mouse_up(const MouseEvent& event) {
    if (!m_press) return;
    // Taken out and cleared before the callbacks, so one that calls back into the view finds no
    // press in progress.
    Press press = std::move(*m_press);
    m_press.reset();
    if (press.dragging) {
        const Point g = global(event);
        if (press.drag->drag.on_ended)
            press.drag->drag.on_ended(DragValue{
                press.global_start, g, Size{g.x - press.global_start.x, g.y - press.global_start.y}});
        return;
    }
    // A click: the target must still be under the pointer on release.
    if (press.tap && region_contains(*press.tap, event.location) &&
        event.click_count >= press.tap->tap_count && press.tap->action)
        press.tap->action();
}

void HostingView::right_mouse_down(const MouseEvent&) {}

}  // namespace pb::ui
