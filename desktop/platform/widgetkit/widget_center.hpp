#pragma once
// Reloading every widget timeline, as the widget kit offers it. The request
// itself lives with the foundation stand-ins, where the desktop program's
// store reaches it without depending on the widget kit.

#include "platform/foundation/widget_reload.hpp"

namespace pb::widgetkit {

using foundation::reload_all_timelines;
using foundation::widget_center;
using foundation::WidgetCenter;

}  // namespace pb::widgetkit
