#pragma once
// The shell runtime: the part of the application-shell framework that is the
// same on every backend. It holds the program's builder (plugins, hooks, the
// command handler) and runs
//   - the invoke pipeline: access check, the framework's own operations, the
//     program's handler inside a catch, the "Command … not found" answer;
//   - the framework operations: the `opener.open_url` scope check, the
//     listens granted to each webview (`event.listen`, `event.unlisten`),
//     the notification permission from the installed notification centre,
//     and the answer shapes of `window.*` and `notification.*`;
//   - the app lifecycle: plugin setup, configured windows, the setup hook,
//     Ready and Exit with their error texts, the plugins' navigation chain,
//     page loads, web-content termination, window, menu and run events.
//
// Writing a backend. Implement AppCore (windows as subclasses of Window,
// events, menus, tray, dialogs, opener, data directory) and RuntimeHost below,
// build one Runtime per application, and report to it what only the backend
// sees:
//   - a message arrived from webview W whose top-frame URL is U (or from a
//     sub-frame of origin O in it, whose top frame's URL is U):
//       invoke(IncomingCall{...}, InvokeResolver(deliver-this-reply))
//   - the webview is about to navigate: navigate(window, url); refuse the
//     navigation when it gives nothing, else load the URL it gives
//   - page_load(), web_content_terminated(), close_requested() (the window
//     system asks to close; the runtime destroys the window unless refused),
//     window_event() for moves, resizes and focus, menu_event(), run_event()
// and let App::run() call Runtime::run(), which calls back into
// RuntimeHost::run_loop() for the event loop. Everything the runtime answers
// or writes (error texts, answer shapes) lives here once, so a backend never
// formats a reply of its own.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/ipc.hpp"

namespace pb::shell {

// A notification that the page asked the framework to post.
struct NotificationRequest {
    std::string id;
    std::string title;
    std::string body;
};

// What a backend alone knows how to do for the runtime.
class RuntimeHost {
public:
    virtual ~RuntimeHost() = default;

    // Runs the event loop on the calling (main) thread until an exit is
    // requested (AppCore::exit_code() holds a value) or the loop has nothing
    // left to run.
    virtual void run_loop() = 0;
    // Runs the work already queued for the main thread, and what it queues.
    virtual void run_pending() = 0;
    // Posts a notification (`notification.notify` and `notification.show`).
    virtual void post_notification(const NotificationRequest& request) = 0;
    // The run is over with `code`: Exit has been delivered (or, after a
    // failed start, skipped). Called once, last.
    virtual void run_ended(int code) = 0;
};

// One page call as the webview reports it.
struct IncomingCall {
    std::string command;
    InvokeBody body = JsonArgs{};
    std::string window_label;
    std::string webview_label;
    // The address of the calling page: the URL of the webview's top frame,
    // or a sub-frame's origin.
    std::string page_url;
    // For a sub-frame's call, the URL of the top frame it lives in: the call
    // passes only when it passes for this address too.
    std::optional<std::string> top_page_url = std::nullopt;
};

class Runtime {
public:
    Runtime(RuntimeHost& host, std::shared_ptr<AppCore> core, AppBuilder builder);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    AppHandle handle() const { return AppHandle(m_core); }
    AppCore& core() const { return *m_core; }
    const AppBuilder& builder() const { return m_builder; }

    // Runs every plugin's setup in order; the first failure is returned as
    // "plugin <name> failed to set up: <error>".
    Status setup_plugins();

    // The whole run: start(); on a failed start the error goes to standard
    // error and the run ends with 101 without Exit; otherwise the backend's
    // event loop, then finish(). An end of the loop without an exit request
    // counts as exit code 0.
    int run(RunEventHandler on_run_event);
    // The ready sequence: the configured windows, the setup hook, Ready.
    Status start(RunEventHandler on_run_event);
    // Delivers Exit once, runs what it queued and returns the exit code.
    int finish();

    // A page call: `resolver` receives the answer exactly once. A call the
    // program's handler takes may be answered later, from any thread.
    void invoke(IncomingCall call, InvokeResolver resolver);

    // A navigation `window`'s webview is about to make: the parsed URL (load
    // its serialised form) when it parses and every plugin allows it.
    std::optional<ParsedUrl> navigate(Window& window, const std::string& url);
    void page_load(Window& window, const PageLoad& load);
    void web_content_terminated(Window& window);
    // The app-wide window-event hook, then the window's own listeners.
    void window_event(Window& window, WindowEvent& event);
    // A close request from the window system: CloseRequested; unless a hook
    // or listener refuses it, the window is destroyed and Destroyed follows.
    void close_requested(Window& window);
    void menu_event(const std::string& item_id);
    void run_event(const RunEvent& event);

    // The ids of the listens for `event` that the access check let through
    // from the page now in `webview_label`, oldest first. A backend sends an
    // event to a webview only for these. A page that starts over (a new
    // page load, a terminated web content process) or a destroyed window
    // loses its listens, and the runtime forgets its page's addresses.
    std::vector<long> listeners(std::string_view webview_label, std::string_view event) const;
    void drop_listeners(std::string_view webview_label);

private:
    // The address a call from `webview_label` comes from, with its parse.
    std::shared_ptr<const PageAddress> page_address(std::string_view webview_label, std::string_view address);
    void page_loaded(std::string_view webview_label, std::string_view url);
    void forget_page_addresses(std::string_view webview_label);

    void deliver(const RunEvent& event);
    void framework_call(const IncomingCall& call, const std::vector<AccessEntry>& acl,
                        InvokeResolver& resolver);
    void window_call(const std::string& key, Window& window, InvokeResolver& resolver);

    RuntimeHost& m_host;
    std::shared_ptr<AppCore> m_core;
    const AppBuilder m_builder;
    RunEventHandler m_on_run_event;
    bool m_finished = false;

    // Listen ids count from 1 per webview and event name.
    struct Listen {
        std::string webview;
        std::string event;
        long id = 0;
    };
    long add_listener(const std::string& webview, const std::string& event);
    void remove_listener(const std::string& webview, const std::string& event, long id);
    mutable std::mutex m_listen_mutex;
    std::map<std::pair<std::string, std::string>, long, std::less<>> m_next_listener;
    std::vector<Listen> m_listens;
    // Per webview: the addresses of its page, parsed at its load.
    std::mutex m_address_mutex;
    std::map<std::string, PageAddresses, std::less<>> m_page_addresses;
};

}  // namespace pb::shell
