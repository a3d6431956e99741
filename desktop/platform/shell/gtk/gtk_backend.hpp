#pragma once
// The GTK backend of the shell framework: a GtkApplication (one instance per
// application id on the session bus, URLs handed over on a second launch),
// one GtkWindow + WebKitWebView per configured window, the bridge for page
// calls and events, the pbapp scheme for embedded files, and the GTK menus,
// tray, dialogs and opener.
//
// Create the backend on the thread that will run the GTK loop, with a
// GtkMainQueue installed as the process's main queue.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/app.hpp"
#include "platform/shell/gtk/gtk_assets.hpp"
#include "platform/shell/gtk/gtk_main_queue.hpp"
#include "platform/shell/gtk/gtk_opener.hpp"
#include "platform/shell/gtk/gtk_window.hpp"

namespace pb::shell::gtk {

class GtkApp;

struct GtkBackendOptions {
    // The id on the session bus; empty: the configuration's identifier.
    std::string application_id;
    // The program's name and its URL arguments (a second launch hands them
    // to the running instance); no options.
    std::vector<std::string> args;
    // Files served on the configuration's asset scheme.
    AssetList assets;
    // Replaces the page of the window "main" (the embedded demo page).
    std::optional<std::string> main_page;
    // Pages shown in the place of others: a window created later to show a
    // key's address shows its value instead (the embedded demo's pages for
    // the web origin's).
    std::map<std::string, std::string, std::less<>> page_replacements;
    // The product's icon in more sizes than the configured one; every
    // window's icon list holds them beside it.
    std::vector<RgbaImage> window_icons;
    // How the opener launches URLs; default the desktop's handler.
    UriLauncher launcher;
    // Whether WebKit's web-process sandbox is on. Off only where it cannot
    // start (see web_sandbox_unavailable()).
    bool web_sandbox = true;
    // Called on the GTK thread after Ready, with the running application
    // (tests and tools drive it from there).
    std::function<void(GtkApp&)> on_started;
    // Sees every run event after the program's handler (tests).
    std::function<void(const RunEvent&)> observe_run_event;
};

class GtkBackend final : public Backend {
public:
    GtkBackend(GtkMainQueue& queue, GtkBackendOptions options);
    ~GtkBackend() override;

    Result<std::unique_ptr<App>> build(AppBuilder builder, AppContext context) override;

private:
    GtkMainQueue& m_queue;
    GtkBackendOptions m_options;
};

class GtkApp final : public App {
public:
    GtkApp(GtkMainQueue& queue, GtkBackendOptions options, AppBuilder builder, AppContext context);
    ~GtkApp() override;

    AppHandle handle() override;
    // Runs the GtkApplication: on the primary instance the configured
    // windows, setup and Ready, then events until an exit is requested; on
    // a second launch it hands its URLs (or a reopen) to the primary and
    // returns 0 without starting anything.
    int run(RunEventHandler on_run_event) override;

    // Delivers a reopen (as a second launch without URLs does) on the GTK
    // thread; callable from any thread.
    void reopen();

    const AppBuilder& builder() const;
    // Runs every plugin's setup (the build does).
    Status setup_plugins();
    // The webview window of `label`, for tests and tools.
    std::shared_ptr<GtkWebviewWindow> webview_window(const std::string& label) const;
    // The GtkApplication while run() runs (its actions are the menu's).
    GtkApplication* gtk_application() const;
    // The web context of every webview (its website data), once started.
    WebKitWebContext* web_context() const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace pb::shell::gtk
