#pragma once
// The window system's screens: the list in the system's order, the main
// screen, per-display facts and the screen-parameters notification.
//
// A Screen stands for one attached display as the window system describes it
// now. The safe-area inset and the two auxiliary top areas beside a camera
// housing exist only from system version 12 on; callers ask for them only
// behind a test of operating_system_version(), as on the platform itself.
//
// Everything here is used on the main thread.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/appkit/geometry.hpp"

namespace pb::appkit {

struct OsVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    friend auto operator<=>(const OsVersion&, const OsVersion&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// One value of a screen's device description. The display id is carried as
// the std::uint32_t alternative; other kinds appear for other entries.
using DeviceValue = std::variant<std::uint32_t, std::int64_t, double, bool, std::string>;
using DeviceDescription = std::map<std::string, DeviceValue, std::less<>>;

// The device-description key that holds a screen's display id.
inline constexpr std::string_view kScreenNumberKey = "NSScreenNumber";

class Screen {
public:
    virtual ~Screen() = default;

    // The whole screen.
    virtual Rect frame() const = 0;
    // The screen less the menu bar and the Dock.
    virtual Rect visible_frame() const = 0;
    virtual double backing_scale_factor() const = 0;
    virtual std::string localized_name() const = 0;
    virtual DeviceDescription device_description() const = 0;

    // System version 12 and later only.
    virtual EdgeInsets safe_area_insets() const = 0;
    virtual std::optional<Rect> auxiliary_top_left_area() const = 0;
    virtual std::optional<Rect> auxiliary_top_right_area() const = 0;
};

using ScreenRef = std::shared_ptr<const Screen>;

class ScreenSystem {
public:
    using ObserverId = std::uint64_t;

    virtual ~ScreenSystem() = default;

    // Attached screens in the system's order; the first holds the menu bar.
    virtual std::vector<ScreenRef> screens() const = 0;
    // The screen with the key window, else the first; none without screens.
    virtual ScreenRef main_screen() const = 0;
    // Whether the display with this id is the computer's built-in display.
    virtual bool display_is_builtin(std::uint32_t display_id) const = 0;
    virtual OsVersion operating_system_version() const = 0;

    // `fn` runs on the main thread after each change of the screen list or of
    // any screen's parameters, until the observer is removed.
    virtual ObserverId add_screen_parameters_observer(std::function<void()> fn) = 0;
    virtual void remove_screen_parameters_observer(ObserverId id) = 0;
};

// The process-wide screen system, installed once at start-up by the
// executable (or a test) before it is used. screen_system() asserts that one
// is installed.
void install_screen_system(ScreenSystem& system);
ScreenSystem& screen_system();
bool has_screen_system();

}  // namespace pb::appkit
