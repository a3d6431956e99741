#pragma once
// Screens shared by the overlay tests.

#include <optional>
#include <string>

#include "macnative/overlay/screen_descriptor.hpp"

namespace pb::macnative::testing {

// Frame (0, 0, 1440, 900), visible frame (0, 0, 1440, 875).
inline PBNotchScreenDescriptor builtinScreen(std::optional<std::string> name = "Built-in Display") {
    return PBNotchScreenDescriptor({0, 0, 1440, 900}, {0, 0, 1440, 875}, 0, 2, std::nullopt, std::nullopt,
                                   std::move(name), true);
}

// A 1920 x 1080 display to the right of the built-in one at `x`.
inline PBNotchScreenDescriptor externalScreen(double x, std::optional<std::string> name) {
    return PBNotchScreenDescriptor({x, 0, 1920, 1080}, {x, 0, 1920, 1055}, 0, 1, std::nullopt, std::nullopt,
                                   std::move(name), false);
}

inline PBNotchScreenDescriptor withVisibleFrame(const PBNotchScreenDescriptor& s, Rect visible) {
    return PBNotchScreenDescriptor(s.frame(), visible, s.safeTop(), s.backingScale(), s.auxiliaryLeft(),
                                   s.auxiliaryRight(), s.name(), s.isBuiltin());
}

}  // namespace pb::macnative::testing
