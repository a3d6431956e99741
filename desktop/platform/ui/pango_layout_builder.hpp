#pragma once
// Private to the view layer's sources: the one place that turns a text run
// into a Pango layout, shared by the measurer and the painter.

#include <pango/pangocairo.h>

#include <optional>

#include "platform/ui/text_measurer.hpp"

namespace pb::ui::pango {

// A context with our fixed settings: 72 dpi (one unit is one point), no
// hinting and unrounded glyph positions, so a layout has the same shape at
// every scale it is painted at.
PangoContext* create_context();

PangoFontDescription* font_description(const ResolvedFont& font);

// Line metrics as fractions of the font size. The installed faces have
// other ascents and descents than the platform's system font (the CJK face
// much taller ones); lines are spaced and boxed by the platform's
// proportions instead, so layouts written for it fit, and painting puts the
// first baseline at `line_ascent`.
inline constexpr double line_ascent = 0.952;
inline constexpr double line_descent = 0.241;
inline constexpr double line_height = line_ascent + line_descent;

struct BuiltLayout {
    PangoLayout* layout = nullptr;  // the caller unrefs it
    bool cut = false;               // text was left out (an ellipsis shows it)
};

// A layout for the run wrapped at `max_width` in at most `max_lines` lines
// in total, cut at the end with an ellipsis.
BuiltLayout build_layout(PangoContext* context, const TextRun& run, std::optional<double> max_width,
                         int max_lines, std::optional<Rgba> strikethrough_color = std::nullopt);

}  // namespace pb::ui::pango
