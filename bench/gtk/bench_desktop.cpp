// pb-bench-desktop: the GTK desktop on its demo page, as `plumeboard-desktop
// --demo-page` runs it, that makes N page calls one after another once the
// page is ready and prints the page's own measure of them:
//   pb-bench-desktop: demo page ready
//   pb-bench-desktop: N page calls in X ms
// Usage: pb-bench-desktop N

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtk_desktop.hpp"

int main(int argc, char** argv) {
    char* end = nullptr;
    const long calls = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || calls <= 0) {
        std::fprintf(stderr, "usage: pb-bench-desktop CALLS\n");
        return 2;
    }
    pb::app::GtkDesktopOptions options;
    options.args = {argv[0]};
    options.demo_page = true;
    // As the benchmark's sessions run the program (PB_WEB_SANDBOX=off).
    options.web_sandbox = false;
    options.on_demo_ready = [](std::vector<std::string> errors) {
        for (const auto& e : errors) std::printf("pb-bench-desktop: demo page error: %s\n", e.c_str());
        std::printf("pb-bench-desktop: demo page ready\n");
        std::fflush(stdout);
    };
    options.page_calls = calls;
    options.on_page_calls = [](long n, pb::Result<double> ms) {
        if (ms.ok())
            std::printf("pb-bench-desktop: %ld page calls in %.3f ms\n", n, *ms);
        else
            std::printf("pb-bench-desktop: %ld page calls in n/a ms (%s)\n", n, ms.error().c_str());
        std::fflush(stdout);
    };
    const int code = pb::app::run_gtk_desktop(std::move(options));
    // Detached threads may still run: no static destructors.
    std::fflush(nullptr);
    std::_Exit(code);
}
