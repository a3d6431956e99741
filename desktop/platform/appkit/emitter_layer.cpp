#include "platform/appkit/emitter_layer.hpp"

#include <atomic>
#include <cassert>

namespace pb::appkit {

namespace {
std::atomic<LayerSystem*> g_layer_system{nullptr};
}  // namespace

void install_layer_system(LayerSystem& system) {
    g_layer_system.store(&system, std::memory_order_release);
}

LayerSystem& layer_system() {
    LayerSystem* system = g_layer_system.load(std::memory_order_acquire);
    assert(system != nullptr && "no layer system installed");
    return *system;
}

bool has_layer_system() {
    return g_layer_system.load(std::memory_order_acquire) != nullptr;
}

}  // namespace pb::appkit
