#pragma once
// The shell framework's application: the builder with plugins and hooks, the
// built application with its event loop, and the cloneable, thread-safe
// application handle through which windows, managed state, events, menus, the
// tray, dialogs, the URL opener and the app data directory are reached.
//
// A backend (the headless one, the GTK one) implements AppCore and App on top of
// the shell runtime (platform/shell/runtime/); nothing outside desktop/app
// names a backend.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "platform/shell/access.hpp"
#include "platform/shell/ipc.hpp"
#include "platform/shell/menu.hpp"
#include "platform/shell/message_dialog.hpp"
#include "platform/shell/tray.hpp"
#include "platform/shell/url/url.hpp"
#include "platform/shell/window.hpp"

namespace pb::shell {

// What the framework needs of the program's built-in configuration.
struct WindowConfig {
    WindowOptions options;
    bool create_at_start = true;
};

struct UpdaterPluginConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;
    std::string windows_install_mode;
};

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    ParsedUrl frontend_url;
    std::vector<WindowConfig> windows;
    AccessTable access;
    UpdaterPluginConfig updater;
    RgbaImage default_window_icon;
};

// Opens URLs with the system's default handler; never through a shell string.
class Opener {
public:
    virtual ~Opener() = default;
    virtual Status open_url(const std::string& url) = 0;
};

// Managed state by type: one value per type, insert-if-absent.
class StateRegistry {
public:
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(m_mutex);
        return m_values.emplace(std::type_index(typeid(T)), std::move(value)).second;
    }
    template <class T>
    std::shared_ptr<T> try_get() const {
        std::lock_guard lock(m_mutex);
        const auto it = m_values.find(std::type_index(typeid(T)));
        if (it == m_values.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_values;
};

// The backend's side of a running application. Every method may be called
// from any thread.
class AppCore {
public:
    virtual ~AppCore() = default;

    virtual const AppContext& context() const = 0;

    virtual std::shared_ptr<Window> window(std::string_view label) = 0;
    virtual std::vector<std::shared_ptr<Window>> windows() = 0;
    virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) = 0;

    // Events to the listeners of one webview, or of every webview.
    virtual Status emit_to(std::string_view webview_label, const std::string& event,
                           const std::string& payload_json) = 0;
    virtual Status emit_all(const std::string& event, const std::string& payload_json) = 0;

    virtual MenuFactory& menus() = 0;
    // Decodes an encoded image (PNG) with the framework's image decoder.
    virtual Result<RgbaImage> decode_image(const std::vector<unsigned char>& bytes) = 0;
    // Registers a tray icon; it stays for the life of the program.
    virtual Status add_tray_icon(TrayIconSpec desc) = 0;

    virtual DialogService& dialogs() = 0;
    virtual Opener& opener() = 0;

    // The per-user application data directory (not created here).
    virtual Result<std::filesystem::path> app_data_dir() = 0;

    // Asks the event loop to end with `code`; the first request's code is
    // the one kept. The backend is then told, to wake its loop.
    void request_exit(int code) {
        {
            std::lock_guard lock(m_exit_mutex);
            if (m_exit) return;
            m_exit = code;
        }
        request_exit_impl(code);
    }
    // The code of the first exit request, if any.
    std::optional<int> exit_code() const {
        std::lock_guard lock(m_exit_mutex);
        return m_exit;
    }

    StateRegistry& state() { return m_state; }

protected:
    // Called once, after the first exit request, from the requesting thread.
    virtual void request_exit_impl(int code) = 0;

private:
    StateRegistry m_state;
    mutable std::mutex m_exit_mutex;
    std::optional<int> m_exit;
};

class WeakAppHandle;

// The cloneable, thread-safe handle to the running application.
class AppHandle {
public:
    AppHandle() = default;
    explicit AppHandle(std::shared_ptr<AppCore> core) : m_core(std::move(core)) {}

    explicit operator bool() const { return m_core != nullptr; }
    AppCore& core() const { return *m_core; }

    const AppContext& context() const { return m_core->context(); }
    std::shared_ptr<Window> window(std::string_view label) const { return m_core->window(label); }
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& o) const {
        return m_core->create_window(o);
    }
    Status emit_to(std::string_view label, const std::string& event, const std::string& payload) const {
        return m_core->emit_to(label, event, payload);
    }
    Status emit_all(const std::string& event, const std::string& payload) const {
        return m_core->emit_all(event, payload);
    }
    MenuFactory& menus() const { return m_core->menus(); }
    DialogService& dialogs() const { return m_core->dialogs(); }
    Opener& opener() const { return m_core->opener(); }
    Result<std::filesystem::path> app_data_dir() const { return m_core->app_data_dir(); }
    void exit(int code) const { m_core->request_exit(code); }

    // Registers `value` under T unless a value of T is already there.
    template <class T>
    bool manage(std::shared_ptr<T> value) const {
        return m_core->state().manage<T>(std::move(value));
    }
    // The registered T, or nullptr.
    template <class T>
    std::shared_ptr<T> try_state() const {
        return m_core->state().try_get<T>();
    }

    // A handle that does not keep the application alive, for listeners that
    // the application's own windows hold.
    WeakAppHandle weak() const;

private:
    std::shared_ptr<AppCore> m_core;
};

class WeakAppHandle {
public:
    WeakAppHandle() = default;
    explicit WeakAppHandle(std::weak_ptr<AppCore> core) : m_core(std::move(core)) {}
    // The application while it still exists.
    std::optional<AppHandle> lock() const {
        if (auto core = m_core.lock()) return AppHandle(std::move(core));
        return std::nullopt;
    }

private:
    std::weak_ptr<AppCore> m_core;
};

inline WeakAppHandle AppHandle::weak() const {
    return WeakAppHandle(m_core);
}

// A plugin: a name, an optional navigation decision and an optional setup
// run when the application is built.
struct Plugin {
    std::string name;
    // False cancels the navigation. Called on the main thread.
    std::function<bool(AppHandle&, Window&, const ParsedUrl&)> on_navigation;
    std::function<Status(AppHandle&)> setup;
};

// The framework's own plugins, each in its default configuration.
Plugin notification_plugin();
Plugin dialog_plugin();
Plugin opener_plugin();
Plugin updater_plugin();

struct ReadyEvent {};
struct OpenedUrlsEvent {
    std::vector<std::string> urls;  // serialised, already parsed
};
struct ReopenEvent {
    bool has_visible_windows = false;
};
struct ExitEvent {
    int code = 0;
};
using RunEvent = std::variant<ReadyEvent, OpenedUrlsEvent, ReopenEvent, ExitEvent>;
using RunEventHandler = std::function<void(AppHandle&, const RunEvent&)>;

// What setup and the hooks are given.
using SetupHook = std::function<Status(AppHandle&)>;
using PageLoadHook = std::function<void(AppHandle&, Window&, const PageLoad&)>;
using WebContentTerminatedHook = std::function<void(AppHandle&, Window&)>;
using MenuEventHook = std::function<void(AppHandle&, const std::string& item_id)>;
using WindowEventHook = std::function<void(AppHandle&, Window&, WindowEvent&)>;

class AppBuilder {
public:
    AppBuilder& plugin(Plugin p);
    AppBuilder& invoke_handler(InvokeHandler h);
    AppBuilder& on_page_load(PageLoadHook h);
    AppBuilder& on_web_content_terminated(WebContentTerminatedHook h);
    AppBuilder& on_menu_event(MenuEventHook h);
    AppBuilder& setup(SetupHook h);
    AppBuilder& on_window_event(WindowEventHook h);

    // The registrations in order, e.g. "plugin:opener", "invoke_handler",
    // "hook:page_load"; for tests and diagnostics.
    const std::vector<std::string>& registrations() const { return m_registrations; }

    std::vector<Plugin> plugins;
    InvokeHandler invoke;
    PageLoadHook page_load;
    WebContentTerminatedHook web_content_terminated;
    MenuEventHook menu_event;
    SetupHook setup_hook;
    WindowEventHook window_event;

private:
    std::vector<std::string> m_registrations;
};

// A built application.
class App {
public:
    virtual ~App() = default;
    virtual AppHandle handle() = 0;
    // Runs the event loop on the calling (main) thread: creates the configured
    // windows, runs setup once, delivers Ready, then every event until an exit
    // is requested; delivers Exit and returns the exit code. A failure to
    // create a configured window or of setup ends the loop with code 101.
    virtual int run(RunEventHandler on_run_event) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Builds the application and sets up its plugins in order.
    virtual Result<std::unique_ptr<App>> build(AppBuilder builder, AppContext context) = 0;
};

}  // namespace pb::shell
