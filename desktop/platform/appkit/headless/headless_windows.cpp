/*
 * Adds recording and hand-driven input to the shared window core. The core keeps the order, key
 * window, presses and animations, and calls the hooks overridden here, which write the changes as
 * JSON lines to the sink. The system and its windows share one State, which is the core itself
 * plus the sink, pointer, open menu and beep count. The input methods build an event from that
 * state and pass it to the core for routing. A context menu stays in the state until an item is
 * chosen or it is closed.
 */
#include "platform/appkit/headless/headless_windows.hpp"

#include <algorithm>
#include <utility>

#include "core/json/writer.hpp"

namespace pb::appkit::headless {

namespace {

const char* timing_name(AnimationTiming timing) {
    switch (timing) {
        case AnimationTiming::ease_in:
            return "ease_in";
        case AnimationTiming::ease_out:
            return "ease_out";
        case AnimationTiming::linear:
            break;
    }
    return "linear";
}

// Writes into the object the caller has open and leaves it open, so more keys can follow.
void write_rect(json::Writer& w, const Rect& r) {
    w.key("x").number(r.x).key("y").number(r.y).key("width").number(r.width).key("height").number(r.height);
}

}  // namespace

// Must be owned by a shared_ptr: make_window() takes shared_from_this() and casts it down to give
// each window the full State.
struct HeadlessWindows::State final : WindowCore {
    explicit State(MainQueue& q) : WindowCore(q) {}

    Sink sink;
    Point pointer;

    struct OpenMenu {
        Menu menu;
        std::function<void()> completion;
    };
    std::optional<OpenMenu> menu;
    std::size_t beeps = 0;

    void record(std::string line) const {
        if (sink) sink(line);
    }

    void beep(int number) {
        // Counted even when no sink is set.
        ++beeps;
        json::Writer w;
        w.begin_object().key("panel").integer(number).key("op").string("beep").end_object();
        record(std::move(w).take());
    }

    // Button and click count come from the press in progress; without one they keep the Event
    // defaults. The type is not set here: the core fills it in for presses, drags and releases.
    Event pointer_event(Point at) const {
        Event e;
        e.location = at;
        if (const auto button = held_button()) {
            e.button = *button;
            e.click_count = 1;
        }
        return e;
    }

    std::shared_ptr<CoreWindow> make_window(int number, const WindowStyle& style) override;
};

namespace {

// A window kept as recorded state: each change is one line to the sink.
class HeadlessWindow final : public CoreWindow {
public:
    // The base is initialised before the member, so it gets a copy of the pointer and the member
    // then takes the original.
    HeadlessWindow(std::shared_ptr<HeadlessWindows::State> state, int number, WindowStyle style)
        : CoreWindow(state, number, std::move(style)), m_state(std::move(state)) {}

private:
    // This and the hooks below run after the base has stored the change, so they only report it.
    void frame_set(const Rect& frame, bool display) override {
        json::Writer w = line("set_frame");
        write_rect(w, frame);
        w.key("display").boolean(display).end_object();
        m_state->record(std::move(w).take());
    }

    void alpha_set(double alpha) override {
        json::Writer w = line("set_alpha");
        w.key("alpha").number(alpha).end_object();
        m_state->record(std::move(w).take());
    }

    void ordered_front(Ordering how) override {
        simple(how == Ordering::front ? "order_front" : "order_front_regardless");
    }
    void ordered_out() override { simple("order_out"); }
    void became_key(bool) override {}
    void content_set() override { simple("set_content"); }
    void beep() override { m_state->beep(number()); }

    // One line covers the whole change. It carries the target values, not the start or the steps
    // between, and a property that is not animated has no key: a fade alone writes "alpha" but no
    // "x" or "display".
    void animated(const AnimationGroup& group, const std::optional<std::pair<Rect, bool>>& frame,
                  const std::optional<double>& alpha) override {
        json::Writer w = line("animate");
        w.key("duration").number(group.duration).key("timing").string(timing_name(group.timing));
        if (frame) {
            write_rect(w, frame->first);
            w.key("display").boolean(frame->second);
        }
        if (alpha) w.key("alpha").number(*alpha);
        w.end_object();
        m_state->record(std::move(w).take());
    }

    // The returned writer has its object still open; the caller adds its own keys and must end the
    // object before taking the text.
    json::Writer line(const char* op) const {
        json::Writer w;
        w.begin_object().key("panel").integer(number()).key("op").string(op);
        return w;
    }

    void simple(const char* op) const {
        json::Writer w = line(op);
        w.end_object();
        m_state->record(std::move(w).take());
    }

    // The sink outlives the window system when a window does.
    std::shared_ptr<HeadlessWindows::State> m_state;
};

}  // namespace

std::shared_ptr<CoreWindow> HeadlessWindows::State::make_window(int number, const WindowStyle& style) {
    auto self = std::static_pointer_cast<State>(shared_from_this());
    auto window = std::make_shared<HeadlessWindow>(self, number, style);
    json::Writer w;
    w.begin_object().key("panel").integer(number).key("op").string("create");
    w.key("title").string(style.title);
    w.key("style").unsigned_integer(style.style_mask);
    w.key("level").integer(style.level);
    w.key("behaviour").unsigned_integer(style.collection_behavior);
    w.key("opaque").boolean(style.opaque);
    w.key("shadow").boolean(style.has_shadow);
    w.key("ignores_mouse").boolean(style.ignores_mouse_events);
    w.end_object();
    record(std::move(w).take());
    return window;
}

HeadlessWindows::HeadlessWindows(MainQueue& queue) : HeadlessWindows(std::make_shared<State>(queue)) {}

// Takes a ready State so that the base and m_state point to the same object.
HeadlessWindows::HeadlessWindows(std::shared_ptr<State> state)
    : CoreWindowSystem(state), m_state(std::move(state)) {}

HeadlessWindows::~HeadlessWindows() = default;

void HeadlessWindows::set_sink(Sink sink) {
    m_state->sink = std::move(sink);
}

WindowRef HeadlessWindows::window(int number) const {
    return m_state->find(number);
}

Point HeadlessWindows::mouse_location() const {
    return m_state->pointer;
}

void HeadlessWindows::pop_up_context_menu(Menu menu, const Event& event, View&,
                                          std::function<void()> completion) {
    // One menu at a time: an earlier one is dismissed first.
    close_menu();
    json::Writer w;
    w.begin_object().key("context-menu").begin_object();
    w.key("x").number(event.location.x).key("y").number(event.location.y);
    w.key("items").begin_array();
    for (const auto& item : menu.items) {
        w.begin_object();
        if (item.separator)
            w.key("separator").boolean(true);
        else
            w.key("title").string(item.title).key("enabled").boolean(item.enabled);
        w.end_object();
    }
    w.end_array().end_object().end_object();
    m_state->record(std::move(w).take());
    // Moved only now, because the loop above still reads the items. The completion stays with the
    // menu until it is chosen from or closed.
    m_state->menu = State::OpenMenu{std::move(menu), std::move(completion)};
}

bool HeadlessWindows::menu_open() const {
    return m_state->menu.has_value();
}

// The pointer is good only while this menu stays open; choosing, closing or opening another one
// ends it.
const Menu* HeadlessWindows::open_menu() const {
    return m_state->menu ? &m_state->menu->menu : nullptr;
}

// Separators and disabled items are passed over, so of two items with the same title, the first
// disabled, the second is chosen. When nothing matches, the menu stays open.
bool HeadlessWindows::choose_menu_item(const std::string& title) {
    if (!m_state->menu) return false;
    const auto chosen = [&](const MenuItem& item) {
        return !item.separator && item.enabled && item.title == title;
    };
    const auto& items = m_state->menu->menu.items;
    const auto it = std::find_if(items.begin(), items.end(), chosen);
    if (it == items.end()) return false;
    // A copy, because the list that holds the item is moved away next.
    const MenuItem item = *it;
    // Taken out first: the action or the completion may open another menu.
    State::OpenMenu open = std::move(*m_state->menu);
    m_state->menu.reset();
    if (item.action) item.action(item);
    if (open.completion) open.completion();
    return true;
}

bool HeadlessWindows::close_menu() {
    if (!m_state->menu) return false;
    State::OpenMenu open = std::move(*m_state->menu);
    // Cleared before the completion runs, so menu_open() is already false there and a menu opened
    // by the completion is kept.
    m_state->menu.reset();
    if (open.completion) open.completion();
    return true;
}

// False means only that the window does not exist. Escape goes to whichever window is key after
// make_key(): if window 2 cannot become key while window 1 is key, window 1 is cancelled.
bool HeadlessWindows::escape(int number) {
    auto target = m_state->find(number);
    if (!target) return false;
    target->make_key();
    // A window that cannot become key leaves the key window as it was; with
    // none, the beep is the target's.
    if (!escape_key()) m_state->beep(number);
    return true;
}

bool HeadlessWindows::escape_key() {
    auto key = m_state->key_window();
    if (!key) return false;
    key->cancel();
    return true;
}

std::size_t HeadlessWindows::beeps() const {
    return m_state->beeps;
}

void HeadlessWindows::move_pointer(Point to) {
    // Stored before the event goes out, so a handler that asks for mouse_location() gets the new
    // point.
    m_state->pointer = to;
    Event e = m_state->pointer_event(to);
    if (m_state->held_button())
        m_state->drag(e);
    else
        m_state->move(m_state->window_at(to), e);
}

void HeadlessWindows::press(Point at, MouseButton button, std::uint64_t modifier_flags) {
    // A press while another button is held releases that one first.
    if (m_state->held_button()) release(m_state->pointer);
    // From (0, 0), a press at (10, 10) sends a move and then the press; a press where the pointer
    // already is sends no move.
    if (!(at == m_state->pointer)) move_pointer(at);
    Event e = m_state->pointer_event(at);
    e.button = button;
    e.modifier_flags = modifier_flags;
    e.click_count = 1;
    m_state->press(m_state->window_at(at), e);
}

void HeadlessWindows::release(Point at) {
    // Without a press nothing happens, and the pointer stays where it was.
    if (!m_state->held_button()) return;
    // The button is still held here, so the way to the release point is sent as a drag.
    if (!(at == m_state->pointer)) move_pointer(at);
    m_state->release(m_state->pointer_event(at));
}

}  // namespace pb::appkit::headless
