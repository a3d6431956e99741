// The app lifecycle of the shell runtime: plugin setup, the ready sequence,
// the run and its end, and the hooks the backend's events reach.

#include "core/diagnostics.hpp"
#include "platform/shell/runtime/runtime.hpp"

namespace pb::shell {

// The host is kept by reference, so it must outlive the Runtime.
Runtime::Runtime(RuntimeHost& host, std::shared_ptr<AppCore> core, AppBuilder builder)
    : m_host(host), m_core(std::move(core)), m_builder(std::move(builder)) {}

// Plugins without a setup are skipped. A failure stops the loop: later plugins are not set up and
// earlier ones are not undone. Neither start() nor run() calls this, so the caller has to.
Status Runtime::setup_plugins() {
    AppHandle h = handle();
    for (const auto& p : m_builder.plugins)
        if (p.setup) {
            Status st = p.setup(h);
            if (!st.ok()) return Err{"plugin " + p.name + " failed to set up: " + st.error()};
        }
    return {};
}

Status Runtime::start(RunEventHandler on_run_event) {
    // Stored before any window exists, so run events raised while windows are created or the setup
    // hook runs already reach the handler.
    m_on_run_event = std::move(on_run_event);
    for (const auto& wc : m_core->context().windows) {
        if (!wc.create_at_start) continue;
        auto w = m_core->create_window(wc.options);
        if (!w.ok()) return Err{"error while creating window `" + wc.options.label + "`: " + w.error()};
    }
    if (m_builder.setup_hook) {
        AppHandle h = handle();
        Status st = m_builder.setup_hook(h);
        if (!st.ok()) return Err{"error while running the setup hook: " + st.error()};
    }
    deliver(ReadyEvent{});
    return {};
}

int Runtime::finish() {
    if (m_finished) return m_core->exit_code().value_or(0);
    // Set before Exit is delivered, so a handler that calls finish() again only gets the code back
    // and Exit is not delivered twice.
    m_finished = true;
    // Read before Exit goes out, so the event and run_ended() carry the same code whatever the
    // handler does.
    const int code = m_core->exit_code().value_or(0);
    deliver(ExitEvent{code});
    m_host.run_pending();
    m_host.run_ended(code);
    return code;
}

int Runtime::run(RunEventHandler on_run_event) {
    Status st = start(std::move(on_run_event));
    if (!st.ok()) {
        diag::write_line(st.error());
        m_core->request_exit(101);
        // A later finish() then returns at once, without Exit or a second run_ended().
        m_finished = true;
        m_host.run_ended(101);
        return 101;
    }
    m_host.run_loop();
    if (!m_core->exit_code()) m_core->request_exit(0);
    return finish();
}

void Runtime::deliver(const RunEvent& event) {
    if (!m_on_run_event) return;
    AppHandle h = handle();
    m_on_run_event(h, event);
}

std::optional<ParsedUrl> Runtime::navigate(Window& window, const std::string& url) {
    auto parsed = parse_url(url);
    if (!parsed.ok()) return std::nullopt;
    AppHandle h = handle();
    // Plugins are asked in order and the first refusal ends the chain. An address that does not
    // parse never reaches them.
    for (const auto& p : m_builder.plugins)
        if (p.on_navigation && !p.on_navigation(h, window, *parsed)) return std::nullopt;
    return std::move(*parsed);
}

void Runtime::page_load(Window& window, const PageLoad& load) {
    // The page that listened is gone once a new one has started.
    // Its address is parsed once here for the page's calls.
    if (load.phase == PageLoadPhase::Started) {
        // This must come before page_loaded(), because drop_listeners() also forgets the webview's
        // addresses and would erase the one just recorded.
        drop_listeners(window.label());
        page_loaded(window.label(), load.url);
    }
    if (!m_builder.page_load) return;
    AppHandle h = handle();
    m_builder.page_load(h, window, load);
}

void Runtime::web_content_terminated(Window& window) {
    drop_listeners(window.label());
    if (!m_builder.web_content_terminated) return;
    AppHandle h = handle();
    m_builder.web_content_terminated(h, window);
}

void Runtime::window_event(Window& window, WindowEvent& event) {
    // Hook and listeners share one event object, which is how close_requested() sees a refusal
    // from either.
    AppHandle h = handle();
    if (m_builder.window_event) m_builder.window_event(h, window, event);
    window.notify_listeners(event);
}

void Runtime::close_requested(Window& window) {
    WindowEvent e(WindowEventKind::CloseRequested);
    window_event(window, e);
    if (e.close_prevented()) return;
    (void)window.destroy();
    // The window is still used after destroy(), so the reference must stay valid for this whole
    // call.
    drop_listeners(window.label());
    WindowEvent destroyed(WindowEventKind::Destroyed);
    window_event(window, destroyed);
}

void Runtime::menu_event(const std::string& item_id) {
    if (!m_builder.menu_event) return;
    AppHandle h = handle();
    m_builder.menu_event(h, item_id);
}

void Runtime::run_event(const RunEvent& event) {
    deliver(event);
}

long Runtime::add_listener(const std::string& webview, const std::string& event) {
    std::lock_guard lock(m_listen_mutex);
    // A new pair starts at 0, so its first id is 1. Dropping listeners leaves the counter alone:
    // after ids 1 and 2 are dropped, the next is 3, and an old id never matches a new page's
    // listen.
    long& next = m_next_listener[{webview, event}];
    const long id = ++next;
    // An empty event name uses up an id but is not recorded.
    if (!event.empty()) m_listens.push_back(Listen{webview, event, id});
    return id;
}

void Runtime::remove_listener(const std::string& webview, const std::string& event, long id) {
    std::lock_guard lock(m_listen_mutex);
    // All three must match, since id 1 can exist for several webviews and events. An unknown id
    // changes nothing.
    std::erase_if(m_listens,
                  [&](const Listen& l) { return l.id == id && l.webview == webview && l.event == event; });
}

std::vector<long> Runtime::listeners(std::string_view webview_label, std::string_view event) const {
    std::lock_guard lock(m_listen_mutex);
    std::vector<long> out;
    for (const auto& l : m_listens)
        if (l.webview == webview_label && l.event == event) out.push_back(l.id);
    return out;
}

void Runtime::drop_listeners(std::string_view webview_label) {
    {
        std::lock_guard lock(m_listen_mutex);
        std::erase_if(m_listens, [&](const Listen& l) { return l.webview == webview_label; });
    }
    // Called after the listen lock is released, so the two mutexes are not held together and need
    // no locking order.
    forget_page_addresses(webview_label);
}

}  // namespace pb::shell
