/*
 * Defines the process-wide access to the one installed screen system.
 */
#include "platform/appkit/screens.hpp"

#include "core/process_service.hpp"

namespace pb::appkit {

PB_INSTALLED_SERVICE(ScreenSystem, screen_system);

}  // namespace pb::appkit
