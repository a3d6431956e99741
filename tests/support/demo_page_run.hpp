#pragma once
// The GTK program run on its embedded demo page, as the GTK tests of the
// whole program run it: the steps start once the page reports ready, having
// met no error while it started; the check that the page met no error on the
// way comes last, and the run ends after it. A step that never ends fails
// the run instead of hanging it (GtkRun's reaper).
//
//   GtkApp* app = nullptr;
//   EXPECT_EQ(testing::run_on_demo_page(options, {steps...}, app), 0);

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/gtk_desktop.hpp"
#include "support/demo_page_errors.hpp"
#include "support/gtk_run.hpp"

namespace pb::testing {

// `options` as the test sets them (the page is the demo page whatever they
// say; its own on_started runs too); `app` points at the program from its
// start until the run ends. The program's exit code.
inline int run_on_demo_page(app::GtkDesktopOptions options,
                            std::vector<GtkRun<shell::gtk::GtkApp>::Step> steps, shell::gtk::GtkApp*& app) {
    using Step = GtkRun<shell::gtk::GtkApp>::Step;
    GtkRun<shell::gtk::GtkApp> runner([&app] {
        if (app) app->handle().exit(0);
    });
    if (options.args.empty()) options.args = {"plumeboard-desktop"};
    options.demo_page = true;
    options.on_started = [&app, &runner, also = std::move(options.on_started)](shell::gtk::GtkApp& started) {
        app = &started;
        if (also) also(started);
        runner.arm();
    };
    steps.push_back(expect_no_demo_page_errors);
    auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
    options.on_demo_ready = [&app, &runner, shared](std::vector<std::string> errors) {
        EXPECT_EQ(errors, std::vector<std::string>{}) << "errors the page reported while it started";
        runner.start(*shared, *app);
    };
    const int code = app::run_gtk_desktop(std::move(options));
    runner.disarm();
    return code;
}

}  // namespace pb::testing
