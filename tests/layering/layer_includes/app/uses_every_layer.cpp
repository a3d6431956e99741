// Allowed: the executables may include every layer.
#include "liveactivity/Shared/PlumeboardWidgetSnapshot.hpp"
#include "src/lib/startup.hpp"
