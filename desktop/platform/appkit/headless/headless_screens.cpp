/*
 * Answers the screen queries from a list of displays set by hand. Each script is wrapped in an
 * object with its own copy, so a ScreenRef that a caller still holds goes on describing the old
 * display after set_screens() replaces the list. One counter is shared between the system and the
 * screens it makes, so queries on replaced screens still count. Of the setters, only set_screens()
 * notifies the observers; a change of main screen or version does not.
 */
#include "platform/appkit/headless/headless_screens.hpp"

#include <utility>

namespace pb::appkit::headless {

namespace {

// Gives nothing when the entry is missing or holds another alternative of the variant, so a string
// under the key counts as no number, not as an error.
std::optional<std::uint32_t> screen_number(const DeviceDescription& description) {
    const auto it = description.find(kScreenNumberKey);
    if (it == description.end()) return std::nullopt;
    if (const auto* id = std::get_if<std::uint32_t>(&it->second)) return *id;
    return std::nullopt;
}

}  // namespace

class HeadlessScreens::ScreenImpl final : public Screen {
public:
    ScreenImpl(ScriptedScreen script, std::shared_ptr<std::size_t> newer_queries)
        : m_script(std::move(script)), m_newer_queries(std::move(newer_queries)) {}

    Rect frame() const override { return m_script.frame; }
    Rect visible_frame() const override { return m_script.visible_frame; }
    double backing_scale_factor() const override { return m_script.backing_scale; }
    std::string localized_name() const override { return m_script.name; }
    DeviceDescription device_description() const override { return m_script.device_description; }

    EdgeInsets safe_area_insets() const override {
        // The counter is reached through a pointer, so a const query can still raise it.
        ++*m_newer_queries;
        return m_script.safe_area;
    }
    std::optional<Rect> auxiliary_top_left_area() const override {
        ++*m_newer_queries;
        return m_script.auxiliary_top_left;
    }
    std::optional<Rect> auxiliary_top_right_area() const override {
        ++*m_newer_queries;
        return m_script.auxiliary_top_right;
    }

    const ScriptedScreen& script() const { return m_script; }

private:
    ScriptedScreen m_script;
    std::shared_ptr<std::size_t> m_newer_queries;
};

ScriptedScreen builtin_display() {
    ScriptedScreen s;
    s.frame = {0, 0, 1440, 900};
    s.visible_frame = {0, 0, 1440, 875};
    s.backing_scale = 2;
    s.name = "Built-in Display";
    s.device_description = {{std::string(kScreenNumberKey), DeviceValue{std::uint32_t{1}}}};
    s.builtin = true;
    return s;
}

ScriptedScreen builtin_display_with_camera_housing() {
    ScriptedScreen s;
    s.frame = {0, 0, 1512, 982};
    s.visible_frame = {0, 0, 1512, 944};
    s.backing_scale = 2;
    s.name = "Built-in Display with Camera Housing";
    s.device_description = {{std::string(kScreenNumberKey), DeviceValue{std::uint32_t{1}}}};
    s.builtin = true;
    s.safe_area = {32, 0, 0, 0};
    // The housing takes the middle 196 points of the top edge.
    s.auxiliary_top_left = Rect{0, 950, 658, 32};
    // 658 + 196 = 854 is where the right area starts, and 854 + 658 = 1512 ends it at the screen's
    // edge; 982 - 32 = 950 is the lower edge of both areas.
    s.auxiliary_top_right = Rect{854, 950, 658, 32};
    return s;
}

ScriptedScreen external_display(Rect frame, std::string name, std::uint32_t display_id) {
    ScriptedScreen s;
    s.frame = frame;
    // Only the height shrinks, since y grows upwards and the menu bar is at the top: 1920 x 1080
    // at (1440, 0) gives (1440, 0, 1920, 1055).
    s.visible_frame = {frame.x, frame.y, frame.width, frame.height - 25};
    s.backing_scale = 1;
    s.name = std::move(name);
    s.device_description = {{std::string(kScreenNumberKey), DeviceValue{display_id}}};
    s.builtin = false;
    return s;
}

HeadlessScreens::HeadlessScreens(std::vector<ScriptedScreen> screens, OsVersion version)
    : m_version(version), m_newer_queries(std::make_shared<std::size_t>(0)) {
    for (auto& s : screens) m_screens.push_back(std::make_shared<ScreenImpl>(std::move(s), m_newer_queries));
}

HeadlessScreens::~HeadlessScreens() = default;

void HeadlessScreens::set_screens(std::vector<ScriptedScreen> screens) {
    m_screens.clear();
    for (auto& s : screens) m_screens.push_back(std::make_shared<ScreenImpl>(std::move(s), m_newer_queries));
    // Observers may add or remove observers while being notified.
    const auto observers = m_observers;
    // The lookup skips an observer that an earlier one has just removed; one added during this
    // round is first called at the next change.
    for (const auto& [id, fn] : observers) {
        if (m_observers.count(id) != 0) fn();
    }
}

void HeadlessScreens::set_main_screen(std::optional<std::size_t> index) {
    // Stored unchecked and tested in main_screen(), so index 1 falls back to the first screen
    // while only one is set and applies again once there are two.
    m_main = index;
}

void HeadlessScreens::set_operating_system_version(OsVersion version) {
    m_version = version;
}

std::size_t HeadlessScreens::newer_member_queries() const {
    return *m_newer_queries;
}

std::vector<ScreenRef> HeadlessScreens::screens() const {
    return {m_screens.begin(), m_screens.end()};
}

ScreenRef HeadlessScreens::main_screen() const {
    if (m_screens.empty()) return nullptr;
    if (m_main && *m_main < m_screens.size()) return m_screens[*m_main];
    return m_screens.front();
}

bool HeadlessScreens::display_is_builtin(std::uint32_t display_id) const {
    for (const auto& s : m_screens) {
        // An empty number equals no id, not even 0. When two screens carry the same id, the first
        // in the list decides.
        if (screen_number(s->script().device_description) == display_id) return s->script().builtin;
    }
    return false;
}

OsVersion HeadlessScreens::operating_system_version() const {
    return m_version;
}

ScreenSystem::ObserverId HeadlessScreens::add_screen_parameters_observer(std::function<void()> fn) {
    // Ids count up from 1 and the map is sorted by id, so observers run in the order they were
    // added.
    const ObserverId id = m_next_observer++;
    m_observers.emplace(id, std::move(fn));
    return id;
}

void HeadlessScreens::remove_screen_parameters_observer(ObserverId id) {
    m_observers.erase(id);
}

}  // namespace pb::appkit::headless
