#include "platform/appkit/emitter_layer.hpp"

#include "core/process_service.hpp"

namespace pb::appkit {

namespace {
ProcessService<LayerSystem> g_layer_system;
}  // namespace

void install_layer_system(LayerSystem& system) {
    g_layer_system.install(&system);
}

LayerSystem& layer_system() {
    return g_layer_system.get();
}

bool has_layer_system() {
    return g_layer_system.installed();
}

}  // namespace pb::appkit
