#pragma once
// What every window system keeps the same way, whatever shows its windows:
// the windows with their frame, alpha, order, content and cancel operation;
// the key window; the press under way with its window and view; the event
// monitors and the delivery of an event to them and to a view; animation
// groups along the platform's curves on the main queue's clock.
//
// Writing a backend. Subclass WindowCore (made with std::make_shared) and
// CoreWindow, and implement the hooks: make a window, show what its frame,
// alpha, order and content became, make it key, beep. Feed the pointer in
// through press(), drag(), release() and move(); let the public window
// system class derive from CoreWindowSystem and add what only it does
// (the pointer's place, context menus).
//
// Delivery: an event for one of our windows goes to the local monitors,
// then to the view that took the press (drags and the release too, also
// when the window's content was replaced meanwhile); an event for no window
// of ours goes to the global monitors. Never both. A left press in a window
// that may become key makes it key before the monitors hear it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/appkit/windows.hpp"

namespace pb::appkit {

class WindowCore;

enum class Ordering : std::uint8_t { front, front_regardless };

class CoreWindow : public Window {
public:
    CoreWindow(std::shared_ptr<WindowCore> core, int number, WindowStyle style);
    ~CoreWindow() override;

    int number() const final { return m_number; }
    const WindowStyle& style() const final { return m_style; }

    Rect frame() const final;
    void set_frame(const Rect& frame, bool display) final;
    double alpha() const final;
    void set_alpha(double alpha) final;

    void order_front() final { bring_front(Ordering::front); }
    void order_front_regardless() final { bring_front(Ordering::front_regardless); }
    void order_out() final;
    bool is_visible() const final;

    void make_key() final;
    bool is_key() const final;

    void set_content_view(std::shared_ptr<View> view) final;
    std::shared_ptr<View> content_view() const final { return m_content; }
    void set_cancel_operation(std::function<void()> fn) final { m_cancel = std::move(fn); }

    // Escape while key: the cancel operation, else a beep.
    void cancel();

    // Starts animations from the values of this moment.
    void animate(const AnimationGroup& group, const std::optional<std::pair<Rect, bool>>& frame,
                 const std::optional<double>& alpha);
    // Ends the animations that are over; false once none runs.
    bool step();

    // Whether the window is on screen and takes the pointer at `p`.
    virtual bool takes_pointer_at(Point p) const;

protected:
    WindowCore& core() const { return *m_core; }
    // The frame animation under way.
    const std::optional<Animation<Rect>>& frame_animation() const { return m_frame_animation; }
    // Gives up the key window, where the backend must do so before its own
    // parts go (the base destructor does it too).
    void resign_key();

    // What the backend shows of each change, after the state changed.
    virtual void frame_set(const Rect& frame, bool display) = 0;
    virtual void alpha_set(double alpha) = 0;
    virtual void ordered_front(Ordering how) = 0;
    virtual void ordered_out() = 0;
    virtual void became_key(bool was_key) = 0;
    virtual void content_set() = 0;
    virtual void animated(const AnimationGroup& group, const std::optional<std::pair<Rect, bool>>& frame,
                          const std::optional<double>& alpha) = 0;
    // An animation step: the frame and alpha of this moment.
    virtual void stepped() {}
    virtual void beep() = 0;

private:
    void bring_front(Ordering how);

    std::shared_ptr<WindowCore> m_core;
    int m_number;
    WindowStyle m_style;
    Rect m_frame;
    double m_alpha = 1;
    std::optional<Animation<Rect>> m_frame_animation;
    std::optional<Animation<double>> m_alpha_animation;
    std::shared_ptr<View> m_content;
    std::function<void()> m_cancel;
};

class WindowCore : public std::enable_shared_from_this<WindowCore> {
public:
    using MonitorId = WindowSystem::MonitorId;

    // Time and completions run on `queue`, which must outlive this object.
    explicit WindowCore(MainQueue& queue) : m_queue(queue) {}
    virtual ~WindowCore() = default;
    WindowCore(const WindowCore&) = delete;
    WindowCore& operator=(const WindowCore&) = delete;

    MainQueue& queue() const { return m_queue; }

    std::shared_ptr<CoreWindow> create_window(const WindowStyle& style);
    // The window with this number while it exists.
    std::shared_ptr<CoreWindow> find(int number) const;
    // Every living window, in creation order.
    std::vector<std::shared_ptr<CoreWindow>> windows() const;
    // Ordered-in windows, back to front.
    const std::vector<int>& order() const { return m_order; }
    // The frontmost window that takes the pointer at `p`.
    std::shared_ptr<CoreWindow> window_at(Point p) const;

    std::shared_ptr<CoreWindow> key_window() const { return m_key != 0 ? find(m_key) : nullptr; }
    int key() const { return m_key; }
    void set_key(int number);

    MonitorId add_global_monitor(EventMask mask, WindowSystem::GlobalHandler handler);
    MonitorId add_local_monitor(EventMask mask, WindowSystem::LocalHandler handler);
    // An event outside our windows: the global monitors.
    void deliver_global(const Event& event) const;
    // An event for `target` (none: outside our windows).
    void deliver(const std::shared_ptr<CoreWindow>& target, Event event);

    // The press path. A press over `target` (none: outside our windows)
    // ends a press still held first; drags and the release go where the
    // press went, and nowhere when its window is gone meanwhile.
    void press(const std::shared_ptr<CoreWindow>& target, Event event);
    void drag(Event event);
    void release(Event event);
    // Motion with no button held.
    void move(const std::shared_ptr<CoreWindow>& target, Event event) { deliver(target, event); }
    std::optional<MouseButton> held_button() const;
    // Forgets the press (something else took the pointer).
    void end_press();

    void run_animation_group(const AnimationGroup& group, const std::function<void(Animator&)>& changes,
                             std::function<void()> completion);
    // One step of every running animation; false once none runs.
    bool step_animations();

protected:
    virtual std::shared_ptr<CoreWindow> make_window(int number, const WindowStyle& style) = 0;
    virtual void key_changed() {}
    // Animations began that the backend must step.
    virtual void animations_started() {}

private:
    friend class CoreWindow;

    MainQueue& m_queue;
    int m_next_number = 1;
    std::vector<std::weak_ptr<CoreWindow>> m_windows;
    std::vector<int> m_order;
    int m_key = 0;

    struct Press {
        MouseButton button;
        bool ours;
        std::weak_ptr<CoreWindow> window;
        std::shared_ptr<View> view;
    };
    std::optional<Press> m_press;

    struct Global {
        EventMask mask;
        WindowSystem::GlobalHandler handler;
    };
    struct Local {
        EventMask mask;
        WindowSystem::LocalHandler handler;
    };
    std::vector<Global> m_globals;
    std::vector<Local> m_locals;
    MonitorId m_next_monitor = 1;
};

// The window system's operations that the core answers alone.
class CoreWindowSystem : public WindowSystem {
public:
    explicit CoreWindowSystem(std::shared_ptr<WindowCore> core) : m_core(std::move(core)) {}

    // Every living window, in creation order.
    std::vector<WindowRef> windows() const;

    WindowRef create_window(const WindowStyle& style) override { return m_core->create_window(style); }
    WindowRef key_window() const override { return m_core->key_window(); }
    MonitorId add_global_monitor(EventMask mask, GlobalHandler handler) override {
        return m_core->add_global_monitor(mask, std::move(handler));
    }
    MonitorId add_local_monitor(EventMask mask, LocalHandler handler) override {
        return m_core->add_local_monitor(mask, std::move(handler));
    }
    void run_animation_group(const AnimationGroup& group, const std::function<void(Animator&)>& changes,
                             std::function<void()> completion) override {
        m_core->run_animation_group(group, changes, std::move(completion));
    }

private:
    std::shared_ptr<WindowCore> m_core;
};

}  // namespace pb::appkit
