/*
 * Brings the program up and ties the overlay session to the life of the page in "main". The
 * builder and the generated configuration are prepared first, the backend makes the application
 * from both, and its event loop then feeds handle_run_event. A failure before the loop writes one
 * line and yields kStartupFailureExitCode. When the main page starts loading or its web content
 * dies, the session ends and the next page must begin its own.
 */
#include "src/lib/startup.hpp"

#include <exception>
#include <optional>

#include "core/diagnostics.hpp"
#include "src/lib/invoke.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/navigation_guard.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/run_events.hpp"

namespace pb {

shell::AppBuilder assemble_builder(const SetupSteps& steps) {
    shell::AppBuilder b;
    b.plugin(shell::notification_plugin());
    b.plugin(shell::dialog_plugin());
    b.plugin(shell::opener_plugin());
    b.plugin(navigation_guard_plugin());
    b.invoke_handler(&invoke_handler);
    b.plugin(shell::updater_plugin());
    b.on_page_load(&on_main_page_load);
    b.on_web_content_terminated(&reset_main_webview);
    b.on_menu_event([](shell::AppHandle& app, const std::string& id) { handle_app_menu_event(app, id); });
    // Captures the steps by value, because the hook runs after this function has returned.
    b.setup([steps](shell::AppHandle& app) { return setup_app(app, steps); });
    b.on_window_event(&hide_on_close_request);
    return b;
}

config::GeneratedContext context_thread_main(const std::function<config::GeneratedContext()>& generate) {
    return generate();
}

Result<config::GeneratedContext> build_context(const StartupEnvironment& env) {
    std::optional<config::GeneratedContext> context;
    std::string failure;
    // The thread writes `context` and `failure` by reference. It is not detached, and the join
    // below both keeps these locals alive and orders its writes before they are read.
    auto thread = env.start_thread("pb-app-context", kContextThreadStack, async::Detach::No, [&] {
        try {
            context = context_thread_main(env.generate_context);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
    });
    if (!thread.ok()) return Err{"unable to create thread with 8MiB stack: " + thread.error()};
    thread->join();
    if (!context)
        return Err{"[plumeboard] the generated configuration failed during its creation: " + failure};
    return std::move(*context);
}

int run(shell::Backend& backend, const StartupEnvironment& env) {
    shell::AppBuilder builder = assemble_builder(env.steps);
    auto context = build_context(env);
    if (!context.ok()) {
        diag::write_line(context.error());
        return kStartupFailureExitCode;
    }
    auto app = backend.build(std::move(builder), std::move(context->app));
    if (!app.ok()) {
        diag::write_line("error while building Plumeboard: " + app.error());
        return kStartupFailureExitCode;
    }
    return (*app)->run(&handle_run_event);
}

// Session and overlay go under one lock, so a late snapshot from the old page cannot be drawn in
// between; afterwards it is refused for want of a session.
void clear_notch_for_app(const shell::AppHandle& app) {
    if (auto state = app.try_state<MacNotchState>()) {
        std::lock_guard lock(state->mutex);
        state->session.reset();
        notch_native().clear();
    } else {
        notch_native().clear();
    }
}

void on_main_page_load(shell::AppHandle& app, shell::Window& webview, const shell::PageLoad& load) {
    if (!shell::is_main_label(webview.label())) return;
    // Only the start counts: clearing at the end of a load could wipe a session the new page had
    // already begun.
    if (load.phase != shell::PageLoadPhase::Started) return;
    clear_notch_for_app(app);
}

void reset_main_webview(shell::AppHandle& app, shell::Window& webview) {
    if (!shell::is_main_label(webview.label())) return;
    clear_notch_for_app(app);
    (void)webview.reload();
}

// Applies to whichever window asks, without a label check. Hiding keeps the window and its page
// alive, so restore_main_window can show "main" again.
void hide_on_close_request(shell::AppHandle&, shell::Window& window, shell::WindowEvent& event) {
    if (event.kind() != shell::WindowEventKind::CloseRequested) return;
    event.prevent_close();
    (void)window.hide();
}

}  // namespace pb
