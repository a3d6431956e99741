#pragma once
// The window system's windows and what goes with them: borderless panels
// and click-through windows with their frame, alpha and order; the key window
// and its cancel operation (Escape); content views that receive mouse events;
// the pointer and event monitors; animation groups over frame and alpha; and
// context menus.
//
// Frames are global screen coordinates, y up (platform/appkit/geometry.hpp).
// Everything here is used on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/events.hpp"
#include "platform/appkit/geometry.hpp"

namespace pb::appkit {

// Raw values of the platform's style masks, levels and collection behaviours.
inline constexpr std::uint64_t kStyleMaskBorderless = 0;
inline constexpr std::uint64_t kStyleMaskNonactivatingPanel = 128;
inline constexpr int kBackingStoreBuffered = 2;
inline constexpr int kStatusWindowLevel = 25;
inline constexpr std::uint64_t kCollectionCanJoinAllSpaces = 1;
inline constexpr std::uint64_t kCollectionTransient = 8;
inline constexpr std::uint64_t kCollectionIgnoresCycle = 64;
inline constexpr std::uint64_t kCollectionFullScreenAuxiliary = 256;

// What a window is made with. The platform sets these one by one after
// creating the window; here they are given at creation and stay.
struct WindowStyle {
    std::string title;
    Rect content_rect;
    std::uint64_t style_mask = kStyleMaskBorderless;
    int backing = kBackingStoreBuffered;
    bool defer = false;
    bool opaque = true;
    bool has_shadow = true;
    bool clear_background = false;
    bool floating_panel = false;
    bool hides_on_deactivate = false;
    bool becomes_key_only_if_needed = false;
    bool released_when_closed = true;
    bool sharing_none = false;
    std::uint64_t collection_behavior = 0;
    int level = 0;
    // Mouse events pass through the window to whatever lies below.
    bool ignores_mouse_events = false;
    bool can_become_key = true;
    bool can_become_main = true;
};

// A window's content. Mouse events reach it with global locations; the view
// that took a press gets the drags and the release of that press, also when
// the window's content was replaced meanwhile.
class View {
public:
    virtual ~View() = default;

    virtual void mouse_down(const Event&) {}
    virtual void mouse_dragged(const Event&) {}
    virtual void mouse_up(const Event&) {}
    virtual void right_mouse_down(const Event&) {}
    virtual void right_mouse_up(const Event&) {}
    virtual void other_mouse_down(const Event&) {}
    virtual void other_mouse_up(const Event&) {}
};

class Window {
public:
    virtual ~Window() = default;

    // The window's number: creation order in the process, from 1.
    virtual int number() const = 0;
    virtual const WindowStyle& style() const = 0;

    // The frame at this moment, also in the middle of an animation.
    virtual Rect frame() const = 0;
    // Ends any frame animation of this window.
    virtual void set_frame(const Rect& frame, bool display) = 0;
    virtual double alpha() const = 0;
    // Ends any alpha animation of this window.
    virtual void set_alpha(double alpha) = 0;

    virtual void order_front() = 0;
    // Orders the window front without activating the application.
    virtual void order_front_regardless() = 0;
    virtual void order_out() = 0;
    virtual bool is_visible() const = 0;

    // Makes the window key when its style lets it become key.
    virtual void make_key() = 0;
    virtual bool is_key() const = 0;

    virtual void set_content_view(std::shared_ptr<View> view) = 0;
    virtual std::shared_ptr<View> content_view() const = 0;

    // What the window does on its cancel operation (Escape while key) in
    // place of the platform's default, which beeps. An empty function
    // restores the default.
    virtual void set_cancel_operation(std::function<void()> fn) = 0;
};

using WindowRef = std::shared_ptr<Window>;

// Hands a mouse event to the view's method for its type; other events are
// dropped.
void deliver_mouse_event(View& view, const Event& event);

enum class AnimationTiming : std::uint8_t { linear, ease_in, ease_out };

// The platform's ease-in (0.42, 0, 1, 1) and ease-out (0, 0, 0.58, 1)
// cubic curves; linear is the identity. `progress` is clamped into [0, 1].
double timing_value(AnimationTiming timing, double progress);

// A frame or an alpha on its way from `from` to `to`: `duration` seconds of
// uptime from `start`, along `timing`.
template <class T>
struct Animation {
    T from;
    T to;
    double start = 0;
    double duration = 0;
    AnimationTiming timing = AnimationTiming::linear;
};

// The animation's value at uptime `now`; `to` once it is over.
double animated_value(const Animation<double>& animation, double now);
Rect animated_value(const Animation<Rect>& animation, double now);

struct AnimationGroup {
    double duration = 0.25;
    AnimationTiming timing = AnimationTiming::linear;
};

// The animator proxies of one animation group: frame and alpha changes made
// through it move there over the group's duration.
class Animator {
public:
    virtual ~Animator() = default;
    virtual void set_frame(Window& window, const Rect& frame, bool display) = 0;
    virtual void set_alpha(Window& window, double alpha) = 0;
};

// An animator that only collects one group's changes, per window in the
// order the windows were first touched; the backend then animates each.
// `W` is the backend's window type.
template <class W>
class CollectingAnimator final : public Animator {
public:
    struct Change {
        W* window;
        std::optional<std::pair<Rect, bool>> frame;  // and whether to display it
        std::optional<double> alpha;
    };

    void set_frame(Window& window, const Rect& frame, bool display) override {
        change(window).frame = std::make_pair(frame, display);
    }
    void set_alpha(Window& window, double alpha) override { change(window).alpha = alpha; }

    std::vector<Change> changes;

private:
    Change& change(Window& window) {
        auto* w = &static_cast<W&>(window);
        for (auto& c : changes)
            if (c.window == w) return c;
        changes.push_back(Change{w, std::nullopt, std::nullopt});
        return changes.back();
    }
};

struct MenuItem {
    std::string title;
    bool enabled = true;
    // The item's action, bound to its target by the caller; none for an item
    // without one.
    std::function<void(const MenuItem&)> action;
    std::optional<std::string> represented_object;
    std::string key_equivalent;
    bool separator = false;

    static MenuItem separator_item() {
        MenuItem item;
        item.separator = true;
        item.enabled = false;
        return item;
    }
};

struct Menu {
    // Off: each item's enabled flag is used as set.
    bool autoenables_items = true;
    std::vector<MenuItem> items;
};

class WindowSystem {
public:
    using MonitorId = std::uint64_t;
    using GlobalHandler = std::function<void(const Event&)>;
    // Returns the event to deliver, or none to swallow it.
    using LocalHandler = std::function<std::optional<Event>(const Event&)>;

    virtual ~WindowSystem() = default;

    virtual WindowRef create_window(const WindowStyle& style) = 0;
    virtual WindowRef key_window() const = 0;

    // The pointer in global screen coordinates, y up.
    virtual Point mouse_location() const = 0;

    // Global monitors see events that go to other applications (here: to no
    // window of ours); local monitors see those that go to our windows,
    // before the window does. Monitors stay installed.
    virtual MonitorId add_global_monitor(EventMask mask, GlobalHandler handler) = 0;
    virtual MonitorId add_local_monitor(EventMask mask, LocalHandler handler) = 0;

    // Runs `changes` with the group's animator; `completion`, when given,
    // runs once as main-queue work when the group's duration is over, also
    // when a later change took over meanwhile.
    virtual void run_animation_group(const AnimationGroup& group,
                                     const std::function<void(Animator&)>& changes,
                                     std::function<void()> completion) = 0;

    // Shows `menu` for `event` over `view`. The menu runs on its own: main-
    // queue work and monitors go on while it is open. `completion` runs once
    // when it closes, after the chosen item's action or on dismissal.
    virtual void pop_up_context_menu(Menu menu, const Event& event, View& view,
                                     std::function<void()> completion) = 0;

    // The screen edges along which the caller watches the pointer (thin
    // rectangles in global points); empty when it watches none. A window
    // system that sees the pointer only over windows uses it to see the
    // pointer there too; others ignore it.
    virtual void set_sensed_edges(std::vector<Rect> edges) { (void)edges; }
    // Where the pointer matters to the caller while none of its windows is
    // shown: the edges and what lies near them (rectangles in global points).
    // A window system may leave the pointer unfollowed elsewhere meanwhile;
    // the caller's monitors then hear no move until it enters one.
    virtual void set_sensed_areas(std::vector<Rect> areas) { (void)areas; }
    // Whether the pointer matters to the caller everywhere while one of its
    // windows is shown (so at first). When not, only in the sensed areas and
    // over its windows: a window system may leave it unfollowed elsewhere,
    // and mouse_location() still answers where it is.
    virtual void set_pointer_followed_while_shown(bool followed) { (void)followed; }
};

// The process-wide window system, installed once at start-up by the
// executable (or a test) before it is used. window_system() asserts that one
// is installed.
void install_window_system(WindowSystem& system);
WindowSystem& window_system();
bool has_window_system();

}  // namespace pb::appkit
