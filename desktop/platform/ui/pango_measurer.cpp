/*
 * Turns text runs into Pango layouts and reads widths, line counts and truncation off them.
 * build_layout sets font, attributes, line spacing, alignment and limits on a new layout, and both
 * measuring and glyph counting go through it and then unref the result. The measurer keeps one
 * Pango context for its lifetime and a cache keyed by the run and its limits, so a repeated
 * measure skips Pango. Heights and baselines come from the fixed line proportions and the line
 * count, not from the faces' own metrics.
 */
#include "platform/ui/pango_measurer.hpp"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "core/diagnostics.hpp"
#include "core/unicode.hpp"
#include "platform/ui/pango_layout_builder.hpp"

namespace pb::ui {

namespace pango {
namespace {

// Says once per run that a text was laid out with characters no installed
// font draws (Pango's unknown glyphs, drawn as boxes), naming the families.
void say_when_glyphs_are_missing(PangoLayout* layout) {
    static std::atomic<bool> said{false};
    if (said.load(std::memory_order_relaxed) || pango_layout_get_unknown_glyphs_count(layout) == 0) return;
    // Several threads can get past the relaxed load; exchange returns false to just one of them,
    // so the message is written once.
    if (said.exchange(true)) return;
    pb::diag::write_line(
        std::string(program_invocation_short_name) +
        ": some text has characters no installed font draws; it is set in the font families " +
        system_font_family +
        " and Noto Color Emoji (Debian: fonts-inter fonts-noto-cjk fonts-noto-color-emoji)");
}

}  // namespace

PangoContext* create_context() {
    // The default font map belongs to Pango and is not unreffed here; the context made from it is
    // the caller's to unref.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(ctx, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, options);
    // The context keeps its own copy of the options, so ours can go at once.
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
}

// Returns a new description that the caller must free.
PangoFontDescription* font_description(const ResolvedFont& font) {
    PangoFontDescription* desc = pango_font_description_new();
    // No rounded face is installed; the rounded design falls back to the
    // default faces, keeping weight and size.
    pango_font_description_set_family(desc, system_font_family);
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    switch (font.weight) {
        case FontWeight::regular:
            weight = PANGO_WEIGHT_NORMAL;
            break;
        case FontWeight::medium:
            weight = PANGO_WEIGHT_MEDIUM;
            break;
        case FontWeight::semibold:
            weight = PANGO_WEIGHT_SEMIBOLD;
            break;
        case FontWeight::bold:
            weight = PANGO_WEIGHT_BOLD;
            break;
        case FontWeight::heavy:
            weight = PANGO_WEIGHT_HEAVY;
            break;
    }
    pango_font_description_set_weight(desc, weight);
    // An absolute size is in Pango units and is not scaled by the resolution: 13 becomes 13 * 1024
    // = 13312. The lower bound keeps a zero or negative size from reaching Pango.
    pango_font_description_set_absolute_size(desc, std::max(0.1, font.size) * PANGO_SCALE);
    return desc;
}

BuiltLayout build_layout(PangoContext* context, const TextRun& run, std::optional<double> max_width,
                         int max_lines, std::optional<Rgba> strikethrough_color) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, run.text.c_str(), static_cast<int>(run.text.size()));
    PangoFontDescription* desc = font_description(run.font);
    pango_layout_set_font_description(layout, desc);
    // The layout has copied the description, so freeing it here is right.
    pango_font_description_free(desc);

    PangoAttrList* attrs = pango_attr_list_new();
    // The platform never hyphenates: a word too long for its line breaks
    // between two characters, with nothing inserted.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    if (run.font.monospaced_digits) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum=1"));
    // Tracking is rounded to whole Pango units: -0.2 becomes lround(-204.8) = -205.
    if (run.tracking != 0)
        pango_attr_list_insert(
            attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(run.tracking * PANGO_SCALE))));
    if (run.strikethrough) {
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        // Without a colour the line takes the text's own. Pango wants 16-bit channels, so 0.5
        // becomes lround(32767.5) = 32768.
        if (strikethrough_color) {
            auto channel = [](double v) {
                return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
            };
            pango_attr_list_insert(attrs,
                                   pango_attr_strikethrough_color_new(channel(strikethrough_color->r),
                                                                      channel(strikethrough_color->g),
                                                                      channel(strikethrough_color->b)));
        }
    }
    pango_layout_set_attributes(layout, attrs);
    // The list owns the attributes inserted into it and the layout holds its own reference to the
    // list, so this drops only ours.
    pango_attr_list_unref(attrs);

    // Baselines one platform line height apart.
    static const double face_height = [context] {
        ResolvedFont probe;
        probe.size = 100;
        PangoFontDescription* d = font_description(probe);
        PangoFontMetrics* pm = pango_context_get_metrics(context, d, nullptr);
        const double h =
            static_cast<double>(pango_font_metrics_get_ascent(pm) + pango_font_metrics_get_descent(pm)) /
            PANGO_SCALE / 100.0;
        pango_font_metrics_unref(pm);
        pango_font_description_free(d);
        return h > 0 ? h : line_height;
    }();
    // Pango multiplies the face's line height by this factor. A face height of 1.25 would give
    // 1.193 / 1.25 = 0.9544, which brings the baselines back to 1.193 font sizes apart.
    pango_layout_set_line_spacing(layout, static_cast<float>(line_height / face_height));

    switch (run.alignment) {
        case TextAlignment::leading:
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
        case TextAlignment::center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::trailing:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
    }
    // A line limit without a width still counts line breaks in the text; a
    // width no line reaches lets Pango apply it.
    constexpr double unbounded_width = 1e6;
    if (max_width || max_lines > 0) {
        // The lower clamp matters because Pango reads a width of -1 as no width at all; the upper
        // one keeps the product within an int (1e6 * 1024 is about 1.02e9). Rounding down keeps
        // lines from exceeding the width asked for.
        const double width = max_width ? std::clamp(*max_width, 0.0, unbounded_width) : unbounded_width;
        pango_layout_set_width(layout, static_cast<int>(std::floor(width * PANGO_SCALE)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (max_lines > 0) {
            // A negative height is a number of lines per paragraph, and Pango applies it only
            // while ellipsizing is on, so these two calls belong together.
            pango_layout_set_height(layout, -max_lines);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    }
    BuiltLayout built{layout, false};
    // Pango limits lines per paragraph; the limit is on the whole text, so
    // text from the first line past it on is replaced by an ellipsis.
    if (max_lines > 0 && pango_layout_get_line_count(layout) > max_lines) {
        // start_index is a byte offset into the text, and the line belongs to the layout, so it is
        // read before the text is replaced. With a limit of 2, "a\nb\nc" has its third line at
        // byte 4; "a\nb\n" is kept, loses its final break and is shown as "a\nb…".
        const PangoLayoutLine* next = pango_layout_get_line_readonly(layout, max_lines);
        std::string kept = run.text.substr(0, static_cast<std::size_t>(std::max(0, next->start_index)));
        while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
        // The ellipsis may not fit after the last kept line and wrap onto a
        // line of its own (Pango limits lines per paragraph only); text is
        // given up before it until the limit holds.
        std::size_t graphemes = pb::text::count_graphemes(kept);
        std::string shown = kept + "\u2026";
        pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
        // Each pass gives up one grapheme, so no visible character is split, and lays the text out
        // again. It stops at the latest when only the ellipsis is left.
        while (pango_layout_get_line_count(layout) > max_lines && graphemes > 0) {
            kept = pb::text::cut_graphemes(kept, --graphemes);
            shown = kept + "\u2026";
            pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
        }
        built.cut = true;
    }
    // Catches the cuts Pango makes itself within a paragraph; the branch above covers those across
    // paragraphs.
    if (pango_layout_is_ellipsized(layout)) built.cut = true;
    say_when_glyphs_are_missing(layout);
    return built;
}

}  // namespace pango

namespace {
constexpr std::size_t kMaxCachedTexts = 4096;
}  // namespace

// Holds the context reference that the destructor drops, and the results measured so far.
struct PangoMeasurer::Impl {
    PangoContext* context = nullptr;
    using Key = std::tuple<std::string, double, int, int, bool, double, bool, int, double, bool, int>;
    std::map<Key, TextMetrics> cache;

    ~Impl() {
        if (context) g_object_unref(context);
    }
};

PangoMeasurer::PangoMeasurer() : m_impl(std::make_unique<Impl>()) {
    m_impl->context = pango::create_context();
}

// Defaulted here because unique_ptr needs the complete Impl to destroy it.
PangoMeasurer::~PangoMeasurer() = default;

TextMetrics PangoMeasurer::measure(const TextRun& run, std::optional<double> max_width, int max_lines) {
    // The key must hold everything build_layout reads from the run, or two different runs would
    // share one result. The has_value flag keeps a missing width apart from a real width of -1.
    const Impl::Key key{run.text,
                        run.font.size,
                        static_cast<int>(run.font.weight),
                        static_cast<int>(run.font.design),
                        run.font.monospaced_digits,
                        run.tracking,
                        run.strikethrough,
                        static_cast<int>(run.alignment),
                        max_width.value_or(-1),
                        max_width.has_value(),
                        max_lines};
    if (const auto it = m_impl->cache.find(key); it != m_impl->cache.end()) return it->second;

    // No strikethrough colour is passed, since colour does not change the extents.
    const pango::BuiltLayout built = pango::build_layout(m_impl->context, run, max_width, max_lines);
    PangoLayout* layout = built.layout;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    TextMetrics m;
    m.line_count = pango_layout_get_line_count(layout);
    const double size = run.font.size;
    // Extents are in Pango units, hence the division. At size 10, three lines give a height of 3 *
    // 11.93 = 35.79, a first baseline of 9.52 and a last one of 2 * 11.93 + 9.52 = 33.38.
    m.size = {static_cast<double>(logical.width) / PANGO_SCALE,
              std::max(1, m.line_count) * pango::line_height * size};
    m.first_baseline = pango::line_ascent * size;
    m.last_baseline = (std::max(1, m.line_count) - 1) * pango::line_height * size + pango::line_ascent * size;
    m.truncated = built.cut;
    g_object_unref(layout);
    // A long-lived process lays out ever new texts; the cache starts over
    // rather than grow without end.
    if (m_impl->cache.size() >= kMaxCachedTexts) m_impl->cache.clear();
    m_impl->cache.emplace(key, m);
    return m;
}

int PangoMeasurer::missing_glyphs(const std::string& text, const ResolvedFont& font) {
    TextRun run;
    run.text = text;
    run.font = font;
    // Built without width or line limit, so no ellipsis replaces characters that should be
    // counted. The result bypasses the cache.
    PangoLayout* layout = pango::build_layout(m_impl->context, run, std::nullopt, 0).layout;
    const int missing = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return missing;
}

FontMetrics PangoMeasurer::font_metrics(const ResolvedFont& font) {
    return {pango::line_ascent * font.size, pango::line_descent * font.size, pango::line_height * font.size};
}

}  // namespace pb::ui
