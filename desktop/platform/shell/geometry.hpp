#pragma once
// Window and display geometry of the shell framework, in physical pixels
// unless a name says otherwise. Global desktop coordinates grow downwards.

#include <cstdint>
#include <string>

#include "core/numbers.hpp"

namespace pb::shell {

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

// A logical coordinate or length in physical pixels of type T: the product
// with the scale factor cut toward zero, saturated into T (NaN gives 0, a
// negative length 0).
template <class T = std::int32_t>
T to_physical(double logical, double scale) {
    return num::saturating_trunc<T>(logical * scale);
}

inline PhysicalSize to_physical(const LogicalSize& size, double scale) {
    return {to_physical<std::uint32_t>(size.width, scale), to_physical<std::uint32_t>(size.height, scale)};
}

// One display: its full rectangle (not the work area) and its scale factor.
struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    double scale_factor = 1.0;
    bool operator==(const Monitor&) const = default;
};

// The mouse pointer, physical pixels in global coordinates.
struct CursorPosition {
    double x = 0;
    double y = 0;
};

}  // namespace pb::shell
