/*
 * Sorts mouse event types into down, up and dragged, and goes the other way from a button to its
 * event type. The two directions agree: is_mouse_down() holds for whatever mouse_down_type()
 * returns.
 */
#include "platform/appkit/events.hpp"

namespace pb::appkit {

bool is_mouse_down(EventType t) {
    return t == EventType::left_mouse_down || t == EventType::right_mouse_down ||
           t == EventType::other_mouse_down;
}

bool is_mouse_up(EventType t) {
    return t == EventType::left_mouse_up || t == EventType::right_mouse_up || t == EventType::other_mouse_up;
}

// A plain mouse_moved does not count, since it comes with no button held.
bool is_mouse_dragged(EventType t) {
    return t == EventType::left_mouse_dragged || t == EventType::right_mouse_dragged ||
           t == EventType::other_mouse_dragged;
}

// Left breaks out to the final return, so a value outside the three buttons also yields the left
// type. Right gives right_mouse_down, raw number 3.
EventType mouse_down_type(MouseButton b) {
    switch (b) {
        case MouseButton::right:
            return EventType::right_mouse_down;
        case MouseButton::other:
            return EventType::other_mouse_down;
        case MouseButton::left:
            break;
    }
    return EventType::left_mouse_down;
}

EventType mouse_up_type(MouseButton b) {
    switch (b) {
        case MouseButton::right:
            return EventType::right_mouse_up;
        case MouseButton::other:
            return EventType::other_mouse_up;
        case MouseButton::left:
            break;
    }
    return EventType::left_mouse_up;
}

EventType mouse_dragged_type(MouseButton b) {
    switch (b) {
        case MouseButton::right:
            return EventType::right_mouse_dragged;
        case MouseButton::other:
            return EventType::other_mouse_dragged;
        case MouseButton::left:
            break;
    }
    return EventType::left_mouse_dragged;
}

}  // namespace pb::appkit
