/*
 * Reads settings out of an environment: custom values by key, and the final font, built by
 * combining the font with the weight, digit and dynamic type settings kept beside it.
 */
#include "platform/ui/environment.hpp"

#include <algorithm>

namespace pb::ui {

const char* to_string(WidgetFamily f) {
    switch (f) {
        case WidgetFamily::system_small:
            return "systemSmall";
        case WidgetFamily::system_medium:
            return "systemMedium";
        case WidgetFamily::system_large:
            return "systemLarge";
        case WidgetFamily::system_extra_large:
            return "systemExtraLarge";
        case WidgetFamily::accessory_circular:
            return "accessoryCircular";
        case WidgetFamily::accessory_rectangular:
            return "accessoryRectangular";
        case WidgetFamily::accessory_inline:
            return "accessoryInline";
    }
    return "systemSmall";
}

// The pointer refers into the map, so it lasts only as long as that entry.
const EnvironmentValue* Environment::value(std::string_view key) const {
    const auto it = custom.find(key);
    return it == custom.end() ? nullptr : &it->second;
}

bool Environment::flag(std::string_view key, bool fallback) const {
    const EnvironmentValue* v = value(key);
    if (v == nullptr) return fallback;
    // A value of another type, even an integer 1, counts as absent and yields the fallback.
    if (const bool* b = std::get_if<bool>(v)) return *b;
    return fallback;
}

ResolvedFont Environment::resolved_font() const {
    ResolvedFont f;
    f.size = font.base_size();
    if (font.text_style()) {
        DynamicTypeSize dts = dynamic_type_size;
        // The enum runs from smallest to largest, so min applies the cap. Body text at xx_large
        // capped to x_large gives 13 * 1.12 = 14.56.
        if (dynamic_type_cap) dts = std::min(dts, *dynamic_type_cap);
        f.size *= dynamic_type_scale(dts);
    }
    f.weight = font_weight.value_or(font.font_weight());
    f.design = font.design();
    f.monospaced_digits = font.has_monospaced_digits() || monospaced_digit;
    return f;
}

}  // namespace pb::ui
