#pragma once
// Start-up: the application builder with its plugins, handler and hooks, the
// configuration built on an 8 MiB thread, the build and the event loop.
//
// `run` returns the exit code to the executable, which ends the process
// with it; start-up failures answer 101 after their line on standard error.

#include <cstddef>
#include <functional>
#include <string>

#include "config/app_context.hpp"
#include "core/async.hpp"
#include "platform/shell/app.hpp"
#include "src/lib/setup.hpp"

namespace pb {

inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;
inline constexpr int kStartupFailureExitCode = 101;

using ThreadStarter =
    std::function<Result<async::NamedThread>(std::string, std::size_t, async::Detach, std::function<void()>)>;

struct StartupEnvironment {
    std::function<config::GeneratedContext()> generate_context = &config::generate_app_context;
    ThreadStarter start_thread = &async::start_thread;
    SetupSteps steps = default_setup_steps();
};

// Steps 1 to 9 of start-up: the registrations, in their order.
shell::AppBuilder assemble_builder(const SetupSteps& steps);

// The body of the configuration thread.
config::GeneratedContext context_thread_main(const std::function<config::GeneratedContext()>& generate);

// The configuration built on its own 8 MiB thread and joined; the error is
// the complete standard-error line.
Result<config::GeneratedContext> build_context(const StartupEnvironment& env);

int run(shell::Backend& backend, const StartupEnvironment& env = {});

// The three hooks of start-up.
void on_main_page_load(shell::AppHandle& app, shell::Window& webview, const shell::PageLoad& load);
void reset_main_webview(shell::AppHandle& app, shell::Window& webview);
void hide_on_close_request(shell::AppHandle& app, shell::Window& window, shell::WindowEvent& event);

// Drops the overlay session (when MacNotchState is managed) and clears the overlay.
void clear_notch_for_app(const shell::AppHandle& app);

}  // namespace pb
