#pragma once
// What text fitting decides for one text, and the colours a view takes from
// its environment. Placement draws with these and the dump prints them, so
// both read them from here rather than each working them out.

#include <optional>

#include "platform/ui/color.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/node.hpp"
#include "platform/ui/text_measurer.hpp"

namespace pb::ui {

// A text as fitted into its proposal: the run at the scale chosen, the width
// and lines it was laid out in, and what the measurer found.
struct TextLayout {
    TextRun run;
    std::optional<double> max_width;
    int max_lines = 0;  // 0: unlimited
    TextMetrics metrics;
    double scale = 1;
    double line_height = 0;
};

inline Rgba foreground(const Environment& e) {
    return e.foreground.resolve(e.color_scheme);
}

// Texts are drawn as bars under placeholder redaction, and under privacy
// redaction when they are marked privacy-sensitive.
inline bool text_redacted(const Environment& e) {
    return e.redaction.placeholder || (e.redaction.privacy && e.privacy_sensitive);
}

inline Rgba strikethrough_color(const Environment& e) {
    return e.strikethrough_color ? e.strikethrough_color->resolve(e.color_scheme) : foreground(e);
}

inline bool is_stroke(ShapePaint paint) {
    return paint == ShapePaint::stroke || paint == ShapePaint::stroke_border;
}

inline Rgba shape_color(const node::ShapeLeaf& s, const Environment& e) {
    return s.paint == ShapePaint::foreground_fill ? foreground(e) : s.color.resolve(e.color_scheme);
}

// A translucent fill stands in for the blurred material: the HUD-window
// material is dark in both schemes; the others are light or dark with the
// scheme so that default text stays legible on them.
inline Rgba visual_effect_color(const VisualEffectOptions& options, const Environment& e) {
    if (options.material == Material::hud_window) return Rgba{0.11, 0.11, 0.12, 0.82};
    const bool dark = e.color_scheme == ColorScheme::dark;
    return dark ? Rgba{0.16, 0.16, 0.17, 0.85} : Rgba{0.96, 0.96, 0.96, 0.85};
}

}  // namespace pb::ui
