#pragma once
// Keeps a widget window where it can be seen: a frame that lies off every
// monitor's work area is moved into the nearest one.

#include <optional>
#include <vector>

#include "platform/ui/geometry.hpp"

namespace pb::widgetkit {

// None when `frame` lies within the work areas (they cover all of it, the
// frame may span monitors); else the frame moved the least distance that
// puts it wholly inside one work area, its top-left corner kept inside when
// it is larger than that area. None as well without any work area.
std::optional<ui::Rect> moved_into_work_area(ui::Rect frame, const std::vector<ui::Rect>& work_areas);

}  // namespace pb::widgetkit
