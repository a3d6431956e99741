#pragma once
// Hit-testing of a laid-out tree: which button, tap gesture, drag gesture or
// link a pointer at a point reaches. Inner regions win over the regions they
// sit in; of overlapping siblings, the one drawn last wins.

#include <optional>
#include <string>

#include "platform/ui/layout.hpp"

namespace pb::ui {

// Whether `p` lies in one of the region's areas.
bool region_contains(const HitRegion& region, Point p);

// The innermost button or tap gesture at `p`, or nullptr.
const HitRegion* tap_target_at(const LayoutResult& result, Point p);
// The innermost drag gesture at `p`, or nullptr.
const HitRegion* drag_target_at(const LayoutResult& result, Point p);
// The URL a tap at `p` opens in a widget: the innermost Link whose frame
// holds `p`, else the outermost widget URL, else nothing.
std::optional<std::string> url_at(const LayoutResult& result, Point p);

}  // namespace pb::ui
