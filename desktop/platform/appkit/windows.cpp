#include "platform/appkit/windows.hpp"

#include <atomic>
#include <cassert>

namespace pb::appkit {

namespace {
std::atomic<WindowSystem*> g_window_system{nullptr};
}  // namespace

void install_window_system(WindowSystem& system) {
    g_window_system.store(&system, std::memory_order_release);
}

WindowSystem& window_system() {
    WindowSystem* system = g_window_system.load(std::memory_order_acquire);
    assert(system != nullptr && "no window system installed");
    return *system;
}

bool has_window_system() {
    return g_window_system.load(std::memory_order_acquire) != nullptr;
}

}  // namespace pb::appkit
