/*
 * Turns a tray icon's RGBA pixels into the image files an indicator reads from its icon folder. An
 * ordinary icon is checked and saved as one PNG at its own size. A template is first scaled down
 * if it is large, then written twice from that same glyph: as a PNG in black over a grey halo, and
 * as a symbolic SVG that carries only its shape. Both files share the caller's stem, and the first
 * step that fails ends the work with its error. No state is kept between calls.
 */
#include "platform/shell/gtk/gtk_tray_pixels.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pb::shell::gtk {

namespace {

// The pixels must be tightly packed, four bytes each: a 16 by 16 image needs exactly 1024. The
// 4096 limit is tested before the byte count is compared, so a product that wrapped for huge sides
// is never relied on. The limit also keeps the later casts to int in range.
Status check_size(const RgbaImage& image) {
    const std::uint64_t bytes = std::uint64_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0) return Err{"tray icon: the image is empty"};
    if (image.width > 4096 || image.height > 4096 || bytes != image.rgba.size())
        return Err{"tray icon: the image's pixels do not match its size"};
    return {};
}

// Panels draw icons at 16 to 48 pixels: a larger template is scaled down to
// this first, which bounds the halo's work.
constexpr std::uint32_t kLargestTemplate = 128;

// `image` scaled to fit `side` pixels (as it is when it fits already).
RgbaImage at_most(const RgbaImage& image, std::uint32_t side) {
    if (image.width <= side && image.height <= side) return image;
    // One factor for both sides keeps the proportions: with `side` 128, an image of 512 by 256
    // becomes 128 by 64.
    const double scale = static_cast<double>(side) / std::max(image.width, image.height);
    const int w = std::max(1, static_cast<int>(std::lround(image.width * scale)));
    // A very flat image would round to nothing: 1000 by 2 scaled to 128 gives a height of 0.256,
    // which is raised to 1.
    const int h = std::max(1, static_cast<int>(std::lround(image.height * scale)));
    // The pixbuf borrows the image's memory and has no function to free it, so `image` must
    // outlive `source`. The scaled pixbuf has pixels of its own.
    GdkPixbuf* source = gdk_pixbuf_new_from_data(
        image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, w, h, GDK_INTERP_BILINEAR);
    g_object_unref(source);
    RgbaImage out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
    const guchar* pixels = gdk_pixbuf_read_pixels(scaled);
    // Rows in a pixbuf may be padded, while RgbaImage has none, so the rows are copied one at a
    // time.
    const int stride = gdk_pixbuf_get_rowstride(scaled);
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(w) * 4,
                    out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4);
    g_object_unref(scaled);
    return out;
}

// GLib writes a temporary file and renames it over `path`, so a reader does not meet a
// half-written image.
Status write_text(const std::string& text, const std::filesystem::path& path) {
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
        std::string message =
            std::string("tray icon: cannot write the image: ") + (error ? error->message : "");
        g_clear_error(&error);
        return Err{std::move(message)};
    }
    return {};
}

Status write_png(const RgbaImage& image, const std::filesystem::path& path) {
    PB_TRY(check_size(image));
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr);
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    // Released before the result is looked at, so that both ways out free it; the pixels still
    // belong to `image`.
    g_object_unref(pixbuf);
    if (!saved) {
        std::string text = std::string("tray icon: cannot write the image: ") + (error ? error->message : "");
        g_clear_error(&error);
        return Err{std::move(text)};
    }
    return {};
}

}  // namespace

// Adding 3 before dividing by 6 rounds to the nearest whole pixel: a side of 16 gives 3 and one of
// 128 gives 21. Sides of 1 or 2 would give 0 and are raised to 1.
std::uint32_t halo_width(const RgbaImage& image) {
    // Over two pixels once a host draws the picture at panel size (a sixth
    // to a quarter of it), so that a whole pixel of it shows all round
    // between the edges that scaling blends.
    return std::max<std::uint32_t>(1, (std::max(image.width, image.height) + 3) / 6);
}

// Only the alpha of `image` is used; its colours are ignored. The result grows by the halo on
// every side, so 16 by 16 becomes 22 by 22.
RgbaImage template_with_halo(const RgbaImage& image) {
    const std::uint32_t r = halo_width(image);
    const std::int64_t w = image.width, h = image.height, ow = w + 2 * r, oh = h + 2 * r;
    // Points outside the glyph count as transparent, since the halo's disc reaches past the edges.
    const auto alpha = [&](std::int64_t x, std::int64_t y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return image.rgba[static_cast<std::size_t>((y * w + x) * 4 + 3)];
    };
    // The halo's coverage: the glyph's alpha widened by a disc of radius r.
    std::vector<std::pair<int, int>> disc;
    // Signed, because negating the unsigned `r` would wrap round. A radius of 3 gives a disc of 29
    // offsets.
    const int ri = static_cast<int>(r);
    for (int dy = -ri; dy <= ri; ++dy)
        for (int dx = -ri; dx <= ri; ++dx)
            if (dx * dx + dy * dy <= ri * ri) disc.emplace_back(dx, dy);
    RgbaImage out{static_cast<std::uint32_t>(ow), static_cast<std::uint32_t>(oh),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(ow * oh * 4), 0)};
    for (std::int64_t y = 0; y < oh; ++y)
        for (std::int64_t x = 0; x < ow; ++x) {
            // Output coordinates shifted back to the glyph's own: with a radius of 3, output
            // column 0 is glyph column -3.
            const std::int64_t gx = x - r, gy = y - r;
            int halo = 0;
            for (const auto& [dx, dy] : disc) {
                halo = std::max(halo, alpha(gx + dx, gy + dy));
                // Nothing exceeds full alpha, so the rest of the disc need not be searched.
                if (halo == 255) break;
            }
            const double a = alpha(gx, gy) / 255.0, ha = halo / 255.0;
            // The black glyph over the grey halo.
            const double coverage = a + ha * (1 - a);
            std::uint8_t* px = &out.rgba[static_cast<std::size_t>((y * ow + x) * 4)];
            // The pixel stays transparent, as it was initialised, and the division below never
            // sees zero.
            if (coverage <= 0) continue;
            // Black adds nothing to the colour, so only the halo's share is counted. Dividing by
            // the coverage gives the straight, not premultiplied, colour that a pixbuf holds.
            const double grey = kHaloGrey * ha * (1 - a) / coverage;
            px[0] = px[1] = px[2] = static_cast<std::uint8_t>(std::lround(grey));
            px[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
        }
    return out;
}

// Draws each row as rectangles one pixel high, one for each run of equal alpha, which keeps the
// text short. Alphas 0, 0, 255, 255 give a single rectangle at x 2, two wide. The black fill only
// marks the shape: GTK recolours symbolic icons to suit the theme.
std::string template_as_symbolic_svg(const RgbaImage& image) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(image.width) +
                      "\" height=\"" + std::to_string(image.height) + "\" viewBox=\"0 0 " +
                      std::to_string(image.width) + " " + std::to_string(image.height) + "\">\n";
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::uint32_t x = 0;
        while (x < image.width) {
            const auto a = [&](std::uint32_t at) {
                return image.rgba[(std::size_t{y} * image.width + at) * 4 + 3];
            };
            const std::uint8_t run = a(x);
            // `end` is one past the run and starts beyond `x`, so every pass moves forward.
            std::uint32_t end = x + 1;
            while (end < image.width && a(end) == run) ++end;
            if (run != 0) {
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       std::to_string(end - x) + "\" height=\"1\" fill=\"#000\"";
                if (run != 255) svg += " fill-opacity=\"" + std::to_string(run / 255.0).substr(0, 5) + "\"";
                svg += "/>\n";
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

Status write_tray_icon(const RgbaImage& icon, bool as_template, const std::filesystem::path& dir,
                       const std::string& stem) {
    // Comes first because scaling and the halo read the pixels by width and height without
    // checking them again.
    PB_TRY(check_size(icon));
    if (as_template) {
        const RgbaImage glyph = at_most(icon, kLargestTemplate);
        PB_TRY(write_png(template_with_halo(glyph), dir / (stem + ".png")));
        PB_TRY(write_text(template_as_symbolic_svg(glyph), dir / (stem + "-symbolic.svg")));
    } else {
        PB_TRY(write_png(icon, dir / (stem + ".png")));
    }
    return {};
}

}  // namespace pb::shell::gtk
