// plumeboard-desktop: chooses the platform backend and starts the program.

#include <cstdio>
#include <cstring>
#include <iostream>

#include "desktop_driver.hpp"
#include "platform/shell/updater/restart.hpp"
#include "src/lib/startup.hpp"
#include "src/lib/updater_glue.hpp"

namespace pb::app {

// A desktop run on a windowing backend: the real updater service, whose
// restart asks the main loop to exit. main() calls this once such a backend
// exists; the headless driver wires its own stand-ins instead.
int run_desktop(shell::Backend& backend);

int run_desktop(shell::Backend& backend) {
    StartupEnvironment env;
    env.steps = default_setup_steps(make_app_updater_service());
    return run(backend, env);
}

}  // namespace pb::app

namespace {

// Detached threads (asynchronous commands, the updater) may still run, so
// the process ends without static destructors. _Exit skips the exit
// handlers too, so a restart that an update asked for is executed here.
[[noreturn]] void end_process(int code) {
    std::cout.flush();
    std::fflush(nullptr);
    pb::shell::updater::exec_pending_restart();
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Plumeboard %s\n", PB_PRODUCT_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--smoke") == 0) {
        std::printf("plumeboard-desktop: smoke run ok\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--headless") == 0) {
        std::ios::sync_with_stdio(false);
        std::cin.tie(nullptr);
        end_process(pb::app::run_headless_driver(std::cin, std::cout));
    }
    std::fprintf(stderr, "usage: plumeboard-desktop --version | --smoke | --headless\n");
    return 2;
}
