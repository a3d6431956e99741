// plumeboard-desktop: chooses the platform backend and starts the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "desktop_driver.hpp"
#include "gtk_desktop.hpp"
#include "platform/shell/updater/restart.hpp"
#include "process_end.hpp"

namespace {

// Detached threads (asynchronous commands, the updater) may still run, so
// the process ends without static destructors. _Exit skips the exit
// handlers too, so a restart that an update asked for is executed here, and
// the sanitizer build's leak check is run here.
[[noreturn]] void end_process(int code) {
    std::cout.flush();
    std::fflush(nullptr);
    pb::app::check_leaks_before_exit();
    pb::shell::updater::exec_pending_restart();
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Plumeboard %s\n", PB_PRODUCT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--headless") == 0) {
        std::ios::sync_with_stdio(false);
        std::cin.tie(nullptr);
        end_process(pb::app::run_headless_driver(std::cin, std::cout));
    }
    // The desktop on GTK: `--demo-page` opens the embedded demo page; other
    // arguments are URLs for the running instance (deep links).
    pb::app::GtkDesktopOptions options;
    options.args.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo-page") == 0) {
            options.demo_page = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr,
                         "usage: plumeboard-desktop [--demo-page] [URL...] | --version | --headless\n");
            return 2;
        } else {
            options.args.push_back(argv[i]);
        }
    }
    // WebKit's web-process sandbox cannot start in some containers (run as
    // root, no user namespaces); the test and demo sessions turn it off.
    if (const char* sandbox = std::getenv("PB_WEB_SANDBOX"); sandbox && std::strcmp(sandbox, "off") == 0)
        options.web_sandbox = false;
    options.on_demo_ready = [](std::vector<std::string> errors) {
        for (const auto& e : errors) std::printf("plumeboard-desktop: demo page error: %s\n", e.c_str());
        std::printf("plumeboard-desktop: demo page ready\n");
        std::fflush(stdout);
    };
    end_process(pb::app::run_gtk_desktop(std::move(options)));
}
