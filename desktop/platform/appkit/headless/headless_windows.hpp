#pragma once
// Headless windows: every window, its frame, alpha, order and content kept as
// recorded state, each operation written as one JSON line to a sink; a
// pointer, buttons and Escape driven by hand; animations along the
// platform's timing curves on the main queue's virtual clock; context menus
// that stay open until they are told to choose or close.
//
// Event routing: an event goes to the topmost visible window under the
// pointer that takes mouse events (the drags and the release of a press go
// to the window and view that took the press). Local monitors see an event
// that goes to one of these windows, global monitors every other, never
// both, and always before the window's view. A left press in a window that
// may become key makes it key first (not a right or other press: a context
// menu takes the keyboard then).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/appkit/window_core.hpp"

namespace pb::appkit::headless {

using appkit::timing_value;

class HeadlessWindows final : public CoreWindowSystem {
public:
    using Sink = std::function<void(const std::string&)>;

    // Time and completions run on `queue`, which must outlive this object.
    explicit HeadlessWindows(MainQueue& queue);
    ~HeadlessWindows() override;

    HeadlessWindows(const HeadlessWindows&) = delete;
    HeadlessWindows& operator=(const HeadlessWindows&) = delete;

    // Where the operation lines go ({"panel":1,"op":"create",...}); none
    // drops them.
    void set_sink(Sink sink);

    // The window with this number while it exists.
    WindowRef window(int number) const;

    // Pointer input. move_pointer sends a drag while a button is down, else a
    // move; press and release move the pointer there first.
    void move_pointer(Point to);
    void press(Point at, MouseButton button, std::uint64_t modifier_flags = 0);
    void release(Point at);

    // Makes the window key (when it can become key) and sends it Escape:
    // its cancel operation, else a beep ({"panel":N,"op":"beep"}). False
    // when no such window exists.
    bool escape(int number);
    // Escape on the keyboard: it goes to the key window, as escape() does;
    // false when none of ours is key (the key goes to another application).
    bool escape_key();
    std::size_t beeps() const;

    // The open context menu.
    bool menu_open() const;
    const Menu* open_menu() const;
    // Runs the enabled item with this title, then the completion; false
    // when no menu is open or no enabled item has that title.
    bool choose_menu_item(const std::string& title);
    // Dismisses the menu; false when none is open.
    bool close_menu();

    Point mouse_location() const override;
    void pop_up_context_menu(Menu menu, const Event& event, View& view,
                             std::function<void()> completion) override;

    struct State;

private:
    explicit HeadlessWindows(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

}  // namespace pb::appkit::headless
