/*
 * Computes the colour the overlay draws from an accent text. accentFor() parses the text, falls
 * back to the default accent when that fails, and passes the result to ensureContrast(), which
 * measures it by relative luminance and searches for a lighter mix if needed. The two reference
 * colours are parsed once, on first use.
 */
#include "macnative/overlay/accent.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/unicode.hpp"

namespace pb::macnative {

namespace {

// Each step halves the interval 0...1, so 18 steps leave the mix amount within 1/262144 of the
// crossing point.
constexpr int kBisectionSteps = 18;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

RGBColor mixTowardWhite(const RGBColor& color, double amount) {
    const auto mix = [amount](double c) { return std::clamp(c + (1 - c) * amount, 0.0, 1.0); };
    return {mix(color.red), mix(color.green), mix(color.blue)};
}

RGBColor fromText(std::string_view text) {
    return parseAccentHex(text).value_or(RGBColor{});
}

}  // namespace

const RGBColor& contrastBackground() {
    static const RGBColor color = fromText("#0B0B0E");
    return color;
}

const RGBColor& defaultAccent() {
    static const RGBColor color = fromText("#E35D70");
    return color;
}

std::optional<RGBColor> parseAccentHex(std::string_view text) {
    if (!text::is_valid_utf8(text)) return std::nullopt;
    const std::string_view trimmed = text::trim_non_alphanumerics(text);
    if (text::count_graphemes(trimmed) != 6) return std::nullopt;
    // Six clusters that are all hex digits are six bytes; anything longer
    // holds a character that is not a hex digit.
    if (trimmed.size() != 6) return std::nullopt;
    // The digits build one 24-bit number, from which red, green and blue are cut by shifting 16, 8
    // and 0 bits. "#E35D70" gives 227, 93 and 112, so red is 227/255, about 0.89.
    std::uint64_t n = 0;
    for (const char c : trimmed) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        n = n * 16 + static_cast<std::uint64_t>(digit);
    }
    const auto channel = [n](int shift) {
        return std::min(static_cast<double>((n >> shift) & 255U) / 255.0, 1.0);
    };
    return RGBColor{channel(16), channel(8), channel(0)};
}

double relativeLuminance(double red, double green, double blue) {
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double contrastRatio(const RGBColor& a, const RGBColor& b) {
    const double la = relativeLuminance(a.red, a.green, a.blue);
    const double lb = relativeLuminance(b.red, b.green, b.blue);
    // The lighter luminance goes on top, so the order of the arguments does not matter and equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RGBColor ensureContrast(const RGBColor& color, const RGBColor& background, double minimumRatio) {
    // Also when the comparison is undefined (NaN): the colour stays.
    if (!(contrastRatio(color, background) < minimumRatio)) return color;
    double lo = 0;
    double hi = 1;
    // hi is either 1 or an amount already seen to reach the ratio, which is why hi and not mid is
    // returned. If even white falls short, the result is white. The search relies on contrast
    // growing with the amount, as it does against a background darker than the colour.
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) / 2;
        if (contrastRatio(mixTowardWhite(color, mid), background) >= minimumRatio)
            hi = mid;
        else
            lo = mid;
    }
    return mixTowardWhite(color, hi);
}

RGBColor accentFor(std::string_view accentColor) {
    const RGBColor color = parseAccentHex(accentColor).value_or(defaultAccent());
    // The default accent passes through the same check; at a ratio of about 5.7 it comes back
    // unchanged.
    return ensureContrast(color, contrastBackground(), kMinimumAccentContrast);
}

}  // namespace pb::macnative
