/*
 * Answers whether to reduce motion from one process-wide slot, which keeps only a pointer, so the
 * installed setting must outlive its use.
 */
#include "platform/appkit/reduce_motion.hpp"

#include "core/process_service.hpp"

namespace pb::appkit {

namespace {
ProcessService<ReduceMotionSetting> g_setting;
}  // namespace

void install_reduce_motion_setting(ReduceMotionSetting& setting) {
    g_setting.install(&setting);
}

bool display_should_reduce_motion() {
    const ReduceMotionSetting* setting = g_setting.find();
    return setting != nullptr && setting->display_should_reduce_motion();
}

}  // namespace pb::appkit
