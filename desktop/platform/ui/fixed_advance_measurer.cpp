/*
 * Measures text without a font engine by giving every scalar the same width, so results depend
 * only on the input. Text is split into scalars, then into paragraphs at line breaks, then wrapped
 * into lines kept as scalar counts, from which size and baselines are computed.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/text_measurer.hpp"

namespace pb::ui {

namespace {

// Splits valid or invalid UTF-8 into scalars; a bad byte counts as one.
std::vector<std::string> scalars(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length; a stray continuation byte falls through to 1. The clamp
        // below keeps a cut-off sequence inside the string.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        len = std::min(len, s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace

FontMetrics FixedAdvanceMeasurer::font_metrics(const ResolvedFont& font) {
    return {font.size * 0.8, font.size * 0.2, font.size};
}

TextMetrics FixedAdvanceMeasurer::measure(const TextRun& run, std::optional<double> max_width,
                                          int max_lines) {
    const double adv = run.font.size * m_advance + run.tracking;
    const double line_h = run.font.size;
    // Paragraphs, then lines of scalar counts.
    std::vector<std::vector<std::string>> paragraphs(1);
    for (auto& sc : scalars(run.text)) {
        if (sc == "\n")
            paragraphs.emplace_back();
        else
            paragraphs.back().push_back(sc);
    }
    constexpr std::size_t unlimited = static_cast<std::size_t>(-1);
    // The tiny addition keeps rounding error from losing a character that exactly fits: width 21
    // at advance 7 gives 3. Clamping keeps the cast in range.
    const std::size_t per_line =
        max_width && std::isfinite(*max_width)
            ? static_cast<std::size_t>(std::clamp(std::floor((*max_width + 1e-9) / adv), 0.0, 1e9))
            : unlimited;

    std::vector<std::size_t> lines;  // scalar count of each line
    bool truncated = false;
    for (const auto& para : paragraphs) {
        const std::size_t n = para.size();
        if (n == 0) {
            lines.push_back(0);
            continue;
        }
        if (per_line == 0) {
            // Not even one character fits.
            lines.push_back(0);
            truncated = true;
            continue;
        }
        std::size_t pos = 0;
        // With 7 per line, "hello world" breaks at the space at index 5, giving two lines of 5.
        // Reading para[pos + k] stays in bounds because more than per_line scalars remain.
        while (pos < n) {
            const std::size_t rest = n - pos;
            if (rest <= per_line) {
                lines.push_back(rest);
                break;
            }
            // Break at the last space that fits (the space is dropped), else
            // inside the word.
            std::size_t k = per_line;
            while (k > 0 && para[pos + k] != " ") --k;
            if (k > 0) {
                lines.push_back(k);
                pos += k + 1;
            } else {
                lines.push_back(per_line);
                pos += per_line;
            }
        }
    }
    // A max_lines of zero or less means no limit.
    if (max_lines > 0 && lines.size() > static_cast<std::size_t>(max_lines)) {
        lines.resize(static_cast<std::size_t>(max_lines));
        truncated = true;
    }
    if (truncated && !lines.empty() && per_line > 0) {
        // The last line ends in "…" within the width.
        std::size_t& last = lines.back();
        // The ellipsis takes one place, replacing the last scalar if the line is full.
        last = per_line == unlimited ? last + 1 : std::min(last + 1, per_line);
    }
    TextMetrics m;
    std::size_t widest = 0;
    for (auto n : lines) widest = std::max(widest, n);
    m.size = {static_cast<double>(widest) * adv, static_cast<double>(lines.size()) * line_h};
    m.line_count = static_cast<int>(lines.size());
    m.first_baseline = line_h * 0.8;
    // For three lines of height 10 this is 2 * 10 + 8 = 28.
    m.last_baseline =
        (static_cast<double>(std::max<std::size_t>(lines.size(), 1)) - 1) * line_h + line_h * 0.8;
    m.truncated = truncated;
    return m;
}

}  // namespace pb::ui
