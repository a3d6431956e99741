#include "platform/appkit/screens.hpp"

#include "core/process_service.hpp"

namespace pb::appkit {

namespace {
ProcessService<ScreenSystem> g_screen_system;
}  // namespace

void install_screen_system(ScreenSystem& system) {
    g_screen_system.install(&system);
}

ScreenSystem& screen_system() {
    return g_screen_system.get();
}

bool has_screen_system() {
    return g_screen_system.installed();
}

}  // namespace pb::appkit
