// Allowed: the executables may include every layer, the native module's C
// entry points and the backends of both kinds.
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "macnative/overlay/pb_mac_notch.h"
#include "platform/shell/gtk/gtk_backend.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "src/lib/startup.hpp"
