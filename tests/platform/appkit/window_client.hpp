#pragma once
// A client of a window system as the overlay's controller is one: monitors
// for every mouse event, content views and cancel operations that write down
// what they are told, one line each, with the key window of that moment:
//   global left_mouse_down 300,380 button left clicks 1 flags 0 key 0
//   local 1 left_mouse_down 300,380 button left clicks 1 flags 0 key 1
//   view 1 mouse_down 300,380
//   cancel 1 key 1
// The same lines from two backends mean the controller was told the same.

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/windows.hpp"

namespace pb::appkit::testing {

inline const char* type_name(EventType t) {
    switch (t) {
        case EventType::left_mouse_down:
            return "left_mouse_down";
        case EventType::left_mouse_up:
            return "left_mouse_up";
        case EventType::right_mouse_down:
            return "right_mouse_down";
        case EventType::right_mouse_up:
            return "right_mouse_up";
        case EventType::mouse_moved:
            return "mouse_moved";
        case EventType::left_mouse_dragged:
            return "left_mouse_dragged";
        case EventType::right_mouse_dragged:
            return "right_mouse_dragged";
        case EventType::key_down:
            return "key_down";
        case EventType::other_mouse_down:
            return "other_mouse_down";
        case EventType::other_mouse_up:
            return "other_mouse_up";
        case EventType::other_mouse_dragged:
            return "other_mouse_dragged";
    }
    return "?";
}

inline const char* button_name(MouseButton b) {
    switch (b) {
        case MouseButton::left:
            return "left";
        case MouseButton::right:
            return "right";
        case MouseButton::other:
            break;
    }
    return "other";
}

inline std::string where(Point p) {
    return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
}

inline constexpr EventMask kEveryMouseEvent =
    event_mask(EventType::left_mouse_down) | event_mask(EventType::left_mouse_up) |
    event_mask(EventType::right_mouse_down) | event_mask(EventType::right_mouse_up) |
    event_mask(EventType::mouse_moved) | event_mask(EventType::left_mouse_dragged) |
    event_mask(EventType::right_mouse_dragged) | event_mask(EventType::other_mouse_down) |
    event_mask(EventType::other_mouse_up) | event_mask(EventType::other_mouse_dragged);

class Client {
public:
    explicit Client(WindowSystem& windows) : m_windows(windows) {}

    // Monitors for every mouse event, global and local; a local one passes
    // the event on unless `swallow` says otherwise.
    void watch() {
        m_windows.add_global_monitor(kEveryMouseEvent,
                                     [this](const Event& e) { told.push_back("global " + describe(e)); });
        m_windows.add_local_monitor(kEveryMouseEvent, [this](const Event& e) -> std::optional<Event> {
            told.push_back("local " + std::to_string(e.window.value_or(0)) + " " + describe(e));
            if (swallow && swallow(e)) return std::nullopt;
            return e;
        });
    }

    // A cancel operation that writes itself down.
    std::function<void()> cancel(int number) {
        return [this, number] { told.push_back("cancel " + std::to_string(number) + key()); };
    }

    std::string key() const {
        const auto k = m_windows.key_window();
        return " key " + std::to_string(k ? k->number() : 0);
    }

    std::string describe(const Event& e) const {
        return std::string(type_name(e.type)) + " " + where(e.location) + " button " + button_name(e.button) +
               " clicks " + std::to_string(e.click_count) + " flags " + std::to_string(e.modifier_flags) +
               key();
    }

    // Whether a line starts with `prefix`.
    bool heard(const std::string& prefix) const {
        for (const auto& line : told)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }

    std::vector<std::string> told;
    std::function<bool(const Event&)> swallow;

private:
    WindowSystem& m_windows;
};

// A content view that writes down the mouse events it is handed.
class RecordingView : public View {
public:
    RecordingView(std::vector<std::string>& told, int number) : m_told(told), m_number(number) {}

    void mouse_down(const Event& e) override { note("mouse_down", e); }
    void mouse_dragged(const Event& e) override { note("mouse_dragged", e); }
    void mouse_up(const Event& e) override { note("mouse_up", e); }
    void right_mouse_down(const Event& e) override { note("right_mouse_down", e); }
    void right_mouse_up(const Event& e) override { note("right_mouse_up", e); }
    void other_mouse_down(const Event& e) override { note("other_mouse_down", e); }
    void other_mouse_up(const Event& e) override { note("other_mouse_up", e); }

    // What the view does at a press, after writing it down.
    std::function<void(const Event&)> on_press;

private:
    void note(const char* what, const Event& e) {
        m_told.push_back("view " + std::to_string(m_number) + " " + what + " " + where(e.location));
        if (on_press && is_mouse_down(e.type)) on_press(e);
    }

    std::vector<std::string>& m_told;
    int m_number;
};

}  // namespace pb::appkit::testing
