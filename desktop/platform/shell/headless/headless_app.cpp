// The headless application: the runtime's host (the driver's step loop on
// the manual main queue) and the controls with which the driver and the
// tests play the page, the window system and the user.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/async.hpp"
#include "core/json/writer.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/headless/headless_core.hpp"
#include "platform/shell/runtime/runtime.hpp"

namespace pb::shell::headless {

// The headless side of the runtime: the driver's step loop on the manual
// main queue, notifications and the end of the run as records.
struct HeadlessApp::Impl final : RuntimeHost {
    // Keeps references to the app and the backend, so both must outlive this object. The app is
    // still being constructed at this point; only its address is taken here.
    Impl(HeadlessApp& a, HeadlessBackend& b, AppBuilder builder, AppContext ctx)
        : app(a),
          backend(b),
          core(std::make_shared<HeadlessCore>(b, std::move(ctx))),
          runtime(*this, core, std::move(builder)) {}

    void run_loop() override {
        // Drained before the first step, so the driver starts with the work queued during startup
        // already done.
        backend.queue().run_pending();
        const auto& step = backend.driver();
        // Ends when an exit code is set, when there is no driver, or when the step returns false.
        // The queue is drained after each step that returns true, so an exit requested by queued
        // work is seen before the next step.
        while (!core->exit_code()) {
            if (!step || !step(app)) break;
            backend.queue().run_pending();
        }
    }
    void run_pending() override { backend.queue().run_pending(); }
    void post_notification(const NotificationRequest& n) override {
        // Writes one record of the form {"notification":{"id":...,"title":...,"body":...}}.
        json::Writer w;
        w.begin_object().key("notification").begin_object();
        w.key("id").string(n.id).key("title").string(n.title).key("body").string(n.body);
        w.end_object().end_object();
        backend.record(std::move(w).take());
    }
    // Code 3 is recorded as {"exit":3}.
    void run_ended(int code) override { backend.record("{\"exit\":" + std::to_string(code) + "}"); }

    HeadlessApp& app;
    HeadlessBackend& backend;
    // Must stay declared before runtime: members are initialised in this order, and runtime is
    // given core.
    std::shared_ptr<HeadlessCore> core;
    Runtime runtime;
    // Calls made through invoke and not yet answered. wait polls it while answers may come from
    // other threads, hence the atomic.
    std::atomic<int> outstanding{0};
};

// Shared rather than unique, so that the resolver of an unanswered call can hold on to it.
HeadlessApp::HeadlessApp(HeadlessBackend& backend, AppBuilder builder, AppContext context)
    : m_impl(std::make_shared<Impl>(*this, backend, std::move(builder), std::move(context))) {}
HeadlessApp::~HeadlessApp() = default;

AppHandle HeadlessApp::handle() {
    return m_impl->runtime.handle();
}
const AppBuilder& HeadlessApp::builder() const {
    return m_impl->runtime.builder();
}
Runtime& HeadlessApp::runtime() {
    return m_impl->runtime;
}

Status HeadlessApp::start(RunEventHandler on_run_event) {
    return m_impl->runtime.start(std::move(on_run_event));
}

int HeadlessApp::finish() {
    return m_impl->runtime.finish();
}

int HeadlessApp::run(RunEventHandler on_run_event) {
    return m_impl->runtime.run(std::move(on_run_event));
}

void HeadlessApp::invoke(Call call, std::function<void(InvokeOutcome)> on_done) {
    // The resolver keeps this copy, so the count it lowers still exists if the answer comes after
    // the HeadlessApp is gone.
    auto impl = m_impl;
    // Raised before the call is handed over, since the answer may come at once. It is lowered only
    // after on_done has returned, so zero means that the callbacks have finished too.
    impl->outstanding.fetch_add(1);
    InvokeResolver resolver([impl, done = std::move(on_done)](InvokeOutcome o) {
        if (done) done(std::move(o));
        impl->outstanding.fetch_sub(1);
    });
    // A call without a URL counts as coming from the app's own frontend page.
    if (call.url.empty()) call.url = impl->core->context().frontend_url.serialized;
    impl->runtime.invoke(IncomingCall{std::move(call.command), std::move(call.body), std::move(call.window),
                                      std::move(call.webview), std::move(call.url)},
                         std::move(resolver));
}

// False means either an unknown webview or a refused URL. On success the window keeps the
// serialized form that the runtime returned, not the text passed in. No page load is reported;
// that takes a separate page_load call.
bool HeadlessApp::navigate(const std::string& webview, const std::string& url) {
    auto w = m_impl->core->find(webview);
    if (!w) return false;
    auto allowed = m_impl->runtime.navigate(*w, url);
    if (!allowed) return false;
    w->set_url(allowed->serialized);
    return true;
}

void HeadlessApp::page_load(const std::string& webview, const std::string& url, PageLoadPhase phase) {
    auto w = m_impl->core->find(webview);
    if (!w) return;
    // The address changes when a load starts; Finished only reports and leaves it as it was.
    if (phase == PageLoadPhase::Started) w->set_url(url);
    m_impl->runtime.page_load(*w, PageLoad{url, phase});
}

void HeadlessApp::web_content_terminated(const std::string& webview) {
    if (auto w = m_impl->core->find(webview)) m_impl->runtime.web_content_terminated(*w);
}

void HeadlessApp::request_close(const std::string& window) {
    if (auto w = m_impl->core->find(window)) m_impl->runtime.close_requested(*w);
}

void HeadlessApp::move_window(const std::string& window, PhysicalPosition position) {
    auto w = m_impl->core->find(window);
    if (!w) return;
    // The window is told first, so a handler of the event does not run ahead of the window's own
    // state.
    w->moved_by_user(position);
    WindowEvent e = WindowEvent::moved(position);
    m_impl->runtime.window_event(*w, e);
}

void HeadlessApp::menu_event(const std::string& id) {
    m_impl->runtime.menu_event(id);
}

bool HeadlessApp::tray_menu_event(const std::string& id, const std::string& tray_id) {
    // The first tray that matches and has a handler gets the event. With an empty tray_id any tray
    // matches: if the first has no handler and the second has one, the second is called. False
    // means that nobody was called.
    for (const auto& t : m_impl->core->trays())
        if ((tray_id.empty() || t.id == tray_id) && t.on_menu_event) {
            AppHandle h = handle();
            t.on_menu_event(h, id);
            return true;
        }
    return false;
}

bool HeadlessApp::tray_icon_event(TrayIconEvent event) {
    for (const auto& t : m_impl->core->trays())
        if ((event.id.empty() || t.id == event.id) && t.on_icon_event) {
            // Fills in the tray that was picked, so the handler does not see an empty id.
            if (event.id.empty()) event.id = t.id;
            AppHandle h = handle();
            t.on_icon_event(h, event);
            return true;
        }
    return false;
}

void HeadlessApp::run_event(const RunEvent& event) {
    m_impl->runtime.run_event(event);
}

bool HeadlessApp::answer_dialog(DialogReply reply) {
    auto d = m_impl->core->headless_dialogs().take();
    if (!d) return false;
    DialogAnswer answer;
    const auto& b = d->desc.buttons;
    switch (reply) {
        // With the buttons Save and Discard, Accept answers "Save" and Decline answers "Discard".
        // With no buttons Accept answers "Ok". Close, or Decline with fewer than two buttons,
        // passes on the answer as it was default-constructed.
        case DialogReply::Accept:
            answer = b.empty() ? std::string("Ok") : b[0];
            break;
        case DialogReply::Decline:
            if (b.size() >= 2) answer = b[1];
            break;
        case DialogReply::Close:
            break;
    }
    if (d->on_answer) d->on_answer(answer);
    return true;
}

std::size_t HeadlessApp::open_dialogs() const {
    return m_impl->core->headless_dialogs().open();
}

void HeadlessApp::wait(double seconds) {
    auto& q = m_impl->backend.queue();
    // Work on other threads (asynchronous commands, tasks that menu and tray
    // items start, and what they queue back on the main queue) gets a short
    // real-time chance to finish before virtual time moves on.
    const double budget = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.05, 2.0);
    // wait(10) gets at most about 2 real seconds and wait(0.01) gets 0.05. NaN and infinity count
    // as 0 and so get 0.05 as well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(budget);
    while (true) {
        const bool ran = q.run_pending() > 0;
        // Leaves early only after a pass that ran nothing, because work that did run may have
        // started more. Unanswered calls and async tasks also hold it back, as they may still post
        // to this queue.
        if (!ran && m_impl->outstanding.load() == 0 && async::Runtime::shared().tasks_in_hand() == 0) break;
        // Bounds the wait when a task never finishes or the queue keeps refilling.
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Virtual time moves by the full amount asked for, not by the clamped budget: wait(10)
    // advances 10 seconds. Zero, negative and non-finite values leave the clock alone.
    if (std::isfinite(seconds) && seconds > 0) q.advance(seconds);
    // Picks up what is pending once the clock has moved.
    q.run_pending();
}

bool HeadlessApp::exit_requested() const {
    return m_impl->core->exit_code().has_value();
}
// Also 0 while no exit was requested; exit_requested tells the two apart.
int HeadlessApp::exit_code() const {
    return m_impl->core->exit_code().value_or(0);
}

std::shared_ptr<Menu> HeadlessApp::app_menu() const {
    return m_impl->core->headless_menus().app_menu();
}
std::vector<TrayIconSpec> HeadlessApp::tray_icons() const {
    return m_impl->core->trays();
}

}  // namespace pb::shell::headless
