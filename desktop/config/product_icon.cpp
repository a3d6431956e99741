/*
 * Copies the built-in pixel data into images, for one size or for all in table order.
 */
#include "config/product_icon.hpp"

namespace pb::config {

shell::RgbaImage product_icon(std::uint32_t size) {
    shell::RgbaImage img;
    for (const ProductIconSize& drawn : product_icon_sizes()) {
        if (drawn.size != size) continue;
        img.width = img.height = size;
        // Four bytes a pixel: size 32 copies 32 * 32 * 4 = 4096 bytes.
        img.rgba.assign(drawn.rgba, drawn.rgba + std::size_t{size} * size * 4);
    }
    return img;
}

std::vector<shell::RgbaImage> product_icons() {
    std::vector<shell::RgbaImage> out;
    for (const ProductIconSize& drawn : product_icon_sizes()) out.push_back(product_icon(drawn.size));
    return out;
}

}  // namespace pb::config
