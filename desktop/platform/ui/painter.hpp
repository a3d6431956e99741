#pragma once
// The cairo painter: plays a draw list into a bitmap at a scale (2 for the
// widgets' PNGs) and writes PNG files. Text is set with the same Pango
// settings the production measurer uses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/ui/draw_list.hpp"

extern "C" {
typedef struct _cairo cairo_t;
}

namespace pb::ui {

struct PaintOptions {
    double scale = 2;
    std::optional<Rgba> background;  // none: transparent
};

// Premultiplied ARGB, 32 bits per pixel in native byte order, rows of
// `stride` bytes.
struct Bitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;

    // The pixel at (x, y) unpremultiplied; transparent outside the bitmap.
    Rgba at(int x, int y) const;
};

// Paints `list` laid out in `size` points.
Result<Bitmap> paint(const DrawList& list, Size size, const PaintOptions& options = {});
// Plays `list` laid out in `size` points onto `cr`, whose user space is the
// target's device pixels: the list is drawn at `scale` pixels a point. Both
// the PNG path and on-screen windows paint through this one loop.
Status paint_to_cairo(cairo_t* cr, const DrawList& list, Size size, double scale);
Status write_png(const Bitmap& bitmap, const std::string& path);
Status paint_to_png(const DrawList& list, Size size, const std::string& path,
                    const PaintOptions& options = {});

}  // namespace pb::ui
