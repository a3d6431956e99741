#pragma once
// The user's reduce-motion accessibility setting.

namespace pb::appkit {

class ReduceMotionSetting {
public:
    virtual ~ReduceMotionSetting() = default;
    virtual bool display_should_reduce_motion() const = 0;
};

// The process-wide setting, installed once at start-up by the executable (or
// a test). Without one installed, motion is not reduced.
void install_reduce_motion_setting(ReduceMotionSetting& setting);
bool display_should_reduce_motion();

}  // namespace pb::appkit
