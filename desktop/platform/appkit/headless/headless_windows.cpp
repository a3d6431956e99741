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

void write_rect(json::Writer& w, const Rect& r) {
    w.key("x").number(r.x).key("y").number(r.y).key("width").number(r.width).key("height").number(r.height);
}

class HeadlessWindow;

}  // namespace

struct HeadlessWindows::State {
    explicit State(MainQueue& q) : queue(q) {}

    MainQueue& queue;
    Sink sink;
    int next_number = 1;
    std::vector<std::weak_ptr<HeadlessWindow>> windows;
    // Visible windows, back to front.
    std::vector<int> order;
    int key = 0;
    Point pointer;

    std::optional<MouseButton> button;
    std::weak_ptr<HeadlessWindow> press_window;
    std::shared_ptr<View> press_view;

    struct Global {
        EventMask mask;
        GlobalHandler handler;
    };
    struct Local {
        EventMask mask;
        LocalHandler handler;
    };
    std::vector<Global> globals;
    std::vector<Local> locals;
    MonitorId next_monitor = 1;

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
        ++beeps;
        json::Writer w;
        w.begin_object().key("panel").integer(number).key("op").string("beep").end_object();
        record(std::move(w).take());
    }

    std::shared_ptr<HeadlessWindow> find(int number) const;
};

namespace {

class HeadlessWindow final : public Window {
public:
    HeadlessWindow(std::shared_ptr<HeadlessWindows::State> state, int number, WindowStyle style)
        : m_state(std::move(state)),
          m_number(number),
          m_style(std::move(style)),
          m_frame(m_style.content_rect) {}

    ~HeadlessWindow() override {
        auto& order = m_state->order;
        order.erase(std::remove(order.begin(), order.end(), m_number), order.end());
        if (m_state->key == m_number) m_state->key = 0;
    }

    int number() const override { return m_number; }
    const WindowStyle& style() const override { return m_style; }

    Rect frame() const override {
        if (!m_frame_animation) return m_frame;
        return animated_value(*m_frame_animation, m_state->queue.uptime());
    }

    void set_frame(const Rect& frame, bool display) override {
        m_frame_animation.reset();
        m_frame = frame;
        json::Writer w = line("set_frame");
        write_rect(w, frame);
        w.key("display").boolean(display).end_object();
        m_state->record(std::move(w).take());
    }

    double alpha() const override {
        if (!m_alpha_animation) return m_alpha;
        return animated_value(*m_alpha_animation, m_state->queue.uptime());
    }

    void set_alpha(double alpha) override {
        m_alpha_animation.reset();
        m_alpha = alpha;
        json::Writer w = line("set_alpha");
        w.key("alpha").number(alpha).end_object();
        m_state->record(std::move(w).take());
    }

    void order_front() override { bring_front("order_front"); }
    void order_front_regardless() override { bring_front("order_front_regardless"); }

    void order_out() override {
        auto& order = m_state->order;
        order.erase(std::remove(order.begin(), order.end(), m_number), order.end());
        if (m_state->key == m_number) m_state->key = 0;
        simple("order_out");
    }

    bool is_visible() const override {
        const auto& order = m_state->order;
        return std::find(order.begin(), order.end(), m_number) != order.end();
    }

    void make_key() override {
        if (m_style.can_become_key) m_state->key = m_number;
    }
    bool is_key() const override { return m_state->key == m_number; }

    void set_content_view(std::shared_ptr<View> view) override {
        m_content = std::move(view);
        simple("set_content");
    }
    std::shared_ptr<View> content_view() const override { return m_content; }

    void set_cancel_operation(std::function<void()> fn) override { m_cancel = std::move(fn); }
    const std::function<void()>& cancel_operation() const { return m_cancel; }

    // Starts animations from the values of this moment.
    void animate(const AnimationGroup& group, const std::optional<std::pair<Rect, bool>>& frame,
                 const std::optional<double>& alpha) {
        const double now = m_state->queue.uptime();
        json::Writer w = line("animate");
        w.key("duration").number(group.duration).key("timing").string(timing_name(group.timing));
        if (frame) {
            const Rect from = this->frame();
            m_frame = frame->first;
            m_frame_animation = Animation<Rect>{from, frame->first, now, group.duration, group.timing};
            write_rect(w, frame->first);
            w.key("display").boolean(frame->second);
        }
        if (alpha) {
            const double from = this->alpha();
            m_alpha = *alpha;
            m_alpha_animation = Animation<double>{from, *alpha, now, group.duration, group.timing};
            w.key("alpha").number(*alpha);
        }
        w.end_object();
        m_state->record(std::move(w).take());
    }

private:
    json::Writer line(const char* op) const {
        json::Writer w;
        w.begin_object().key("panel").integer(m_number).key("op").string(op);
        return w;
    }

    void simple(const char* op) const {
        json::Writer w = line(op);
        w.end_object();
        m_state->record(std::move(w).take());
    }

    void bring_front(const char* op) {
        auto& order = m_state->order;
        order.erase(std::remove(order.begin(), order.end(), m_number), order.end());
        order.push_back(m_number);
        simple(op);
    }

    std::shared_ptr<HeadlessWindows::State> m_state;
    int m_number;
    WindowStyle m_style;
    Rect m_frame;
    double m_alpha = 1;
    std::optional<Animation<Rect>> m_frame_animation;
    std::optional<Animation<double>> m_alpha_animation;
    std::shared_ptr<View> m_content;
    std::function<void()> m_cancel;
};

}  // namespace

std::shared_ptr<HeadlessWindow> HeadlessWindows::State::find(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > windows.size()) return nullptr;
    return windows[static_cast<std::size_t>(number - 1)].lock();
}

HeadlessWindows::HeadlessWindows(MainQueue& queue) : m_state(std::make_shared<State>(queue)) {}

HeadlessWindows::~HeadlessWindows() = default;

void HeadlessWindows::set_sink(Sink sink) {
    m_state->sink = std::move(sink);
}

WindowRef HeadlessWindows::window(int number) const {
    return m_state->find(number);
}

std::vector<WindowRef> HeadlessWindows::windows() const {
    std::vector<WindowRef> out;
    for (const auto& w : m_state->windows)
        if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
}

WindowRef HeadlessWindows::create_window(const WindowStyle& style) {
    const int number = m_state->next_number++;
    auto window = std::make_shared<HeadlessWindow>(m_state, number, style);
    m_state->windows.push_back(window);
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
    m_state->record(std::move(w).take());
    return window;
}

WindowRef HeadlessWindows::key_window() const {
    return m_state->key != 0 ? m_state->find(m_state->key) : nullptr;
}

Point HeadlessWindows::mouse_location() const {
    return m_state->pointer;
}

WindowSystem::MonitorId HeadlessWindows::add_global_monitor(EventMask mask, GlobalHandler handler) {
    m_state->globals.push_back({mask, std::move(handler)});
    return m_state->next_monitor++;
}

WindowSystem::MonitorId HeadlessWindows::add_local_monitor(EventMask mask, LocalHandler handler) {
    m_state->locals.push_back({mask, std::move(handler)});
    return m_state->next_monitor++;
}

void HeadlessWindows::run_animation_group(const AnimationGroup& group,
                                          const std::function<void(Animator&)>& changes,
                                          std::function<void()> completion) {
    CollectingAnimator<HeadlessWindow> animator;
    if (changes) changes(animator);
    for (const auto& c : animator.changes) c.window->animate(group, c.frame, c.alpha);
    if (completion) {
        const double delay = group.duration > 0 ? group.duration : 0;
        m_state->queue.post_after(delay, std::move(completion));
    }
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
    m_state->menu = State::OpenMenu{std::move(menu), std::move(completion)};
}

bool HeadlessWindows::menu_open() const {
    return m_state->menu.has_value();
}

const Menu* HeadlessWindows::open_menu() const {
    return m_state->menu ? &m_state->menu->menu : nullptr;
}

bool HeadlessWindows::choose_menu_item(const std::string& title) {
    if (!m_state->menu) return false;
    const auto& items = m_state->menu->menu.items;
    const auto it = std::find_if(items.begin(), items.end(), [&](const MenuItem& item) {
        return !item.separator && item.enabled && item.title == title;
    });
    if (it == items.end()) return false;
    // Taken out first: the action or the completion may open another menu.
    State::OpenMenu open = std::move(*m_state->menu);
    m_state->menu.reset();
    const MenuItem item =
        *std::find_if(open.menu.items.begin(), open.menu.items.end(),
                      [&](const MenuItem& i) { return !i.separator && i.enabled && i.title == title; });
    if (item.action) item.action(item);
    if (open.completion) open.completion();
    return true;
}

bool HeadlessWindows::close_menu() {
    if (!m_state->menu) return false;
    State::OpenMenu open = std::move(*m_state->menu);
    m_state->menu.reset();
    if (open.completion) open.completion();
    return true;
}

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
    auto key = m_state->key != 0 ? m_state->find(m_state->key) : nullptr;
    if (!key) return false;
    if (const auto fn = key->cancel_operation())
        fn();
    else
        m_state->beep(key->number());
    return true;
}

std::size_t HeadlessWindows::beeps() const {
    return m_state->beeps;
}

void HeadlessWindows::move_pointer(Point to) {
    m_state->pointer = to;
    Event e;
    e.location = to;
    if (m_state->button) {
        e.type = mouse_dragged_type(*m_state->button);
        e.button = *m_state->button;
        e.click_count = 1;
    } else {
        e.type = EventType::mouse_moved;
    }
    deliver(e);
}

void HeadlessWindows::press(Point at, MouseButton button, std::uint64_t modifier_flags) {
    // A press while another button is held releases that one first.
    if (m_state->button) release(m_state->pointer);
    if (!(at == m_state->pointer)) move_pointer(at);
    Event e;
    e.type = mouse_down_type(button);
    e.location = at;
    e.button = button;
    e.modifier_flags = modifier_flags;
    e.click_count = 1;
    m_state->button = button;
    deliver(e);
}

void HeadlessWindows::release(Point at) {
    if (!m_state->button) return;
    if (!(at == m_state->pointer)) move_pointer(at);
    Event e;
    e.type = mouse_up_type(*m_state->button);
    e.location = at;
    e.button = *m_state->button;
    e.click_count = 1;
    deliver(e);
    m_state->button.reset();
    m_state->press_window.reset();
    m_state->press_view.reset();
}

void HeadlessWindows::deliver(Event e) {
    const auto state = m_state;
    std::shared_ptr<HeadlessWindow> target;
    if ((is_mouse_dragged(e.type) || is_mouse_up(e.type)) && state->button) {
        target = state->press_window.lock();
    } else {
        for (auto it = state->order.rbegin(); it != state->order.rend(); ++it) {
            auto w = state->find(*it);
            if (w && !w->style().ignores_mouse_events && w->frame().contains(e.location)) {
                target = std::move(w);
                break;
            }
        }
    }
    if (is_mouse_down(e.type)) {
        state->press_window = target;
        state->press_view = target ? target->content_view() : nullptr;
        if (target && e.button == MouseButton::left) target->make_key();
    }
    if (!target) {
        const auto globals = state->globals;
        for (const auto& g : globals)
            if (mask_matches(g.mask, e.type)) g.handler(e);
        return;
    }
    e.window = target->number();
    const auto locals = state->locals;
    std::optional<Event> event = e;
    for (const auto& l : locals) {
        if (!mask_matches(l.mask, e.type)) continue;
        event = l.handler(*event);
        if (!event) return;
    }
    // The press's view, kept from the press on, also when the content changed.
    std::shared_ptr<View> view = is_mouse_down(event->type) ? target->content_view() : state->press_view;
    if (is_mouse_down(event->type)) state->press_view = view;
    if (view && (is_mouse_down(event->type) || state->button)) deliver_mouse_event(*view, *event);
}

}  // namespace pb::appkit::headless
