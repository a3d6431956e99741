// pb-bench-desktop: the GTK desktop on its demo page, as `plumeboard-desktop
// --demo-page` runs it, that makes N page calls one after another once the
// page is ready and prints the page's own measure of them:
//   pb-bench-desktop: demo page ready
//   pb-bench-desktop: N page calls in X ms
// or, with --script FILE, runs FILE as the body of an async function in the
// page once it is ready and prints what it returns (the soak's page):
//   pb-bench-desktop: page script: ANSWER
// Usage: pb-bench-desktop [--calendar] N | pb-bench-desktop --script FILE
// With --calendar it also prints, once the desktop calendar window's page
// (switched on in the program's settings by the caller) is ready:
//   pb-bench-desktop: calendar page ready

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "gtk_desktop.hpp"
#include "process_end.hpp"

namespace {

// Waits for the calendar window's page to report ready; a wait that ends
// with the document it ran in (or before the window is there) starts again.
void await_calendar(pb::shell::gtk::GtkApp& app) {
    auto widget = app.webview_window("widget");
    const auto again = [&app] { pb::main_queue().post_after(0.1, [&app] { await_calendar(app); }); };
    if (!widget || widget->url().value_or("").find("calendar") == std::string::npos) return again();
    widget->call_async(
        "for (let i = 0; i < 500 && document.documentElement.dataset.state !== 'ready'; ++i)\n"
        "  await new Promise(r => setTimeout(r, 20));\n"
        "return document.documentElement.dataset.state === 'ready';",
        [again](pb::Result<std::string> answer) {
            if (!answer.ok() || *answer != "true") return again();
            std::printf("pb-bench-desktop: calendar page ready\n");
            std::fflush(stdout);
        });
}

}  // namespace

int main(int argc, char** argv) {
    pb::app::GtkDesktopOptions options;
    long calls = 0;
    const char* program = argv[0];
    if (argc == 3 && std::string(argv[1]) == "--calendar") {
        options.on_started = [](pb::shell::gtk::GtkApp& app) { await_calendar(app); };
        --argc;
        ++argv;
    }
    if (argc == 3 && std::string(argv[1]) == "--script") {
        std::ifstream in(argv[2]);
        std::stringstream body;
        body << in.rdbuf();
        if (!in || body.str().empty()) {
            std::fprintf(stderr, "pb-bench-desktop: cannot read %s\n", argv[2]);
            return 2;
        }
        options.page_script = body.str();
        options.on_page_script = [](pb::Result<std::string> answer) {
            std::printf("pb-bench-desktop: page script: %s\n",
                        answer.ok() ? answer->c_str() : ("error: " + answer.error()).c_str());
            std::fflush(stdout);
        };
    } else {
        char* end = nullptr;
        calls = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
        if (argc != 2 || end == argv[1] || *end != '\0' || calls <= 0) {
            std::fprintf(stderr,
                         "usage: pb-bench-desktop [--calendar] CALLS | pb-bench-desktop --script FILE\n");
            return 2;
        }
    }
    options.args = {program};
    options.demo_page = true;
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
    pb::app::check_leaks_before_exit();
    std::_Exit(code);
}
