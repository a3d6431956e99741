/*
 * Defines the process-wide access to the LayerSystem through one service macro.
 */
#include "platform/appkit/emitter_layer.hpp"

#include "core/process_service.hpp"

namespace pb::appkit {

PB_INSTALLED_SERVICE(LayerSystem, layer_system);

}  // namespace pb::appkit
