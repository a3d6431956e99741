#include "platform/appkit/screens.hpp"

#include <atomic>
#include <cassert>

namespace pb::appkit {

namespace {
std::atomic<ScreenSystem*> g_screen_system{nullptr};
}  // namespace

void install_screen_system(ScreenSystem& system) {
    g_screen_system.store(&system, std::memory_order_release);
}

ScreenSystem& screen_system() {
    ScreenSystem* system = g_screen_system.load(std::memory_order_acquire);
    assert(system != nullptr && "no screen system installed");
    return *system;
}

bool has_screen_system() {
    return g_screen_system.load(std::memory_order_acquire) != nullptr;
}

}  // namespace pb::appkit
