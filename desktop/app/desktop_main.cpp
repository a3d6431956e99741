// plumeboard-desktop: chooses the platform backend and starts the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "desktop_driver.hpp"
#include "gtk_desktop.hpp"
#include "platform/shell/gtk/web_sandbox.hpp"
#include "platform/shell/updater/restart.hpp"
#include "process_end.hpp"

namespace {

constexpr const char* kUsage =
    "usage: plumeboard-desktop [--demo-page] [URL...]\n"
    "       plumeboard-desktop --headless | --version | --help\n";

constexpr const char* kHelp =
    "\n"
    "Plumeboard desktop: the Plumeboard notes in a window, with the overlay of today's tasks,\n"
    "notifications, the tray menu and the plumeboard:// links.\n"
    "\n"
    "  URL          a plumeboard:// link, handed to the running program (or opened at its start)\n"
    "  --demo-page  open the built-in demo page instead of the web application\n"
    "  --headless   run without a display: calls as JSON lines on standard input, answers on\n"
    "               standard output\n"
    "  --version    print the version and end\n"
    "  --help       print this text and end\n"
    "\n"
    "Environment: PB_HOME (keep every file under this folder), XDG_DATA_HOME, XDG_CACHE_HOME,\n"
    "HOME, PB_WEB_SANDBOX=off (the web content's sandbox off, for containers without user\n"
    "namespaces). See plumeboard-desktop(1).\n";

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
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s%s", kUsage, kHelp);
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
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        } else {
            options.args.push_back(argv[i]);
        }
    }
    // WebKit's web-process sandbox cannot start without user namespaces (for
    // a user other than root): said before WebKit finds it, with the switch.
    if (const char* sandbox = std::getenv("PB_WEB_SANDBOX"); sandbox && std::strcmp(sandbox, "off") == 0)
        options.web_sandbox = false;
    if (options.web_sandbox) {
        if (auto why = pb::shell::gtk::web_sandbox_unavailable()) {
            std::fprintf(
                stderr,
                "plumeboard-desktop: the web pages' sandbox cannot start (%s); PB_WEB_SANDBOX=off runs "
                "them without it\n",
                why->c_str());
            return 1;
        }
    }
    options.on_demo_ready = [](std::vector<std::string> errors) {
        for (const auto& e : errors) std::printf("plumeboard-desktop: demo page error: %s\n", e.c_str());
        std::printf("plumeboard-desktop: demo page ready\n");
        std::fflush(stdout);
    };
    end_process(pb::app::run_gtk_desktop(std::move(options)));
}
