// Main window placement: enlarge a window below the minimum size, and bring
// a window whose top edge is on no display, or on another display than the
// pointer, onto the display under the pointer. Every failed query or
// operation is dropped and the following steps still run.
//
// Geometry is physical pixels. Sums and differences are taken in 64 bits and
// clamped into the 32-bit range, which equals 32-bit arithmetic for every
// geometry a desktop can have and cannot overflow on odd reports.

#include "src/lib/placement.hpp"

#include <algorithm>
#include <cmath>

#include "core/numbers.hpp"
#include "platform/shell/geometry.hpp"

namespace pb {
namespace {

constexpr double kMinWidth = 480, kMinHeight = 400;
constexpr double kEnlargedWidth = 1280, kEnlargedHeight = 820;
constexpr double kMonitorMargin = 80;
// Below the frame's top edge, physical pixels (not scaled).
constexpr std::int64_t kProbeDrop = 14;

std::int32_t clamp32(std::int64_t v) {
    return num::clamp_to_int32(v);
}

void center_on(shell::Window& window, const shell::Monitor& target, shell::PhysicalSize outer) {
    const auto start = [](std::int32_t origin, std::uint32_t extent, std::uint32_t size) {
        const std::int64_t free = std::max<std::int64_t>(0, std::int64_t{extent} - std::int64_t{size});
        return clamp32(std::int64_t{origin} + free / 2);
    };
    (void)window.set_outer_position({start(target.position.x, target.size.width, outer.width),
                                     start(target.position.y, target.size.height, outer.height)});
}

}  // namespace

std::uint32_t physical_length(double logical, double scale) {
    return shell::to_physical<std::uint32_t>(logical, scale);
}

void restore_main_window(const shell::AppHandle& app) {
    auto main = app.window("main");
    if (!main) return;
    ensure_main_window_size(*main);
    ensure_main_window_on_screen(*main);
    // Each step is attempted whatever became of the one before.
    (void)main->show();
    (void)main->unminimize();
    (void)main->set_focus();
}

void ensure_main_window_size(shell::Window& window) {
    const auto inner = window.inner_size();
    if (!inner.ok()) return;
    const auto scale = window.scale_factor();
    const double s = scale.ok() ? *scale : 1.0;
    const std::uint32_t min_w = physical_length(kMinWidth, s), min_h = physical_length(kMinHeight, s);
    // A window of at least the minimum size is left alone, even when it is
    // larger than its display.
    if (inner->width >= min_w && inner->height >= min_h) return;

    std::uint32_t w = physical_length(kEnlargedWidth, s), h = physical_length(kEnlargedHeight, s);
    if (auto monitor = window.current_monitor(); monitor.ok() && monitor->has_value()) {
        const std::uint32_t m = physical_length(kMonitorMargin, s);
        const auto fit = [m](std::uint32_t extent) { return extent > m ? extent - m : 0u; };
        w = std::max(min_w, std::min(w, fit((*monitor)->size.width)));
        h = std::max(min_h, std::min(h, fit((*monitor)->size.height)));
    }
    (void)window.set_inner_size({w, h});
    (void)window.center();
}

void ensure_main_window_on_screen(shell::Window& window) {
    const auto pos = window.outer_position();
    const auto size = window.outer_size();
    if (!pos.ok() || !size.ok()) return;

    const auto on_window = monitor_containing_point(window, clamp32(std::int64_t{pos->x} + size->width / 2),
                                                    clamp32(std::int64_t{pos->y} + kProbeDrop));
    const auto cursor = window.cursor_position();
    if (!cursor.ok()) {
        if (on_window) return;
    } else {
        const auto under_pointer =
            monitor_containing_point(window, num::saturating_trunc<std::int32_t>(cursor->x),
                                     num::saturating_trunc<std::int32_t>(cursor->y));
        if (on_window && under_pointer) {
            // "Same monitor" means the same origin; sizes are not compared.
            if (on_window->position != under_pointer->position) center_on(window, *under_pointer, *size);
            return;
        }
        if (under_pointer) {
            center_on(window, *under_pointer, *size);
            return;
        }
        if (on_window) return;
    }

    // Neither the window's top edge nor the pointer is on a display.
    if (auto current = window.current_monitor(); current.ok() && current->has_value())
        center_on(window, **current, *size);
    else
        (void)window.center();
}

std::optional<shell::Monitor> monitor_containing_point(shell::Window& window, std::int32_t x,
                                                       std::int32_t y) {
    const auto monitors = window.available_monitors();
    if (!monitors.ok()) return std::nullopt;
    for (const auto& m : *monitors) {
        // Half-open: the right and bottom edges lie outside.
        if (m.position.x <= x && x < std::int64_t{m.position.x} + m.size.width && m.position.y <= y &&
            y < std::int64_t{m.position.y} + m.size.height)
            return m;
    }
    return std::nullopt;
}

}  // namespace pb
