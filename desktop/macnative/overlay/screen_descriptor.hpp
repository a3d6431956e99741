#pragma once
// A screen as a plain value: the overlay never keeps platform screen objects,
// so placements and the screen list compare without the window system, and a
// change of any member of any screen shows as a change of the list.

#include <optional>
#include <string>

#include "platform/appkit/geometry.hpp"
#include "platform/appkit/screens.hpp"

namespace pb::macnative {

using Point = appkit::Point;
using Size = appkit::Size;
using Rect = appkit::Rect;

class PBNotchScreenDescriptor {
public:
    // Stores the members unchanged except for two floors: a safeTop below 0
    // or not a number becomes 0, a backingScale below 1 or not a number
    // becomes 1.
    PBNotchScreenDescriptor(Rect frame, Rect visibleFrame, double safeTop, double backingScale,
                            std::optional<Rect> auxiliaryLeft, std::optional<Rect> auxiliaryRight,
                            std::optional<std::string> name, bool isBuiltin);

    const Rect& frame() const { return m_frame; }
    const Rect& visibleFrame() const { return m_visibleFrame; }
    double safeTop() const { return m_safeTop; }
    double backingScale() const { return m_backingScale; }
    const std::optional<Rect>& auxiliaryLeft() const { return m_auxiliaryLeft; }
    const std::optional<Rect>& auxiliaryRight() const { return m_auxiliaryRight; }
    const std::optional<std::string>& name() const { return m_name; }
    bool isBuiltin() const { return m_isBuiltin; }

    friend bool operator==(const PBNotchScreenDescriptor&, const PBNotchScreenDescriptor&) = default;

private:
    Rect m_frame;
    Rect m_visibleFrame;
    double m_safeTop;
    double m_backingScale;
    std::optional<Rect> m_auxiliaryLeft;
    std::optional<Rect> m_auxiliaryRight;
    std::optional<std::string> m_name;
    bool m_isBuiltin;
};

// Describes one platform screen. The safe-area top and the areas beside a
// camera housing are asked for only on system version 12 and later (0 and
// none before); the built-in flag comes from the display id under the
// screen-number key, false when that entry is missing or not a display id.
PBNotchScreenDescriptor descriptor(const appkit::Screen& screen, const appkit::ScreenSystem& system);

}  // namespace pb::macnative
