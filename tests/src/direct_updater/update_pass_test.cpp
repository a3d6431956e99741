// The update pass against scripted services.
#include "src/direct_updater/direct_updater.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "src/direct_updater/fakes.hpp"

namespace pb::direct_updater {
namespace {

using test::FakeDialogs;
using test::FakeUpdaterService;
using test::Script;

struct PassResult {
    UpdatePassOutcome outcome;
    std::string err;
    DirectUpdaterSnapshot state;
};

PassResult run(FakeUpdaterService& service, FakeDialogs& dialogs,
               std::shared_ptr<DirectUpdaterState> state = std::make_shared<DirectUpdaterState>()) {
    const UpdaterContext context{
        dialogs, service, {{"https://example.org/downloads/latest.json"}, "KEY"}, "1.4.42"};
    ::testing::internal::CaptureStderr();
    const auto outcome = run_update_pass(context, state);
    return {outcome, ::testing::internal::GetCapturedStderr(), state->snapshot()};
}

const DirectUpdaterSnapshot kIdle{UpdatePhase::Idle(), std::nullopt, false};
const DirectUpdaterSnapshot kDismissed{UpdatePhase::Idle(), "1.4.43", false};

TEST(UpdatePass, EndsWithoutAPromptWhenNothingIsInstalled) {
    const struct {
        const char* name;
        Script script;
        UpdatePassOutcome outcome;
        std::string err;
        DirectUpdaterSnapshot state;
    } cases[] = {
        {"no update", Script{}, UpdatePassOutcome::no_update, "", kIdle},
        {"updater unavailable", Script().unavailable_with("no endpoint"), UpdatePassOutcome::failed,
         "[plumeboard] updater unavailable: no endpoint\n", kIdle},
        {"check failed", Script().check_fails("Could not fetch a valid release JSON from the remote"),
         UpdatePassOutcome::failed,
         "[plumeboard] update check failed: Could not fetch a valid release JSON from the remote\n", kIdle},
        {"check failed with an empty text", Script().check_fails(""), UpdatePassOutcome::failed,
         "[plumeboard] update check failed: \n", kIdle},
        {"error text ending in a line break", Script().check_fails("bad\n"), UpdatePassOutcome::failed,
         "[plumeboard] update check failed: bad\n\n", kIdle},
        {"download failed",
         Script().offer("1.4.43").download_fails("`Download request failed with status: 404 Not Found`"),
         UpdatePassOutcome::failed,
         "[plumeboard] update 1.4.43 download failed: `Download request failed with status: 404 Not Found`\n",
         kIdle},
        {"folder not replaceable",
         Script().offer("1.4.43").not_replaceable("the application folder /opt/plumeboard cannot be "
                                                  "replaced: /opt is not writable (Permission denied)"),
         UpdatePassOutcome::failed,
         "[plumeboard] update 1.4.43 cannot be installed: the application folder /opt/plumeboard cannot be "
         "replaced: /opt is not writable (Permission denied)\n",
         kIdle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUpdaterService service(c.script);
        FakeDialogs dialogs;
        const auto r = run(service, dialogs);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.state, c.state);
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(service.calls().install, 0);
        // A folder that cannot be replaced is found before the download.
        const bool offered = !c.script.unavailable && c.script.check.ok() && c.script.check->has_value();
        EXPECT_EQ(service.calls().download, offered && c.script.replaceable.ok() ? 1 : 0);
    }
}

TEST(UpdatePass, PassesTheSettingsAndVersionToTheService) {
    FakeUpdaterService service(Script{});
    FakeDialogs dialogs;
    (void)run(service, dialogs);
    const auto calls = service.calls();
    EXPECT_EQ(calls.settings.endpoints,
              std::vector<std::string>{"https://example.org/downloads/latest.json"});
    EXPECT_EQ(calls.settings.pubkey, "KEY");
    EXPECT_EQ(calls.current_version, "1.4.42");
}

TEST(UpdatePass, PromptsWithTheVersion) {
    FakeUpdaterService service(Script().offer("1.4.43-beta.1"));
    FakeDialogs dialogs;
    dialogs.answer_with(FakeDialogs::Mode::Answer, "나중에");
    (void)run(service, dialogs);
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Plumeboard 업데이트 준비됨");
    EXPECT_EQ(shown[0].message,
              "Plumeboard 1.4.43-beta.1 다운로드와 검증이 끝났어요.\n\n지금 적용하고 다시 시작할까요?");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"지금 다시 시작", "나중에"}));
    EXPECT_EQ(shown[0].kind, shell::DialogKind::Info);
}

TEST(UpdatePass, EveryAnswerButAcceptDismissesTheVersion) {
    const struct {
        const char* name;
        FakeDialogs::Mode mode;
        const char* label;
    } cases[] = {
        {"later", FakeDialogs::Mode::Answer, "나중에"},
        {"closed", FakeDialogs::Mode::Close, ""},
        {"callback dropped", FakeDialogs::Mode::Drop, ""},
        {"unknown label", FakeDialogs::Mode::Answer, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUpdaterService service(Script().offer("1.4.43"));
        FakeDialogs dialogs;
        dialogs.answer_with(c.mode, c.label);
        auto state = std::make_shared<DirectUpdaterState>();
        const auto r = run(service, dialogs, state);
        EXPECT_EQ(r.outcome, UpdatePassOutcome::skipped);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.state, kDismissed);
        EXPECT_EQ(service.calls().install, 0);

        // A second pass on the same record finds the version dismissed.
        const auto again = run(service, dialogs, state);
        EXPECT_EQ(again.outcome, UpdatePassOutcome::skipped);
        EXPECT_EQ(service.calls().download, 1);
        EXPECT_EQ(dialogs.shown().size(), 1u);
    }
}

TEST(UpdatePass, AcceptedInstallsAndRestartsOnce) {
    FakeUpdaterService service(Script().offer("1.4.43").download_gives({9, 8, 7}));
    FakeDialogs dialogs;
    dialogs.answer_with(FakeDialogs::Mode::Answer, "지금 다시 시작");
    const auto r = run(service, dialogs);
    EXPECT_EQ(r.outcome, UpdatePassOutcome::installed);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.state, (DirectUpdaterSnapshot{UpdatePhase::Restarting("1.4.43"), std::nullopt, true}));
    const auto calls = service.calls();
    EXPECT_EQ(calls.installed, (shell::Bytes{9, 8, 7}));
    EXPECT_EQ(calls.restart, 1);
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST(UpdatePass, AnInstallErrorShowsTheFailureDialogOnly) {
    FakeUpdaterService service(
        Script().offer("1.4.43").install_fails("Failed to move the new app into place"));
    FakeDialogs dialogs;
    dialogs.answer_with(FakeDialogs::Mode::Answer, "지금 다시 시작");
    const auto r = run(service, dialogs);
    EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.state, kDismissed);
    EXPECT_EQ(service.calls().restart, 0);
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Plumeboard 업데이트");
    EXPECT_EQ(shown[1].message, "업데이트를 적용하지 못했어요.\nFailed to move the new app into place");
    EXPECT_TRUE(shown[1].buttons.empty());
}

TEST(UpdatePass, AFailedInstallJobIsReportedAfterDismissing) {
    FakeUpdaterService service(Script().offer("1.4.43").install_throws_());
    FakeDialogs dialogs;
    dialogs.answer_with(FakeDialogs::Mode::Answer, "지금 다시 시작");
    const auto r = run(service, dialogs);
    EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
    EXPECT_TRUE(r.err.starts_with("[plumeboard] update 1.4.43 install task failed: ")) << r.err;
    EXPECT_NE(r.err.find("disk on fire"), std::string::npos) << r.err;
    EXPECT_EQ(r.state, kDismissed);
    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(service.calls().restart, 0);
}

TEST(UpdatePass, AnInstallWithoutRestartEndsSilently) {
    // The restart was already requested while the install ran: the pass ends
    // as installed without a second restart, a line or a dialog.
    auto state = std::make_shared<DirectUpdaterState>();
    FakeUpdaterService service(
        Script().offer("1.4.43").during_install([state] { ASSERT_TRUE(state->mark_restarting("1.4.43")); }));
    FakeDialogs dialogs;
    dialogs.answer_with(FakeDialogs::Mode::Answer, "지금 다시 시작");
    const auto r = run(service, dialogs, state);
    EXPECT_EQ(r.outcome, UpdatePassOutcome::installed);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.state, (DirectUpdaterSnapshot{UpdatePhase::Restarting("1.4.43"), std::nullopt, true}));
    EXPECT_EQ(service.calls().install, 1);
    EXPECT_EQ(service.calls().restart, 0);
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST(UpdatePass, SkipsWhenAnotherPassOwnsTheRecord) {
    FakeUpdaterService service(Script().offer("1.4.43"));
    FakeDialogs dialogs;
    auto state = std::make_shared<DirectUpdaterState>();
    ASSERT_TRUE(state->try_begin_check());
    const auto r = run(service, dialogs, state);
    EXPECT_EQ(r.outcome, UpdatePassOutcome::skipped);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(service.calls().obtain, 0);
    EXPECT_EQ(r.state.phase, UpdatePhase::Checking());
}

TEST(UpdatePass, WaitsForAnAnswerThatComesLater) {
    FakeUpdaterService service(Script().offer("1.4.43"));
    FakeDialogs dialogs;
    dialogs.answer_with(FakeDialogs::Mode::Hold);
    auto state = std::make_shared<DirectUpdaterState>();
    const UpdaterContext context{dialogs, service, {{"https://example.org/latest.json"}, "KEY"}, "1.4.42"};
    auto pass = std::async(std::launch::async, [&] { return run_update_pass(context, state); });
    ASSERT_TRUE(dialogs.wait_for(1));
    EXPECT_EQ(state->snapshot().phase, UpdatePhase::Prompting("1.4.43"));
    EXPECT_EQ(pass.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    dialogs.answer_held(std::string("지금 다시 시작"));
    ASSERT_EQ(pass.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pass.get(), UpdatePassOutcome::installed);
    EXPECT_EQ(service.calls().restart, 1);
}

TEST(SpawnDirectUpdater, RunsOnePassOnItsOwnThread) {
    // Never freed, but kept reachable: nothing waits for the detached thread.
    struct Services {
        FakeUpdaterService service{Script().offer("1.4.43")};
        FakeDialogs dialogs;
    };
    static auto* kept = new std::vector<Services*>();
    kept->push_back(new Services());
    FakeUpdaterService* service = &kept->back()->service;
    FakeDialogs* dialogs = &kept->back()->dialogs;
    dialogs->answer_with(FakeDialogs::Mode::Answer, "나중에");
    spawn_direct_updater(
        UpdaterContext{*dialogs, *service, {{"https://example.org/latest.json"}, "KEY"}, "1.4.42"});
    ASSERT_TRUE(dialogs->wait_for(1));
    const auto calls = service->calls();
    EXPECT_EQ(calls.thread_name, "plumeboard-updater");
    EXPECT_EQ(calls.obtain, 1);
}

// A failure that escapes the pass ends the updater's thread with one line
// saying what ended it.
TEST(SpawnDirectUpdater, AThreadEndedByAFailureSaysWhy) {
    struct Services {
        FakeUpdaterService service{Script().obtain_throws_()};
        FakeDialogs dialogs;
    };
    static auto* kept = new std::vector<Services*>();
    kept->push_back(new Services());
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(pipe_fds[1], STDERR_FILENO), STDERR_FILENO);
    ::close(pipe_fds[1]);
    spawn_direct_updater(UpdaterContext{kept->back()->dialogs,
                                        kept->back()->service,
                                        {{"https://example.org/latest.json"}, "KEY"},
                                        "1.4.42"});
    std::string err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!err.ends_with('\n') && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{pipe_fds[0], POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        err.append(buffer, static_cast<std::size_t>(n));
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(pipe_fds[0]);
    EXPECT_EQ(err, "[plumeboard] update pass failed: no updater today\n");
    EXPECT_TRUE(kept->back()->dialogs.shown().empty());
}

}  // namespace
}  // namespace pb::direct_updater
