#pragma once
// Bringing the main window back in a usable state: size, place, show.

#include <cstdint>
#include <optional>

#include "platform/shell/app.hpp"

namespace pb {

void restore_main_window(const shell::AppHandle& app);
void ensure_main_window_size(shell::Window& window);
void ensure_main_window_on_screen(shell::Window& window);
std::optional<shell::Monitor> monitor_containing_point(shell::Window& window, std::int32_t x, std::int32_t y);

// A logical length in physical pixels: trunc(length * scale) within 0..2^32-1.
std::uint32_t physical_length(double logical, double scale);

}  // namespace pb
