// Headless windows: state, records and injected failures of each window
// and its webview.

#include "platform/shell/headless/headless_window.hpp"

#include <algorithm>
#include <cmath>

#include "platform/shell/geometry.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/headless/headless_core.hpp"

namespace pb::shell::headless {
namespace {

// Positions come from outside (the driver's monitors and moves), so sums
// saturate at the ends of the coordinate range instead of overflowing.
std::int32_t offset(std::int32_t base, std::int64_t by) {
    // The sum is formed in 64 bits before clamping: 2147483000 plus 1000 gives 2147484000, which
    // becomes 2147483647.
    const std::int64_t v = std::int64_t{base} + by;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The coordinate that centres `part` within `total` pixels starting at `origin`.
std::int32_t centred(std::int32_t origin, std::uint32_t total, std::uint32_t part) {
    // The comparison guards the unsigned subtraction, which would wrap for a part larger than the
    // total; such a part starts at the origin. 800 within 1920 gives (1920 - 800) / 2 = 560.
    return offset(origin, total > part ? (total - part) / 2 : 0);
}

// The right and bottom edges are excluded: a monitor 1920 wide at 0 contains x = 1919 but not
// 1920, so a neighbour starting there does not overlap it. The sums are 64-bit to avoid overflow.
bool contains(const Monitor& m, std::int64_t x, std::int64_t y) {
    return m.position.x <= x && x < std::int64_t{m.position.x} + m.size.width && m.position.y <= y &&
           y < std::int64_t{m.position.y} + m.size.height;
}

}  // namespace

// The order of assignments matters: the scale is needed for the sizes, and outer() needs the
// scale, the inner size and the decorations before a position can be worked out. No lock is taken
// because no other thread can reach the window yet.
HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, std::weak_ptr<HeadlessCore> core,
                               const WindowOptions& o)
    : Window(o.label), m_backend(backend), m_core(std::move(core)) {
    const auto monitors = backend.monitors();
    // Without monitors, a 1920 by 1080 display at scale 1 stands in, so the geometry is still
    // defined.
    const Monitor primary = monitors.empty() ? Monitor{"", {0, 0}, {1920, 1080}, 1.0} : monitors.front();
    // A zero or negative scale becomes 1.
    m_scale = primary.scale_factor > 0 ? primary.scale_factor : 1.0;
    m_title = o.title;
    m_url = o.url;
    const LogicalSize size = o.inner_size.value_or(LogicalSize{800, 600});
    m_inner = to_physical(size, m_scale);
    if (o.min_inner_size) m_min_inner = to_physical(*o.min_inner_size, m_scale);
    m_decorations = o.decorations;
    m_visible = o.visible;
    // A window created hidden does not start focused, even when the options ask for focus.
    m_focused = o.visible && o.focused;
    m_always_below = o.always_below;
    // An explicit position wins over centring.
    if (o.position) {
        m_position = *o.position;
    } else {
        const PhysicalSize out = outer();
        // Centring uses the outer size. A decorated 800 by 600 window at scale 1 is 628 high, so
        // on a 1920 by 1080 monitor at the origin it lands at 560, 226.
        if (o.center)
            m_position = {centred(primary.position.x, primary.size.width, out.width),
                          centred(primary.position.y, primary.size.height, out.height)};
        else
            m_position = {offset(primary.position.x, to_physical<std::uint32_t>(100, m_scale)),
                          offset(primary.position.y, to_physical<std::uint32_t>(100, m_scale))};
    }
}

Status HeadlessWindow::destroy_impl() {
    PB_TRY(check("destroy"));
    record_op("destroy");
    // Removal comes last because it may drop the last reference to this window. If the core is
    // already gone, there is no list to leave.
    if (auto core = m_core.lock()) core->remove(label());
    return {};
}

Status HeadlessWindow::set_inner_size_impl(PhysicalSize size) {
    PB_TRY(check("set_inner_size"));
    {
        std::lock_guard lock(m_mutex);
        // Each dimension is raised to its minimum separately: with a minimum of 400 by 300, a
        // request for 300 by 500 stores 400 by 500. The record below carries the size as
        // requested.
        m_inner = {std::max(size.width, m_min_inner.width), std::max(size.height, m_min_inner.height)};
    }
    record_op("set_inner_size", [&](json::Writer& w) {
        w.key("width").unsigned_integer(size.width).key("height").unsigned_integer(size.height);
    });
    return {};
}

// The window belongs to the monitor that contains the centre of its outer rectangle. A window at x
// = 1800 and 800 wide has its centre at 2200, so it counts as being on a monitor starting at 1920.
Result<std::optional<Monitor>> HeadlessWindow::current_monitor_impl() const {
    PB_TRY(check("current_monitor"));
    PhysicalPosition p;
    PhysicalSize s;
    {
        // Position and size are copied under one lock so that they belong to the same moment.
        std::lock_guard lock(m_mutex);
        p = m_position;
        s = outer();
    }
    const std::int64_t cx = std::int64_t{p.x} + s.width / 2, cy = std::int64_t{p.y} + s.height / 2;
    // The first match wins if monitors overlap.
    for (const auto& m : m_backend.monitors())
        if (contains(m, cx, cy)) return std::optional<Monitor>{m};
    // A centre outside every monitor is a success with no value, not an error.
    return std::optional<Monitor>{};
}

Status HeadlessWindow::center_impl() {
    PB_TRY(check("center"));
    // Asked before the lock below, because the query takes m_mutex itself and the mutex is not
    // recursive. If the query fails or finds nothing, the first monitor is used instead.
    auto mon = current_monitor();
    std::optional<Monitor> target = mon.ok() ? *mon : std::nullopt;
    if (!target) {
        auto ms = m_backend.monitors();
        if (!ms.empty()) target = ms.front();
    }
    // The lock is held until the record is written, so the recorded coordinates are those just
    // set. Without a monitor the position stays unchanged but is still recorded.
    std::lock_guard lock(m_mutex);
    if (target) {
        const PhysicalSize out = outer();
        m_position = {centred(target->position.x, target->size.width, out.width),
                      centred(target->position.y, target->size.height, out.height)};
    }
    json::Writer w;
    w.begin_object()
        .key("window")
        .string(label())
        .key("op")
        .string("center")
        .key("x")
        .integer(m_position.x)
        .key("y")
        .integer(m_position.y)
        .end_object();
    m_backend.record(std::move(w).take());
    return {};
}

Status HeadlessWindow::show_impl() {
    return op("show", [&] { m_visible = true; });
}

Status HeadlessWindow::hide_impl() {
    return op("hide", [&] { m_visible = false; });
}

Status HeadlessWindow::unminimize_impl() {
    return op("unminimize", [&] { m_minimized = false; });
}

Status HeadlessWindow::set_focus_impl() {
    return op("set_focus", [&] {
        // A hidden or minimized window does not gain focus.
        if (m_visible && !m_minimized) m_focused = true;
    });
}

Status HeadlessWindow::set_always_below_impl(bool below) {
    PB_TRY(check("set_always_below"));
    {
        std::lock_guard lock(m_mutex);
        m_always_below = below;
    }
    record_op("set_always_below", [&](json::Writer& w) { w.key("below").boolean(below); });
    return {};
}

Status HeadlessWindow::set_outer_position_impl(PhysicalPosition position) {
    PB_TRY(check("set_outer_position"));
    {
        std::lock_guard lock(m_mutex);
        // The position is stored as given, even when it lies outside every monitor.
        m_position = position;
    }
    record_op("set_outer_position",
              [&](json::Writer& w) { w.key("x").integer(position.x).key("y").integer(position.y); });
    return {};
}

Status HeadlessWindow::start_dragging_impl() {
    // No state changes here; a move made by the user arrives through moved_by_user.
    return op("start_dragging", [] {});
}

Result<PhysicalSize> HeadlessWindow::inner_size_impl() const {
    PB_TRY(check("inner_size"));
    std::lock_guard lock(m_mutex);
    return m_inner;
}

Result<PhysicalPosition> HeadlessWindow::inner_position_impl() const {
    PB_TRY(check("inner_position"));
    std::lock_guard lock(m_mutex);
    // Only the title bar separates the inner from the outer position, with no side borders: an
    // outer y of 226 at scale 1 gives 254 with decorations and 226 without.
    return PhysicalPosition{m_position.x, offset(m_position.y, title_bar())};
}

Result<PhysicalPosition> HeadlessWindow::outer_position_impl() const {
    PB_TRY(check("outer_position"));
    std::lock_guard lock(m_mutex);
    return m_position;
}

Result<PhysicalSize> HeadlessWindow::outer_size_impl() const {
    PB_TRY(check("outer_size"));
    std::lock_guard lock(m_mutex);
    return outer();
}

Result<double> HeadlessWindow::scale_factor_impl() const {
    PB_TRY(check("scale_factor"));
    std::lock_guard lock(m_mutex);
    return m_scale;
}

Result<std::optional<Monitor>> HeadlessWindow::primary_monitor_impl() const {
    PB_TRY(check("primary_monitor"));
    auto ms = m_backend.monitors();
    // Having no monitors is a success without a value; only an injected failure is an error.
    if (ms.empty()) return std::optional<Monitor>{};
    return std::optional<Monitor>{ms.front()};
}

Result<std::vector<Monitor>> HeadlessWindow::available_monitors_impl() const {
    PB_TRY(check("available_monitors"));
    return m_backend.monitors();
}

Result<CursorPosition> HeadlessWindow::cursor_position_impl() const {
    PB_TRY(check("cursor_position"));
    auto c = m_backend.cursor();
    // An unset pointer makes the query fail even when no failure is injected.
    if (!c) return Err{"headless: no pointer"};
    return *c;
}

Result<bool> HeadlessWindow::is_visible_impl() const {
    PB_TRY(check("is_visible"));
    std::lock_guard lock(m_mutex);
    return m_visible;
}

Result<bool> HeadlessWindow::is_minimized_impl() const {
    PB_TRY(check("is_minimized"));
    std::lock_guard lock(m_mutex);
    return m_minimized;
}

Result<bool> HeadlessWindow::is_focused_impl() const {
    PB_TRY(check("is_focused"));
    std::lock_guard lock(m_mutex);
    return m_focused;
}

Result<std::string> HeadlessWindow::title_impl() const {
    PB_TRY(check("title"));
    std::lock_guard lock(m_mutex);
    return m_title;
}

Status HeadlessWindow::eval_impl(const std::string& script) {
    PB_TRY(check("eval"));
    // Scripts can also be refused under the plain name "eval", so three names apply to the window
    // "main": "window.eval", "window.main.eval" and "eval". The script is recorded, not run.
    PB_TRY(m_backend.check("eval"));
    json::Writer w;
    w.begin_object().key("eval").string(script).key("webview").string(label()).end_object();
    m_backend.record(std::move(w).take());
    return {};
}

Status HeadlessWindow::reload_impl() {
    return op("reload", [] {});
}

Status HeadlessWindow::set_zoom_impl(double factor) {
    PB_TRY(check("set_zoom"));
    {
        std::lock_guard lock(m_mutex);
        // The factor is kept as given, without a range check.
        m_zoom = factor;
    }
    record_op("set_zoom", [&](json::Writer& w) { w.key("zoom").number(factor); });
    return {};
}

Result<std::string> HeadlessWindow::url_impl() const {
    PB_TRY(check("url"));
    std::lock_guard lock(m_mutex);
    return m_url;
}

// Bypasses the failure check and writes no record, so a failure injected for set_outer_position
// does not stop a move by the user.
void HeadlessWindow::moved_by_user(PhysicalPosition p) {
    std::lock_guard lock(m_mutex);
    m_position = p;
}

// Changes only what url() reports; no record is written.
void HeadlessWindow::set_url(std::string u) {
    std::lock_guard lock(m_mutex);
    m_url = std::move(u);
}

double HeadlessWindow::zoom() const {
    std::lock_guard lock(m_mutex);
    return m_zoom;
}

// Tries the name for all windows before the one for this window: "window.set_zoom", then
// "window.main.set_zoom" for the label "main".
Status HeadlessWindow::check(const std::string& name) const {
    PB_TRY(m_backend.check("window." + name));
    return m_backend.check("window." + label() + "." + name);
}

void HeadlessWindow::record_op(const std::string& name,
                               const std::function<void(json::Writer&)>& extra) const {
    json::Writer w;
    w.begin_object().key("window").string(label()).key("op").string(name);
    // The callback runs inside the open object, so it must add complete key and value pairs and
    // leave the object open.
    if (extra) extra(w);
    w.end_object();
    m_backend.record(std::move(w).take());
}

// Reads fields without locking, so callers hold m_mutex, apart from the constructor.
std::uint32_t HeadlessWindow::title_bar() const {
    return m_decorations ? to_physical<std::uint32_t>(28, m_scale) : 0;
}

// Like title_bar(), relies on the caller's lock. The height is added in 64 bits and capped at
// UINT32_MAX, so a huge inner height cannot wrap to a small outer one. The width equals the inner
// width.
PhysicalSize HeadlessWindow::outer() const {
    const std::uint64_t height = std::uint64_t{m_inner.height} + title_bar();
    return {m_inner.width, static_cast<std::uint32_t>(std::min<std::uint64_t>(height, UINT32_MAX))};
}

}  // namespace pb::shell::headless
