#pragma once
// Colours of the view layer: sRGB with opacity, plus the system colours that
// adapt to the colour scheme. A Color is resolved to plain RGBA against the
// environment's colour scheme when a view is laid out.

#include <cstdint>
#include <string>

namespace pb::ui {

enum class ColorScheme { light, dark };

// A resolved colour: sRGB channels and alpha, each 0...1.
struct Rgba {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "#rrggbbaa" with channels rounded to bytes, as dumps print colours.
std::string to_hex(const Rgba& c);

class Color {
public:
    // The system colours whose values depend on the colour scheme.
    enum class System : std::uint8_t {
        none,       // a fixed sRGB colour
        primary,    // label colour
        secondary,  // secondary label colour
        orange,
        green,
        window_background,
        separator,
    };

    // Transparent black.
    constexpr Color() = default;
    static constexpr Color srgb(double red, double green, double blue, double opacity = 1.0) {
        Color c;
        c.m_rgba = {red, green, blue, opacity};
        return c;
    }
    static constexpr Color white() { return srgb(1, 1, 1); }
    static constexpr Color black() { return srgb(0, 0, 0); }
    static constexpr Color clear() { return srgb(0, 0, 0, 0); }
    static constexpr Color primary() { return system(System::primary); }
    static constexpr Color secondary() { return system(System::secondary); }
    static constexpr Color orange() { return system(System::orange); }
    static constexpr Color green() { return system(System::green); }
    static constexpr Color window_background() { return system(System::window_background); }
    static constexpr Color separator() { return system(System::separator); }

    // The same colour with its opacity multiplied by `factor` (the platform's
    // colour opacity modifier).
    constexpr Color opacity(double factor) const {
        Color c = *this;
        c.m_opacity *= factor;
        return c;
    }

    Rgba resolve(ColorScheme scheme) const;

    friend bool operator==(const Color&, const Color&) = default;

private:
    static constexpr Color system(System s) {
        Color c;
        c.m_system = s;
        return c;
    }

    System m_system = System::none;
    Rgba m_rgba{};
    double m_opacity = 1.0;
};

}  // namespace pb::ui
