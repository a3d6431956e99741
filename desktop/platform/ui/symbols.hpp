#pragma once
// Our own vector glyphs for the system symbol names the product uses. Each
// glyph is drawn in a box whose height follows the font size and whose width
// follows the glyph's aspect; strokes thicken with the font weight.

#include <string_view>
#include <vector>

#include "platform/ui/font.hpp"
#include "platform/ui/shape.hpp"

namespace pb::ui {

struct SymbolPart {
    Path path;
    bool filled = false;  // else stroked
    double line_width = 0;
    LineCap cap = LineCap::round;
    // A filled part that punches its path out of what is below (the check in
    // "checkmark.circle.fill").
    bool knockout = false;
};

bool is_known_symbol(std::string_view name);
// Width over height of the glyph's box (1 for most).
double symbol_aspect(std::string_view name);
// The glyph's strokes and fills inside `box`.
std::vector<SymbolPart> symbol_parts(std::string_view name, const Rect& box, FontWeight weight);
// The stroke width of a glyph drawn at `font_size` with `weight`.
double symbol_stroke_width(double font_size, FontWeight weight);

}  // namespace pb::ui
