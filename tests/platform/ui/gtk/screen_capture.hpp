#pragma once
// Helpers for tests that look at the private X server: pump the GTK loop
// until a condition holds, and read the screen back through a screenshot
// taken with ImageMagick's `import`, as a person would see it.

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/wait.hpp"

namespace pb::testing {

// Runs GTK's loop between the checks of `done`, until `deadline`.
inline ::testing::AssertionResult pump_until(std::string what, const std::function<bool()>& done,
                                             std::chrono::milliseconds deadline = kWaitDeadline) {
    return Wait(std::move(what))
        .within(deadline)
        .every(std::chrono::milliseconds(2))
        .between_polls([] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        })
        .until(done);
}

// Lets every request reach the server and every answer come back.
inline void settle() {
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    gdk_display_sync(gdk_display_get_default());
}

class Screenshot {
public:
    // The whole screen, or nothing when `import` fails.
    static Screenshot take(const std::filesystem::path& path) {
        settle();
        Screenshot shot;
        if (!run_child({"import", {"-window", "root", "-depth", "8", "png:" + path.string()}}).exit.ok())
            return shot;
        shot.m_surface = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(shot.m_surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(shot.m_surface);
            shot.m_surface = nullptr;
        }
        return shot;
    }
    Screenshot(Screenshot&& other) noexcept : m_surface(std::exchange(other.m_surface, nullptr)) {}
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;
    ~Screenshot() {
        if (m_surface) cairo_surface_destroy(m_surface);
    }

    bool ok() const { return m_surface != nullptr; }
    int width() const { return m_surface ? cairo_image_surface_get_width(m_surface) : 0; }
    int height() const { return m_surface ? cairo_image_surface_get_height(m_surface) : 0; }

    // The opaque colour at a screen pixel (0-255 per channel as 0xRRGGBB).
    std::uint32_t rgb(int x, int y) const {
        if (!m_surface || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
        cairo_surface_flush(m_surface);
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        std::uint32_t px = 0;
        std::memcpy(&px, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4,
                    4);
        return px & 0xFFFFFF;
    }

    // How many pixels of the rectangle differ from `colour`.
    int pixels_unlike(int x0, int y0, int w, int h, std::uint32_t colour) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (rgb(x, y) != colour) ++n;
        return n;
    }
    // How many distinct colours the rectangle holds (capped at `cap`).
    int distinct_colours(int x0, int y0, int w, int h, int cap = 64) const;

private:
    Screenshot() = default;
    cairo_surface_t* m_surface = nullptr;
};

inline int Screenshot::distinct_colours(int x0, int y0, int w, int h, int cap) const {
    std::vector<std::uint32_t> seen;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint32_t c = rgb(x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
                seen.push_back(c);
                if (static_cast<int>(seen.size()) >= cap) return cap;
            }
        }
    return static_cast<int>(seen.size());
}

}  // namespace pb::testing
