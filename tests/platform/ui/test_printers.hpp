#pragma once
// Readable failure messages for the view layer's value types.

#include <ostream>

#include "platform/ui/geometry.hpp"

namespace pb::ui {

inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}
inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << "," << p.y << ")";
}

}  // namespace pb::ui
