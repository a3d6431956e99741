#pragma once
// Window and display geometry of the shell framework, in physical pixels
// unless a name says otherwise. Global desktop coordinates grow downwards.

#include <cstdint>
#include <string>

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
