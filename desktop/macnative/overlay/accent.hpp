#pragma once
// The overlay's accent colour: parsed from the snapshot's "#RRGGBB" text and
// lifted toward white until it reaches a contrast ratio of 5 against the dark
// reference background (WCAG 2 relative luminance and contrast ratio).

#include <optional>
#include <string_view>

namespace pb::macnative {

// An sRGB colour, each channel 0 ... 1.
struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

inline constexpr double kMinimumAccentContrast = 5;

// "#0B0B0E" and "#E35D70".
const RGBColor& contrastBackground();
const RGBColor& defaultAccent();

// Six hexadecimal digits once everything but letters and digits is trimmed
// from both ends; anything else gives none.
std::optional<RGBColor> parseAccentHex(std::string_view text);
double relativeLuminance(double red, double green, double blue);
double contrastRatio(const RGBColor& a, const RGBColor& b);
// The colour itself when it reaches the ratio against the background, else
// mixed toward white by the least amount (found by bisection) that does.
RGBColor ensureContrast(const RGBColor& color, const RGBColor& background, double minimumRatio);

// The accent that the overlay draws for a snapshot's accentColor (the empty
// text without a snapshot).
RGBColor accentFor(std::string_view accentColor);

}  // namespace pb::macnative
