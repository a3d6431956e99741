#include "platform/appkit/reduce_motion.hpp"

#include <atomic>

namespace pb::appkit {

namespace {
std::atomic<ReduceMotionSetting*> g_setting{nullptr};
}  // namespace

void install_reduce_motion_setting(ReduceMotionSetting& setting) {
    g_setting.store(&setting, std::memory_order_release);
}

bool display_should_reduce_motion() {
    const ReduceMotionSetting* setting = g_setting.load(std::memory_order_acquire);
    return setting != nullptr && setting->display_should_reduce_motion();
}

}  // namespace pb::appkit
