// The native module's own classes, past its C entry points.
#include "macnative/overlay/blob_controller.hpp"
