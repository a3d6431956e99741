#pragma once
// A headless application of the real program for in-process tests, with the
// native overlay's entry points replaced by recorders.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.hpp"
#include "core/main_queue.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/run_events.hpp"
#include "src/lib/startup.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace pb::testing {

// Everything the recorders and steps saw, in order.
inline std::vector<std::string>& calls() {
    static auto* log = new std::vector<std::string>();
    return *log;
}

// The main queue and the headless system services, installed once per
// process and never destroyed (detached tasks may still reach them).
inline ManualMainQueue& test_queue() {
    static auto* q = [] {
        auto* queue = new ManualMainQueue();
        install_main_queue(*queue);
        system::install(*new system::HeadlessNotificationCenter(), *new system::HeadlessLocationService());
        return queue;
    }();
    return *q;
}

// What the recorded notch test answers.
inline bool& physical_notch() {
    static bool answer = false;
    return answer;
}

// Overlay records that pass strict reading.
inline constexpr const char* kSnapshotJson =
    R"({"version":1,"sessionNonce":"n-1","generation":1,"asOf":0,"dayKey":"2026-12-16","dateLabel":"12월 16일",)"
    R"("accentColor":"#336699","counts":{"todo":0,"inProgress":0,"retrying":0,"completed":0,"ended":0},)"
    R"("activeTasks":[],"completedTasks":[]})";
inline constexpr const char* kAppearanceJson = R"({"edge":"left","screen":"main","opacity":1.0})";
inline constexpr const char* kAttentionJson = R"({"count":0})";

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        physical_notch() = false;
        m_saved = notch_native();
        notch_native() = NotchNative{
            .set_action_callback =
                [](PBJsonCallback cb) {
                    calls().push_back(cb == &pb_mac_notch_action ? "native:set_action_callback"
                                                                 : "native:set_action?");
                },
            .set_anchor_callback =
                [](PBJsonCallback cb) {
                    calls().push_back(cb == &pb_mac_notch_anchor ? "native:set_anchor_callback"
                                                                 : "native:set_anchor?");
                },
            .bootstrap = [] { calls().push_back("native:bootstrap"); },
            .update = [](const char* json) { calls().push_back(std::string("native:update ") + json); },
            .set_appearance =
                [](const char* json) { calls().push_back(std::string("native:set_appearance ") + json); },
            .set_attention =
                [](const char* json) { calls().push_back(std::string("native:set_attention ") + json); },
            .clear = [] { calls().push_back("native:clear"); },
            .show_summary = [] { calls().push_back("native:show_summary"); },
            .has_physical_notch =
                [] {
                    calls().push_back("native:has_physical_notch");
                    return physical_notch();
                },
        };
        // A fresh app data directory per test, so that files one test writes
        // never reach another, also when tests run in parallel.
        data_dir = m_temp.path() / "appdata";
        backend.set_app_data_dir(data_dir);
    }
    void TearDown() override {
        notch_native() = m_saved;
        test_queue().run_pending();
    }

    // The program's own steps, with the headless updater stand-in so that the
    // launch's update pass stays quiet and local.
    static SetupSteps quiet_setup_steps() {
        return default_setup_steps(std::make_shared<shell::headless::HeadlessUpdaterService>());
    }

    // Builds and starts the program (the ready sequence) on the headless backend.
    shell::headless::HeadlessApp& start(config::GeneratedContext context = config::generate_app_context(),
                                        SetupSteps steps = quiet_setup_steps()) {
        auto app = backend.build(assemble_builder(steps), std::move(context.app));
        EXPECT_TRUE(app.ok());
        m_app = std::move(app).value();
        auto& h = static_cast<shell::headless::HeadlessApp&>(*m_app);
        Status st = h.start(&handle_run_event);
        EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error());
        return h;
    }
    shell::AppHandle handle() { return m_app->handle(); }

    // Calls from a page and waits (bounded) for the answer.
    shell::InvokeOutcome call(shell::headless::HeadlessApp& app, shell::headless::HeadlessApp::Call c) {
        auto state = std::make_shared<Outcome>();
        const std::string awaited = "the answer to " + c.command;
        app.invoke(std::move(c), [state](shell::InvokeOutcome o) {
            std::lock_guard lock(state->mutex);
            state->value = std::move(o);
        });
        const auto answered = Wait(awaited).between_polls([] { test_queue().run_pending(); }).until([&] {
            std::lock_guard lock(state->mutex);
            return state->value.has_value();
        });
        if (!answered) {
            ADD_FAILURE() << answered.message();
            return {false, "<no answer>"};
        }
        std::lock_guard lock(state->mutex);
        return *state->value;
    }

    // Outlives everything below that may still touch the app data directory.
    TempDir m_temp;
    std::filesystem::path data_dir;
    ManualMainQueue& queue = test_queue();
    shell::headless::HeadlessBackend backend{test_queue()};

private:
    struct Outcome {
        std::mutex mutex;
        std::optional<shell::InvokeOutcome> value;
    };
    NotchNative m_saved;
    std::unique_ptr<shell::App> m_app;
};

inline shell::headless::HeadlessApp::Call page_call(std::string command, std::string args = "{}",
                                                    std::string window = "main") {
    shell::headless::HeadlessApp::Call c;
    c.command = std::move(command);
    c.body = shell::JsonArgs{std::move(args)};
    c.window = window;
    c.webview = window;
    return c;
}

}  // namespace pb::testing
