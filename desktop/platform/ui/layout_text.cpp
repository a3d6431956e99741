// Text fitting: a text wraps at the offered width and keeps to its line limit
// and to the lines that fit the offered height; when it is still cut it
// shrinks, down to its minimum scale factor, to the largest scale at which
// nothing is cut. Symbols take the size of a glyph of the font they sit in.

#include <algorithm>
#include <cmath>

#include "platform/ui/layout_engine.hpp"
#include "platform/ui/symbols.hpp"

namespace pb::ui {

namespace {

// More lines than any text holds; the cap of lines fitted into a height.
constexpr double kMaxFittedLines = 1e6;
// Halvings of the scale range searched between the minimum and 1.
constexpr int kScaleSteps = 10;

}  // namespace

Measured Engine::measure_text(const std::string& text, Ctx c, ProposedSize p) {
    const Environment& e = env(c.env);
    const ResolvedFont base = e.resolved_font();
    const std::optional<double> max_width = p.width && std::isfinite(*p.width) ? p.width : std::nullopt;

    auto attempt = [&](double scale) {
        TextRun run;
        run.text = text;
        run.font = base;
        run.font.size = base.size * scale;
        run.tracking = e.tracking;
        run.strikethrough = e.strikethrough;
        run.alignment = e.multiline_text_alignment;
        int lines = e.line_limit.value_or(0);
        const double line_h = m_measurer.font_metrics(run.font).line_height;
        if (max_width && p.height && std::isfinite(*p.height) && line_h > 0) {
            // Held in int range: a height of billions of points fits any text.
            const double fit_lines = std::clamp(std::floor(*p.height / line_h + 1e-6), 1.0, kMaxFittedLines);
            const int fit = static_cast<int>(fit_lines);
            lines = lines > 0 ? std::min(lines, fit) : fit;
        }
        TextLayout t;
        t.run = std::move(run);
        t.max_width = max_width;
        t.max_lines = lines;
        t.metrics = m_measurer.measure(t.run, t.max_width, lines);
        t.scale = scale;
        t.line_height = line_h;
        return t;
    };

    TextLayout best = attempt(e.shared_text_scale.value_or(1.0));
    const double factor = std::clamp(e.minimum_scale_factor, 0.01, 1.0);
    if (!e.shared_text_scale && best.metrics.truncated && factor < 1.0) {
        TextLayout smallest = attempt(factor);
        if (smallest.metrics.truncated) {
            best = std::move(smallest);
        } else {
            // The largest scale at which nothing is cut.
            double lo = factor, hi = 1.0;
            best = std::move(smallest);
            for (int i = 0; i < kScaleSteps; ++i) {
                const double mid = (lo + hi) / 2;
                TextLayout t = attempt(mid);
                if (t.metrics.truncated) {
                    hi = mid;
                } else {
                    lo = mid;
                    best = std::move(t);
                }
            }
        }
    }
    Measured m;
    m.size = best.metrics.size;
    m.first_baseline = best.metrics.first_baseline;
    m.last_baseline = best.metrics.last_baseline;
    m.first_from_text = m.last_from_text = true;
    m.truncated = best.metrics.truncated;
    m.text = std::make_shared<const TextLayout>(std::move(best));
    return m;
}

Measured Engine::measure_symbol(const std::string& name, Ctx c) {
    const ResolvedFont font = env(c.env).resolved_font();
    const FontMetrics fm = m_measurer.font_metrics(font);
    Measured m;
    m.size = {font.size * 0.9 * symbol_aspect(name), fm.ascent + fm.descent};
    m.first_baseline = m.last_baseline = fm.ascent;
    m.first_from_text = m.last_from_text = true;
    return m;
}

}  // namespace pb::ui
