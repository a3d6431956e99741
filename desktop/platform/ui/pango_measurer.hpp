#pragma once
// The production text measurer on Pango. It builds its layouts exactly as the
// painter does (pango_layout_builder), so measured and painted text agree.
// Not thread-safe: use one measurer per thread.

#include <memory>

#include "platform/ui/text_measurer.hpp"

namespace pb::ui {

class PangoMeasurer final : public TextMeasurer {
public:
    PangoMeasurer();
    ~PangoMeasurer() override;
    PangoMeasurer(const PangoMeasurer&) = delete;
    PangoMeasurer& operator=(const PangoMeasurer&) = delete;

    TextMetrics measure(const TextRun& run, std::optional<double> max_width, int max_lines) override;
    FontMetrics font_metrics(const ResolvedFont& font) override;

    // How many characters of `text` no installed font can show.
    int missing_glyphs(const std::string& text, const ResolvedFont& font);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The faces every text is set in, as one fallback list: Inter for Latin
// text, digits and punctuation (the closest open face to the platform's
// system font, whose metrics the layouts are sized for), Noto Sans CJK KR for
// Hangul. Emoji fall through the list to Noto Color Emoji, drawn in colour;
// naming it in the list would set digits in it too (they are emoji keycap
// bases), twice as wide.
inline constexpr const char* system_font_family = "Inter, Noto Sans CJK KR";

}  // namespace pb::ui
