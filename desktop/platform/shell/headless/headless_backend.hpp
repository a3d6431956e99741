#pragma once
// The headless shell backend: windows, webviews, menus, tray, dialogs and the
// opener kept as recorded state, with failure injection and settable
// monitors and pointer. It drives a ManualMainQueue, so waits run on virtual
// time. Calls, navigation and the lifecycle go through the shell runtime
// (platform/shell/runtime/); this backend only supplies its hooks.
//
// Everything observable is written as one JSON line per record (the desktop
// driver's output format) to an optional sink and kept for tests:
//   {"window":"main","op":"hide"}   {"eval":"...","webview":"main"}
//   {"event":"name","webview":"main","payload":...}   {"open":"url"}
//   {"dialog":{"title":...,"message":...,"buttons":[...]}}
//   {"notification":{"id":...,"title":...,"body":...}}   {"exit":0}
//
// Failure injection: fail("<op>") makes that operation fail with
// "headless: <op> failed". Window operations are named "window.<op>" (every
// window) or "window.<label>.<op>" (one window), e.g. "window.main.set_zoom",
// "window.widget.create"; the others are "menu.default", "menu.menu",
// "menu.item", "menu.item.<id>", "menu.check_item", "menu.check_item.<id>",
// "menu.separator", "menu.submenu", "menu.items", "menu.append",
// "menu.title", "menu.set_checked", "menu.set_app_menu", "image.decode",
// "tray.create", "emit", "eval", "opener.open", "app_data_dir" and
// "plugin.<name>.setup".

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/runtime/runtime.hpp"

namespace pb::shell::headless {

class HeadlessApp;

struct DialogRecord {
    MessageDialogSpec desc;
    std::function<void(DialogAnswer)> on_answer;
};

enum class DialogReply { Accept, Decline, Close };

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(ManualMainQueue& queue);
    ~HeadlessBackend() override;

    Result<std::unique_ptr<App>> build(AppBuilder builder, AppContext context) override;

    // Failure injection (see the file comment); thread-safe.
    void fail(const std::string& op);
    void heal(const std::string& op);
    bool failing(const std::string& op) const;
    // Ok, or the injected failure of `op`: "headless: <op> failed".
    Status check(const std::string& op) const;

    // Displays (the first is the primary) and the pointer.
    void set_monitors(std::vector<Monitor> monitors);
    std::vector<Monitor> monitors() const;
    void set_cursor(std::optional<CursorPosition> cursor);  // nullopt: the query fails
    std::optional<CursorPosition> cursor() const;

    // The app data directory; default the foundation's storage layout
    // ($PB_HOME/data when PB_HOME is set).
    void set_app_data_dir(std::filesystem::path dir);
    std::optional<std::filesystem::path> app_data_dir_override() const;

    // Top-level submenu titles of the default application menu; nullopt:
    // {product, "File", "Edit", "View", "Window", "Help"}.
    void set_default_menu_titles(std::optional<std::vector<std::string>> titles);
    std::optional<std::vector<std::string>> default_menu_titles() const;

    // Records: each also goes to the sink when one is set. They are kept
    // for records() unless keeping is turned off, as for a long run whose
    // sink prints them.
    void set_sink(std::function<void(const std::string&)> sink);
    void keep_records(bool keep);
    std::vector<std::string> records() const;
    void clear_records();
    void record(std::string json_line);

    // The step function run() calls until it returns false (end of input).
    void set_driver(std::function<bool(HeadlessApp&)> step);
    const std::function<bool(HeadlessApp&)>& driver() const { return m_driver; }

    ManualMainQueue& queue() { return m_queue; }

private:
    friend class HeadlessApp;
    ManualMainQueue& m_queue;
    mutable std::mutex m_mutex;
    std::set<std::string> m_failing;
    std::vector<Monitor> m_monitors;
    std::optional<CursorPosition> m_cursor;
    std::optional<std::filesystem::path> m_data_dir;
    std::optional<std::vector<std::string>> m_menu_titles;
    std::function<void(const std::string&)> m_sink;
    std::vector<std::string> m_records;
    bool m_keep_records = true;
    std::function<bool(HeadlessApp&)> m_driver;
};

// The built application and the controls that play the page and the user.
class HeadlessApp final : public App {
public:
    HeadlessApp(HeadlessBackend& backend, AppBuilder builder, AppContext context);
    ~HeadlessApp() override;

    AppHandle handle() override;
    int run(RunEventHandler on_run_event) override;

    // The ready sequence: configured windows, setup, Ready. An error is fatal.
    Status start(RunEventHandler on_run_event);
    // Delivers Exit, records {"exit":code} and returns the code.
    int finish();

    // A page call, handed to the runtime. `on_done` receives the outcome exactly once (it may
    // never be called while an asynchronous command is still running).
    struct Call {
        std::string command;
        InvokeBody body = JsonArgs{};
        std::string window = "main";
        std::string webview = "main";
        std::string url;  // default: the frontend location
    };
    void invoke(Call call, std::function<void(InvokeOutcome)> on_done);

    // A navigation the webview is about to make; true when every plugin allows it.
    bool navigate(const std::string& webview, const std::string& url);
    void page_load(const std::string& webview, const std::string& url, PageLoadPhase phase);
    void web_content_terminated(const std::string& webview);
    // A close request from the window system; destroys the window unless refused.
    void request_close(const std::string& window);
    // The user moved a window: sets its position and sends the move event.
    void move_window(const std::string& window, PhysicalPosition position);
    void menu_event(const std::string& id);
    // A tray menu choice or icon event on the tray icon `tray_id` (default the first).
    bool tray_menu_event(const std::string& id, const std::string& tray_id = {});
    bool tray_icon_event(TrayIconEvent event);
    void run_event(const RunEvent& event);
    // Answers the oldest open dialog; false when none is open.
    bool answer_dialog(DialogReply reply);
    std::size_t open_dialogs() const;
    // Lets queued work run for `seconds` of virtual time; also gives work on
    // other threads a short real-time chance to post back first.
    void wait(double seconds);

    bool exit_requested() const;
    int exit_code() const;

    // Inspection for tests.
    std::shared_ptr<Menu> app_menu() const;
    std::vector<TrayIconSpec> tray_icons() const;
    const AppBuilder& builder() const;
    // The shared runtime this application runs on.
    Runtime& runtime();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace pb::shell::headless
