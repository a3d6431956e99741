#pragma once
// Mouse events as the window system delivers them: the event type (the
// platform's raw numbers), where it happened in global screen coordinates
// (y up), which button and the modifier flags held.

#include <cstdint>
#include <optional>

#include "platform/appkit/geometry.hpp"

namespace pb::appkit {

enum class EventType : std::uint8_t {
    left_mouse_down = 1,
    left_mouse_up = 2,
    right_mouse_down = 3,
    right_mouse_up = 4,
    mouse_moved = 5,
    left_mouse_dragged = 6,
    right_mouse_dragged = 7,
    key_down = 10,
    other_mouse_down = 25,
    other_mouse_up = 26,
    other_mouse_dragged = 27,
};

using EventMask = std::uint64_t;

constexpr EventMask event_mask(EventType type) {
    return EventMask{1} << static_cast<unsigned>(type);
}
constexpr bool mask_matches(EventMask mask, EventType type) {
    return (mask & event_mask(type)) != 0;
}

// Mouse moved, left dragged, right dragged.
inline constexpr EventMask kPointerMovedMask = event_mask(EventType::mouse_moved) |
                                               event_mask(EventType::left_mouse_dragged) |
                                               event_mask(EventType::right_mouse_dragged);
// Left, right and other mouse down.
inline constexpr EventMask kMouseDownMask = event_mask(EventType::left_mouse_down) |
                                            event_mask(EventType::right_mouse_down) |
                                            event_mask(EventType::other_mouse_down);

// The Control key in an event's modifier flags.
inline constexpr std::uint64_t kModifierFlagControl = 0x40000;

enum class MouseButton : std::uint8_t { left = 0, right = 1, other = 2 };

struct Event {
    EventType type = EventType::mouse_moved;
    // Global screen coordinates, y up.
    Point location;
    MouseButton button = MouseButton::left;
    std::uint64_t modifier_flags = 0;
    int click_count = 0;
    // The number of the window the event goes to; none for an event outside
    // the application's windows.
    std::optional<int> window;
};

bool is_mouse_down(EventType type);
bool is_mouse_up(EventType type);
bool is_mouse_dragged(EventType type);
// The down, up and dragged event types of a button.
EventType mouse_down_type(MouseButton button);
EventType mouse_up_type(MouseButton button);
EventType mouse_dragged_type(MouseButton button);

}  // namespace pb::appkit
