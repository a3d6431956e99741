#pragma once
// The environment that flows from a view to everything inside it: the
// nearest setting wins. Modifiers such as font(), foreground_style() or
// line_limit() set it for their subtree.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/ui/color.hpp"
#include "platform/ui/font.hpp"

namespace pb::ui {

enum class TextAlignment { leading, center, trailing };

enum class WidgetFamily {
    system_small,
    system_medium,
    system_large,
    system_extra_large,
    accessory_circular,
    accessory_rectangular,
    accessory_inline,
};
const char* to_string(WidgetFamily f);

// Why content is redacted. Placeholder: every text and symbol is drawn as a
// rounded bar, backgrounds and shapes stay. Privacy: only texts marked
// privacy-sensitive are drawn as bars.
struct RedactionReasons {
    bool placeholder = false;
    bool privacy = false;
    bool empty() const { return !placeholder && !privacy; }
    friend bool operator==(const RedactionReasons&, const RedactionReasons&) = default;
};
enum class RedactionReason { placeholder, privacy };

// A custom environment value (for product keys such as "links enabled").
using EnvironmentValue = std::variant<bool, std::int64_t, double, std::string>;

struct Environment {
    ColorScheme color_scheme = ColorScheme::light;
    WidgetFamily widget_family = WidgetFamily::system_small;

    Font font;
    // Weight and digits set apart from the font (fontWeight(), bold(),
    // monospacedDigit() on a view); they apply over whatever font the texts
    // inside have, also one set nearer to them.
    std::optional<FontWeight> font_weight;
    bool monospaced_digit = false;
    double tracking = 0;
    bool strikethrough = false;
    std::optional<Color> strikethrough_color;  // none: the text's colour
    Color foreground = Color::primary();
    std::optional<int> line_limit;  // none: unlimited
    double minimum_scale_factor = 1.0;
    // The scale every text inside is set at, chosen once for all of them by
    // a view that scales its texts together; none: each text chooses its own.
    std::optional<double> shared_text_scale;
    TextAlignment multiline_text_alignment = TextAlignment::leading;

    RedactionReasons redaction;
    bool privacy_sensitive = false;

    DynamicTypeSize dynamic_type_size = DynamicTypeSize::large;
    std::optional<DynamicTypeSize> dynamic_type_cap;

    std::map<std::string, EnvironmentValue, std::less<>> custom;

    // The custom value under `key`, or nothing.
    const EnvironmentValue* value(std::string_view key) const;
    bool flag(std::string_view key, bool fallback) const;

    // The environment's font with weight and digits applied and text styles
    // scaled by the (capped) dynamic type size.
    ResolvedFont resolved_font() const;
};

}  // namespace pb::ui
