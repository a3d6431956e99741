#pragma once
// The one text measurer that layout asks. Production uses Pango
// (pango_text.hpp) with the very settings the painter uses; layout tests use
// the fixed-advance measurer so numbers do not depend on installed fonts.

#include <optional>
#include <string>

#include "platform/ui/environment.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/geometry.hpp"

namespace pb::ui {

// A text with everything that decides its shape.
struct TextRun {
    std::string text;
    ResolvedFont font;  // the size already scaled by a minimum scale factor
    double tracking = 0;
    bool strikethrough = false;
    TextAlignment alignment = TextAlignment::leading;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct TextMetrics {
    Size size;
    double first_baseline = 0;  // from the top
    double last_baseline = 0;   // from the top
    int line_count = 0;
    bool truncated = false;  // cut with an ellipsis
};

struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double line_height = 0;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Lays the run out wrapped at `max_width` (none: only at line breaks) in
    // at most `max_lines` lines (0: unlimited), cutting the last line with
    // "…" when text is left over.
    virtual TextMetrics measure(const TextRun& run, std::optional<double> max_width, int max_lines) = 0;
    virtual FontMetrics font_metrics(const ResolvedFont& font) = 0;
};

// Every scalar advances by `advance_per_point` × the font size (plus
// tracking); lines are one font size high with the baseline at 0.8 of it.
// Wraps at spaces, breaks words longer than a line, cuts with "…" (one
// advance). Deterministic, for tests and benchmarks.
class FixedAdvanceMeasurer final : public TextMeasurer {
public:
    explicit FixedAdvanceMeasurer(double advance_per_point = 0.5) : m_advance(advance_per_point) {}
    TextMetrics measure(const TextRun& run, std::optional<double> max_width, int max_lines) override;
    FontMetrics font_metrics(const ResolvedFont& font) override;

private:
    double m_advance;
};

}  // namespace pb::ui
