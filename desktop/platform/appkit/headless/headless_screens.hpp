#pragma once
// Headless screens: a scripted screen list that tests and the headless driver
// set by hand. It reports as system version 14 unless told otherwise, so the
// safe-area inset and the auxiliary top areas are there to read; it counts
// how often those version-12 members are asked for, so callers can prove they
// test the version first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/screens.hpp"

namespace pb::appkit::headless {

struct ScriptedScreen {
    Rect frame;
    Rect visible_frame;
    double backing_scale = 1;
    std::string name;
    // Usually {kScreenNumberKey: display id}; may hold anything for tests.
    DeviceDescription device_description;
    // Whether the display named by the screen-number entry is built in.
    bool builtin = false;
    EdgeInsets safe_area;
    std::optional<Rect> auxiliary_top_left;
    std::optional<Rect> auxiliary_top_right;
};

// A built-in 1440 x 900 display without a camera housing: menu bar 25 points,
// no Dock, so its visible frame is (0, 0, 1440, 875). Display id 1.
ScriptedScreen builtin_display();
// A built-in 1512 x 982 display with a camera housing in its top edge:
// safe-area top 32, the two areas beside the housing 32 points high, menu bar
// 38 points, backing scale 2. Display id 1.
ScriptedScreen builtin_display_with_camera_housing();
// An external display at `frame` with a 25-point menu bar, scale 1.
ScriptedScreen external_display(Rect frame, std::string name, std::uint32_t display_id);

class HeadlessScreens final : public ScreenSystem {
public:
    explicit HeadlessScreens(std::vector<ScriptedScreen> screens = {}, OsVersion version = {14, 0, 0});
    ~HeadlessScreens() override;

    HeadlessScreens(const HeadlessScreens&) = delete;
    HeadlessScreens& operator=(const HeadlessScreens&) = delete;

    // Replaces the screen list (new Screen objects) and notifies observers.
    void set_screens(std::vector<ScriptedScreen> screens);
    // Which screen is main, by index; none or an index past the end means the
    // first screen.
    void set_main_screen(std::optional<std::size_t> index);
    void set_operating_system_version(OsVersion version);
    // Calls of safe_area_insets() and the two auxiliary-area members so far.
    std::size_t newer_member_queries() const;

    std::vector<ScreenRef> screens() const override;
    ScreenRef main_screen() const override;
    bool display_is_builtin(std::uint32_t display_id) const override;
    OsVersion operating_system_version() const override;
    ObserverId add_screen_parameters_observer(std::function<void()> fn) override;
    void remove_screen_parameters_observer(ObserverId id) override;

private:
    class ScreenImpl;

    std::vector<std::shared_ptr<ScreenImpl>> m_screens;
    std::optional<std::size_t> m_main;
    OsVersion m_version;
    std::shared_ptr<std::size_t> m_newer_queries;
    std::map<ObserverId, std::function<void()>> m_observers;
    ObserverId m_next_observer = 1;
};

}  // namespace pb::appkit::headless
