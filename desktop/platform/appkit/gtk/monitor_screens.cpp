/*
 * Turns plain monitor data into screen objects. Each rectangle is mended first, then the work area
 * is clipped to its monitor, and both are flipped into global points measured from the primary
 * monitor. The resulting facts are plain values, and a screen built from them keeps its own copy
 * and answers from that.
 */
#include "platform/appkit/gtk/monitor_screens.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pb::appkit::gtk {

namespace {

// Searching backwards from position 0 can match only at the start, so "eDP-1" has the prefix "eDP"
// and "DP-1" does not.
bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

double finite_or_zero(double v) {
    return std::isfinite(v) ? v : 0;
}

Rect mended(const Rect& r) {
    return {finite_or_zero(r.x), finite_or_zero(r.y), std::max(0.0, finite_or_zero(r.width)),
            std::max(0.0, finite_or_zero(r.height))};
}

// `inner` clipped to `outer`; the whole of `outer` when they do not meet.
Rect clipped(const Rect& inner, const Rect& outer) {
    // A work area that is empty or lies off its monitor gives no positive overlap, so the visible
    // frame falls back to the whole monitor.
    const double x0 = std::max(inner.min_x(), outer.min_x());
    const double y0 = std::max(inner.min_y(), outer.min_y());
    const double x1 = std::min(inner.max_x(), outer.max_x());
    const double y1 = std::min(inner.max_y(), outer.max_y());
    if (!(x1 > x0 && y1 > y0)) return outer;
    return {x0, y0, x1 - x0, y1 - y0};
}

class FactsScreen final : public Screen {
public:
    explicit FactsScreen(ScreenFacts facts) : m_facts(std::move(facts)) {}

    Rect frame() const override { return m_facts.frame; }
    Rect visible_frame() const override { return m_facts.visible_frame; }
    double backing_scale_factor() const override { return m_facts.backing_scale; }
    std::string localized_name() const override { return m_facts.name; }
    DeviceDescription device_description() const override {
        return {{std::string(kScreenNumberKey), DeviceValue{m_facts.display_id}}};
    }
    EdgeInsets safe_area_insets() const override { return {}; }
    std::optional<Rect> auxiliary_top_left_area() const override { return std::nullopt; }
    std::optional<Rect> auxiliary_top_right_area() const override { return std::nullopt; }

private:
    ScreenFacts m_facts;
};

}  // namespace

bool is_builtin_connector(const std::string& name) {
    return starts_with(name, "eDP") || starts_with(name, "LVDS") || starts_with(name, "DSI");
}

std::vector<ScreenFacts> screens_from_monitors(const std::vector<MonitorFacts>& monitors) {
    std::vector<ScreenFacts> out;
    if (monitors.empty()) return out;
    // The first monitor flagged primary wins; with none flagged, index 0 stays.
    std::size_t primary = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) {
            primary = i;
            break;
        }
    }
    const Rect p = mended(monitors[primary].geometry);
    // Global points: x from the primary's left, y up from its bottom.
    const auto global = [&](const Rect& r) {
        // With a 1920x1080 primary at (0, 0), a 1280x720 monitor at (1920, 0) gets y = 1080 - 720
        // = 360, so their top edges still line up.
        return Rect{r.x - p.x, p.max_y() - r.max_y(), r.width, r.height};
    };

    std::vector<std::size_t> order{primary};
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (i != primary) order.push_back(i);
    for (const std::size_t i : order) {
        const MonitorFacts& m = monitors[i];
        const Rect geometry = mended(m.geometry);
        ScreenFacts s;
        s.frame = global(geometry);
        s.visible_frame = global(clipped(mended(m.workarea), geometry));
        s.backing_scale = std::max(1, m.scale_factor);
        // The id follows the input position, not the output order: a primary at index 1 comes out
        // first but has id 2.
        s.display_id = static_cast<std::uint32_t>(i + 1);
        if (!m.model.empty())
            s.name = m.model;
        else if (!m.connector.empty())
            s.name = m.connector;
        else
            s.name = "Display " + std::to_string(i + 1);
        s.builtin = is_builtin_connector(m.connector) || is_builtin_connector(m.model);
        out.push_back(std::move(s));
    }
    return out;
}

ScreenRef make_screen(ScreenFacts facts) {
    return std::make_shared<FactsScreen>(std::move(facts));
}

}  // namespace pb::appkit::gtk
