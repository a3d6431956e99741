#pragma once
// Fonts of the view layer: the system font at a text style or a point size,
// with weight, design and monospaced digits. The text-style size table of
// this platform lives in font.cpp and nowhere else.

#include <optional>
#include <string>

namespace pb::ui {

enum class TextStyle {
    large_title,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

enum class FontWeight { regular, medium, semibold, bold, heavy };

enum class FontDesign { default_design, rounded };

// Dynamic type sizes; a cap set in the environment limits the size that
// text styles are scaled to (fixed point sizes never scale).
enum class DynamicTypeSize { x_small, small, medium, large, x_large, xx_large, xxx_large };

class Font {
public:
    // Body text.
    Font() = default;
    static Font system(TextStyle style, FontDesign design = FontDesign::default_design);
    static Font system(double size, FontWeight weight = FontWeight::regular,
                       FontDesign design = FontDesign::default_design);
    static Font large_title() { return system(TextStyle::large_title); }
    static Font title() { return system(TextStyle::title); }
    static Font title2() { return system(TextStyle::title2); }
    static Font title3() { return system(TextStyle::title3); }
    static Font headline() { return system(TextStyle::headline); }
    static Font body() { return system(TextStyle::body); }
    static Font callout() { return system(TextStyle::callout); }
    static Font subheadline() { return system(TextStyle::subheadline); }
    static Font footnote() { return system(TextStyle::footnote); }
    static Font caption() { return system(TextStyle::caption); }
    static Font caption2() { return system(TextStyle::caption2); }

    Font weight(FontWeight w) const;
    Font bold() const { return weight(FontWeight::bold); }
    Font monospaced_digit() const;

    std::optional<TextStyle> text_style() const { return m_style; }
    // The point size before dynamic type: the style's size or the fixed size.
    double base_size() const;
    FontWeight font_weight() const;
    FontDesign design() const { return m_design; }
    bool has_monospaced_digits() const { return m_monospaced_digits; }

    friend bool operator==(const Font&, const Font&) = default;

private:
    std::optional<TextStyle> m_style = TextStyle::body;
    double m_size = 0;
    std::optional<FontWeight> m_weight;
    FontDesign m_design = FontDesign::default_design;
    bool m_monospaced_digits = false;
};

// The point size of a text style at the default dynamic type size.
double text_style_size(TextStyle style);
// The weight a text style has unless one is set.
FontWeight text_style_weight(TextStyle style);
// The factor a dynamic type size scales text styles by (large = 1).
double dynamic_type_scale(DynamicTypeSize size);

// A font ready for measuring and painting.
struct ResolvedFont {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::default_design;
    bool monospaced_digits = false;
    friend bool operator==(const ResolvedFont&, const ResolvedFont&) = default;
};

const char* to_string(FontWeight w);
const char* to_string(TextStyle s);
// "system 12 semibold rounded tnum" as dumps print fonts.
std::string describe(const ResolvedFont& f);

}  // namespace pb::ui
