#include "platform/ui/color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pb::ui {

namespace {

// Our values for the system colours (light, dark). They follow the usual
// look of a desktop system: dark labels at reduced alpha on light, light
// labels on dark.
struct SchemePair {
    Rgba light;
    Rgba dark;
};

SchemePair system_values(Color::System s) {
    switch (s) {
        case Color::System::primary:
            return {{0, 0, 0, 0.85}, {1, 1, 1, 0.85}};
        case Color::System::secondary:
            return {{0, 0, 0, 0.5}, {1, 1, 1, 0.55}};
        case Color::System::orange:
            return {{1.0, 0.584, 0.0, 1}, {1.0, 0.624, 0.039, 1}};
        case Color::System::green:
            return {{0.157, 0.804, 0.255, 1}, {0.196, 0.843, 0.294, 1}};
        case Color::System::window_background:
            return {{0.925, 0.925, 0.925, 1}, {0.196, 0.196, 0.196, 1}};
        case Color::System::separator:
            return {{0, 0, 0, 0.1}, {1, 1, 1, 0.1}};
        case Color::System::none:
            break;
    }
    return {};
}

int to_byte(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

Rgba Color::resolve(ColorScheme scheme) const {
    Rgba base = m_rgba;
    if (m_system != System::none) {
        const SchemePair pair = system_values(m_system);
        base = scheme == ColorScheme::dark ? pair.dark : pair.light;
    }
    base.a = std::clamp(base.a * m_opacity, 0.0, 1.0);
    return base;
}

std::string to_hex(const Rgba& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", to_byte(c.r), to_byte(c.g), to_byte(c.b),
                  to_byte(c.a));
    return buf;
}

}  // namespace pb::ui
