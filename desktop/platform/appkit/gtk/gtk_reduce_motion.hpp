#pragma once
// The reduce-motion setting on GTK: it follows gtk-enable-animations, read
// when asked, so its changes count at once.

#include "platform/appkit/reduce_motion.hpp"

namespace pb::appkit::gtk {

class GtkReduceMotion final : public ReduceMotionSetting {
public:
    bool display_should_reduce_motion() const override;
};

}  // namespace pb::appkit::gtk
