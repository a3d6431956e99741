#pragma once
// A tray icon's pixels. The panel's colour cannot be read, so a template
// image (its glyph in the alpha channel) is given twice under one name: as a
// symbolic icon ("<name>-symbolic.svg"), which hosts that draw symbolic
// icons colour for their panel, and as a picture that reads on any panel
// ("<name>.png"): the glyph in black inside a mid-grey halo that stands out
// from dark and light panels alike.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.hpp"
#include "platform/shell/tray.hpp"

namespace pb::shell::gtk {

// The halo's colour: the grey that stands out alike from a dark panel
// (#353535, 3.37:1) and a light one (#f6f5f4, 3.34:1; white, 3.62:1).
inline constexpr std::uint8_t kHaloGrey = 0x86;

// The template `image` for a panel of any colour: the glyph in black over a
// kHaloGrey halo that extends it by `halo_width(image)` pixels on every
// side, the picture that much larger on every side. Opaque where the glyph
// is, the halo's coverage beyond it.
RgbaImage template_with_halo(const RgbaImage& image);
std::uint32_t halo_width(const RgbaImage& image);

// The template `image` as a symbolic icon: an SVG of its size drawing the
// glyph's alpha in black, one rectangle per run of equal alpha in a row.
std::string template_as_symbolic_svg(const RgbaImage& image);

// Checks `icon` and writes its images into `dir` as "<stem>.png" (and, for
// a template, "<stem>-symbolic.svg").
Status write_tray_icon(const RgbaImage& icon, bool as_template, const std::filesystem::path& dir,
                       const std::string& stem);

}  // namespace pb::shell::gtk
