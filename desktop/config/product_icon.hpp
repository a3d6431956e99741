#pragma once
// The product's icon, drawn from its artwork (artwork/icons/plumeboard.svg)
// at build time in the sizes a window's icon list takes.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/shell/tray.hpp"

namespace pb::config {

struct ProductIconSize {
    std::uint32_t size;         // width and height in pixels
    const unsigned char* rgba;  // size × size pixels, 8-bit RGBA rows
};

// 16, 32, 48, 64 and 128 pixels, smallest first.
std::span<const ProductIconSize> product_icon_sizes();

// The icon at `size` pixels; an empty image when it is not drawn at that size.
shell::RgbaImage product_icon(std::uint32_t size);
// Every drawn size, smallest first.
std::vector<shell::RgbaImage> product_icons();

}  // namespace pb::config
