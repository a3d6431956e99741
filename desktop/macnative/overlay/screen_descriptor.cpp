/*
 * Copies what the overlay needs from a platform screen into a value that can be compared and kept.
 * The descriptor function gathers the platform's answers, and the constructor applies the floors,
 * so descriptors built directly obey them too.
 */
#include "macnative/overlay/screen_descriptor.hpp"

#include <cstdint>
#include <utility>
#include <variant>

namespace pb::macnative {

PBNotchScreenDescriptor::PBNotchScreenDescriptor(Rect frame, Rect visibleFrame, double safeTop,
                                                 double backingScale, std::optional<Rect> auxiliaryLeft,
                                                 std::optional<Rect> auxiliaryRight,
                                                 std::optional<std::string> name, bool isBuiltin)
    : m_frame(frame),
      m_visibleFrame(visibleFrame),
      // Written as "at least the floor" so that NaN falls to the floor too.
      m_safeTop(safeTop >= 0 ? safeTop : 0),
      m_backingScale(backingScale >= 1 ? backingScale : 1),
      m_auxiliaryLeft(auxiliaryLeft),
      m_auxiliaryRight(auxiliaryRight),
      m_name(std::move(name)),
      m_isBuiltin(isBuiltin) {}

PBNotchScreenDescriptor descriptor(const appkit::Screen& screen, const appkit::ScreenSystem& system) {
    double safeTop = 0;
    std::optional<Rect> auxiliaryLeft;
    std::optional<Rect> auxiliaryRight;
    // On older systems the defaults stay, and the screen looks like one without a camera housing.
    if (system.operating_system_version() >= appkit::OsVersion{12, 0, 0}) {
        safeTop = screen.safe_area_insets().top;
        auxiliaryLeft = screen.auxiliary_top_left_area();
        auxiliaryRight = screen.auxiliary_top_right_area();
    }

    bool isBuiltin = false;
    const appkit::DeviceDescription description = screen.device_description();
    if (const auto it = description.find(appkit::kScreenNumberKey); it != description.end()) {
        // The entry is a variant; get_if gives null for another type, where std::get would throw,
        // and the flag then stays false.
        if (const auto* id = std::get_if<std::uint32_t>(&it->second))
            isBuiltin = system.display_is_builtin(*id);
    }

    // The inset is passed on as reported; the constructor raises a negative one to 0.
    return PBNotchScreenDescriptor(screen.frame(), screen.visible_frame(), safeTop,
                                   screen.backing_scale_factor(), auxiliaryLeft, auxiliaryRight,
                                   screen.localized_name(), isBuiltin);
}

}  // namespace pb::macnative
