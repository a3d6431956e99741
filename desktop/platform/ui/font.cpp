/*
 * Builds font descriptions and supplies the tables that turn them into numbers. A Font holds
 * either a text style or a fixed size; size and weight are looked up from the style only when
 * asked for, and the dynamic type factor is applied elsewhere, when the environment resolves the
 * font.
 */
#include "platform/ui/font.hpp"

#include "platform/ui/format.hpp"

namespace pb::ui {

Font Font::system(TextStyle style, FontDesign design) {
    Font f;
    f.m_style = style;
    f.m_design = design;
    return f;
}

Font Font::system(double size, FontWeight weight, FontDesign design) {
    Font f;
    // A new Font starts with the body style, and base_size() prefers a style over m_size, so
    // without this reset the given size would be ignored.
    f.m_style.reset();
    f.m_size = size;
    f.m_weight = weight;
    f.m_design = design;
    return f;
}

// Works on a copy, so shared fonts stay unchanged and calls can be chained.
Font Font::weight(FontWeight w) const {
    Font f = *this;
    f.m_weight = w;
    return f;
}

Font Font::monospaced_digit() const {
    Font f = *this;
    f.m_monospaced_digits = true;
    return f;
}

double Font::base_size() const {
    return m_style ? text_style_size(*m_style) : m_size;
}

FontWeight Font::font_weight() const {
    // An explicit weight wins over the style's own, so a headline set to regular is not bold. A
    // fixed-size font always carries one, as its factory sets it.
    if (m_weight) return *m_weight;
    return m_style ? text_style_weight(*m_style) : FontWeight::regular;
}

// The desktop system's text-style sizes in points (at the default dynamic
// type size). This table is the only place they are fixed.
double text_style_size(TextStyle style) {
    switch (style) {
        case TextStyle::large_title:
            return 26;
        case TextStyle::title:
            return 22;
        case TextStyle::title2:
            return 17;
        case TextStyle::title3:
            return 15;
        case TextStyle::headline:
            return 13;
        case TextStyle::body:
            return 13;
        case TextStyle::callout:
            return 12;
        case TextStyle::subheadline:
            return 11;
        case TextStyle::footnote:
            return 10;
        case TextStyle::caption:
            return 10;
        case TextStyle::caption2:
            return 10;
    }
    return 13;
}

FontWeight text_style_weight(TextStyle style) {
    return style == TextStyle::headline ? FontWeight::bold : FontWeight::regular;
}

double dynamic_type_scale(DynamicTypeSize size) {
    switch (size) {
        case DynamicTypeSize::x_small:
            return 0.82;
        case DynamicTypeSize::small:
            return 0.88;
        case DynamicTypeSize::medium:
            return 0.94;
        case DynamicTypeSize::large:
            return 1.0;
        case DynamicTypeSize::x_large:
            return 1.12;
        case DynamicTypeSize::xx_large:
            return 1.24;
        case DynamicTypeSize::xxx_large:
            return 1.35;
    }
    return 1.0;
}

const char* to_string(FontWeight w) {
    switch (w) {
        case FontWeight::regular:
            return "regular";
        case FontWeight::medium:
            return "medium";
        case FontWeight::semibold:
            return "semibold";
        case FontWeight::bold:
            return "bold";
        case FontWeight::heavy:
            return "heavy";
    }
    return "regular";
}

const char* to_string(TextStyle s) {
    switch (s) {
        case TextStyle::large_title:
            return "largeTitle";
        case TextStyle::title:
            return "title";
        case TextStyle::title2:
            return "title2";
        case TextStyle::title3:
            return "title3";
        case TextStyle::headline:
            return "headline";
        case TextStyle::body:
            return "body";
        case TextStyle::callout:
            return "callout";
        case TextStyle::subheadline:
            return "subheadline";
        case TextStyle::footnote:
            return "footnote";
        case TextStyle::caption:
            return "caption";
        case TextStyle::caption2:
            return "caption2";
    }
    return "body";
}

// Size and weight are always present and in this order; the design and digit marks appear only
// when they differ from the default, so plain fonts have three words.
std::string describe(const ResolvedFont& f) {
    std::string out = "system " + format_number(f.size) + " " + to_string(f.weight);
    if (f.design == FontDesign::rounded) out += " rounded";
    if (f.monospaced_digits) out += " tnum";
    return out;
}

}  // namespace pb::ui
