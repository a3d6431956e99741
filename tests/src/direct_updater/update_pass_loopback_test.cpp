// The whole pass with the real updater service against a loopback HTTPS
// server; the test answers the dialogs and a recording double restarts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/shell/updater/real_updater_service.hpp"
#include "platform/shell/updater/support/https_server.hpp"
#include "platform/shell/updater/support/package_builder.hpp"
#include "platform/shell/updater/support/test_signer.hpp"
#include "src/direct_updater/direct_updater.hpp"
#include "src/direct_updater/fakes.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace pb::direct_updater {
namespace {

namespace fs = std::filesystem;
using test::FakeDialogs;
using test::Route;

// Each test gets its own server, key, folder and state. A test publishes a manifest and a package
// on the server, sets the answer of the dialogs, and then runs pass(), which may be repeated on
// the same state to stand for later passes of one process.
class LoopbackPass : public ::testing::Test {
protected:
    // Keeps a proxy set in the environment from catching the requests to the loopback server. Both
    // spellings are set because client libraries differ in which one they read.
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    }

    // Puts an old program in place, whose text later shows whether an install touched it. The
    // service is built here because it needs the folder, and it gets the fixtures' CA file so that
    // it accepts the test server's certificate.
    void SetUp() override {
        fs::create_directories(root / "Plumeboard");
        std::ofstream(root / "Plumeboard" / "plumeboard-desktop") << "old program";
        service = shell::updater::make_updater_service(
            restarter, {shell::updater::HttpOptions{test::fixture_path("ca.pem")},
                        shell::updater::InstallTarget{root / "Plumeboard", "plumeboard-desktop"}});
    }

    void manifest(const std::string& version, const std::string& signature,
                  const std::string& package_path = "/pkg") {
        // The values are pasted into the JSON without escaping, so they must not contain quotes or
        // backslashes. The package is listed under "linux-x86_64", without a "-tarball" ending.
        server.set_route(
            "/downloads/latest.json",
            Route{
                200,
                R"({"version":")" + version +
                    R"(","notes":"n","pub_date":"2026-12-16T09:30:00Z","platforms":{"linux-x86_64":{"url":")" +
                    server.base_url() + package_path + R"(","signature":")" + signature + R"("}}})",
                "application/json"});
    }

    // Publishes a signed package and its manifest.
    void publish(const std::string& version, const shell::Bytes& package) {
        // The signature covers the very bytes that are served; a test that wants the two to differ
        // sets the route and the manifest by itself.
        server.set_route("/pkg", Route{200, std::string(package.begin(), package.end())});
        manifest(version, signer.signature_base64(package));
    }

    // Pairs the outcome with what the pass wrote to stderr, which most tests compare word for
    // word.
    struct Outcome {
        UpdatePassOutcome outcome;
        std::string err;
    };
    Outcome pass() {
        const UpdaterContext context{
            dialogs,
            *service,
            {{server.base_url() + "/downloads/latest.json"}, signer.public_key_base64()},
            "1.4.42"};
        ::testing::internal::CaptureStderr();
        // Capturing starts right before the pass and ends right after it, so nothing from the
        // set-up mixes in. `state` is the fixture's and keeps a dismissed version from one call to
        // the next.
        const auto outcome = run_update_pass(context, state);
        return {outcome, ::testing::internal::GetCapturedStderr()};
    }

    std::size_t requests_for(const std::string& path) const {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so the sum is the number of requests for that path.
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }

    test::HttpsServer server;
    test::TestSigner signer;
    FakeDialogs dialogs;
    testing::TempDir m_temp{"pb-pass"};
    // Initialised from m_temp and therefore declared after it; members are built in the order of
    // their declaration.
    fs::path root = m_temp.path();
    // Shared with the service, so the test can still read the number of restarts after handing it
    // over.
    std::shared_ptr<shell::updater::RecordingRestarter> restarter =
        std::make_shared<shell::updater::RecordingRestarter>();
    std::unique_ptr<shell::UpdaterService> service;
    std::shared_ptr<DirectUpdaterState> state = std::make_shared<DirectUpdaterState>();
};

TEST_F(LoopbackPass, NoUpdate) {
    // A server has two ways to say there is nothing new: an empty 204, or a manifest with the
    // running version 1.4.42. A leading "v" does not make that version a different one.
    const struct {
        const char* name;
        Route route;
    } cases[] = {
        {"204", Route{204}},
        {"equal version", Route{200, R"({"version":"1.4.42","url":"https://127.0.0.1:1/p","signature":"s"})",
                                "application/json"}},
        {"equal version with v",
         Route{200, R"({"version":"v1.4.42","url":"https://127.0.0.1:1/p","signature":"s"})",
               "application/json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set_route("/downloads/latest.json", c.route);
        const auto r = pass();
        EXPECT_EQ(r.outcome, UpdatePassOutcome::no_update);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(state->snapshot().phase, UpdatePhase::Idle());
    }
    EXPECT_TRUE(dialogs.shown().empty());
    // One request for each of the three passes, so an answer without an update is not asked for
    // again.
    EXPECT_EQ(requests_for("/downloads/latest.json"), 3u);
}

TEST_F(LoopbackPass, CheckFailures) {
    // The second manifest names 1.0.0, which is older than the running 1.4.42. The lack of a
    // usable platform still has to be reported as a failure and not be passed over as "no update".
    const struct {
        const char* name;
        Route route;
        std::string err;
    } cases[] = {
        {"404", Route{404},
         "[plumeboard] update check failed: Could not fetch a valid release JSON from the remote\n"},
        {"only the macOS key",
         Route{200, R"({"version":"1.0.0","platforms":{"darwin-x86_64-app":{"url":"u","signature":"s"}}})",
               "application/json"},
         "[plumeboard] update check failed: None of the platforms `linux-x86_64-tarball` and `linux-x86_64` "
         "were found "
         "in the response `platforms` object\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set_route("/downloads/latest.json", c.route);
        const auto r = pass();
        EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
        EXPECT_EQ(r.err, c.err);
        // A failed check leaves nothing behind, so the next row can start on the same state.
        EXPECT_EQ(state->snapshot(), (DirectUpdaterSnapshot{UpdatePhase::Idle(), std::nullopt, false}));
    }
}

TEST_F(LoopbackPass, DeclinedIsDismissedAndNotAskedAgain) {
    // The manifest says "v1.4.43", but the prompt and the dismissed version below have it without
    // the "v".
    publish("v1.4.43", test::make_tar_gz(test::sample_app("1.4.43")));
    dialogs.answer_with(FakeDialogs::Mode::Answer, kPromptDecline);
    const auto first = pass();
    EXPECT_EQ(first.outcome, UpdatePassOutcome::skipped);
    EXPECT_EQ(first.err, "");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].message, prompt_message("1.4.43"));
    EXPECT_EQ(state->snapshot().dismissed_version, "1.4.43");

    // The second pass has to read the manifest to learn the version, and stops there because it
    // was dismissed. That gives two manifest requests but a single package request and a single
    // dialog.
    const auto second = pass();
    EXPECT_EQ(second.outcome, UpdatePassOutcome::skipped);
    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(requests_for("/downloads/latest.json"), 2u);
    EXPECT_EQ(requests_for("/pkg"), 1u);
    EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "plumeboard-desktop"), "old program");
    EXPECT_EQ(restarter->calls(), 0);
}

// The manifest offers only this platform's plain key.
TEST_F(LoopbackPass, AcceptedReplacesTheAppAndRestartsOnce) {
    publish("1.4.43", test::make_tar_gz(test::sample_app("1.4.43")));
    dialogs.answer_with(FakeDialogs::Mode::Answer, kPromptAccept);
    const auto r = pass();
    EXPECT_EQ(r.err, "");
    // The set-up makes no VERSION file, so this one can only come from the unpacked package.
    EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "VERSION"), "1.4.43");
    EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "plumeboard-desktop"), "#!/bin/sh\necho 1.4.43\n");
    EXPECT_EQ(restarter->calls(), 1);
    // The phase stays at Restarting with the flag set, and an accepted version is not dismissed.
    EXPECT_EQ(state->snapshot(),
              (DirectUpdaterSnapshot{UpdatePhase::Restarting("1.4.43"), std::nullopt, true}));
    EXPECT_EQ(dialogs.shown().size(), 1u);
    // The real restart never returns; the double does, and the pass ends.
    EXPECT_EQ(r.outcome, UpdatePassOutcome::installed);
}

// A folder this user cannot write costs one line naming it, launch after
// launch: the manifest is read, the package is never requested and nothing
// is asked.
TEST_F(LoopbackPass, AFolderThatCannotBeReplacedCostsOneLineAndNoDownload) {
    // In this style the child starts the test program afresh and runs this test up to the exit
    // statement, so it has its own server and folder. There the group is changed before the user,
    // as a process that has given up root may no longer change its group, and the way back goes in
    // the opposite order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    publish("1.4.43", test::make_tar_gz(test::sample_app("1.4.43")));
    // Write permission is taken from the parent and not from the application folder, because
    // replacing a folder means creating and renaming entries in its parent.
    fs::permissions(root, fs::perms(0555));
    // Built by hand instead of through pass(), which would capture stderr itself and leave nothing
    // for the exit check to match.
    const UpdaterContext context{dialogs,
                                 *service,
                                 {{server.base_url() + "/downloads/latest.json"}, signer.public_key_base64()},
                                 "1.4.42"};
    // Root may write anywhere, so the child runs the passes as nobody; it
    // keeps root as its saved user to remove the folder of its own set-up.
    EXPECT_EXIT(
        {
            const bool as_root = ::geteuid() == 0;
            if (as_root && (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0))
                std::_Exit(3);
            bool as_said = true;
            for (int launch = 0; launch < 2; ++launch) {
                // A new state stands for a new start of the program, which remembers nothing of
                // the launch before.
                auto fresh = std::make_shared<DirectUpdaterState>();
                // The pass comes first and `as_said` last in this condition, so the second launch
                // runs even if the first went wrong, and a failure of either is kept.
                as_said = run_update_pass(context, fresh) == UpdatePassOutcome::failed &&
                          fresh->snapshot().phase == UpdatePhase::Idle() && as_said;
            }
            as_said = as_said && requests_for("/downloads/latest.json") == 2 && requests_for("/pkg") == 0 &&
                      dialogs.shown().empty();
            if (as_root && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)) std::_Exit(4);
            std::error_code ec;
            fs::permissions(root, fs::perms::owner_all, ec);
            fs::remove_all(root, ec);
            std::_Exit(as_said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^\\[plumeboard\\] update 1\\.4\\.43 cannot be installed: the application folder [^\n]*/Plumeboard "
        "cannot be replaced: [^\n]* is not writable \\(Permission denied\\)\n"
        "\\[plumeboard\\] update 1\\.4\\.43 cannot be installed: [^\n]*\n$");
    // Gives the write permission back, so that the temporary folder can be cleaned up after the
    // test.
    fs::permissions(root, fs::perms::owner_all);
}

TEST_F(LoopbackPass, Download404IsReportedAndNotDismissed) {
    // The signature belongs to other bytes, but it does not come into play: the download ends with
    // the 404 before there is anything to verify.
    manifest("1.4.43", signer.signature_base64(test::as_bytes("x")), "/missing");
    const auto r = pass();
    EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
    EXPECT_EQ(
        r.err,
        "[plumeboard] update 1.4.43 download failed: `Download request failed with status: 404 Not Found`\n");
    // A failed download does not dismiss the version, so a later pass may try it again.
    EXPECT_EQ(state->snapshot(), (DirectUpdaterSnapshot{UpdatePhase::Idle(), std::nullopt, false}));
    EXPECT_TRUE(dialogs.shown().empty());
}

// A manifest that never comes and a package that comes too slowly end
// their step with its failure line, at the client's limits (shortened
// here), and leave no package file behind.
TEST_F(LoopbackPass, AStalledServerEndsTheStepItHolds) {
    // The limit for slow transfers, 1000 bytes over one second, is reached before the three
    // seconds of collected_timeout. That is why both messages below speak of a slow operation.
    shell::updater::HttpOptions http{test::fixture_path("ca.pem")};
    http.limits.connect_timeout = std::chrono::milliseconds(1000);
    http.limits.low_speed_bytes = 1000;
    http.limits.low_speed_time = std::chrono::seconds(1);
    http.limits.collected_timeout = std::chrono::milliseconds(3000);
    // The limits are handed over when a service is made, so the one from the set-up is replaced.
    service = shell::updater::make_updater_service(
        restarter, {http, shell::updater::InstallTarget{root / "Plumeboard", "plumeboard-desktop"}});
    const std::string endpoint = server.base_url() + "/downloads/latest.json";

    // The server leaves this request without an answer, which holds the check step.
    server.set_silent("/downloads/latest.json");
    auto r = pass();
    EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
    // Only the beginning of the line is fixed; the rest of the client's message is left open.
    EXPECT_TRUE(r.err.starts_with("[plumeboard] update check failed: error sending request for url (" +
                                  endpoint + "): Operation too slow. "))
        << r.err;
    EXPECT_EQ(state->snapshot(), (DirectUpdaterSnapshot{UpdatePhase::Idle(), std::nullopt, false}));

    // The first server stays silent on its manifest path, so a second one serves the manifest
    // while the package still comes from the first. The stream has to stay below the slow limit
    // set above to end the download step.
    test::HttpsServer other;
    server.set_stream("/slow-pkg", test::Stream{1, std::chrono::milliseconds(200)});
    const shell::Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
    other.set_route("/downloads/latest.json",
                    Route{200,
                          R"({"version":"1.4.43","platforms":{"linux-x86_64":{"url":")" + server.base_url() +
                              R"(/slow-pkg","signature":")" + signer.signature_base64(package) + R"("}}})",
                          "application/json"});
    // pass() takes its endpoint from `server`; here it has to be the other one.
    const UpdaterContext context{dialogs,
                                 *service,
                                 {{other.base_url() + "/downloads/latest.json"}, signer.public_key_base64()},
                                 "1.4.42"};
    ::testing::internal::CaptureStderr();
    const auto outcome = run_update_pass(context, state);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome, UpdatePassOutcome::failed);
    EXPECT_TRUE(
        err.starts_with("[plumeboard] update 1.4.43 download failed: error sending request for url (" +
                        server.base_url() + "/slow-pkg): Operation too slow. "))
        << err;
    EXPECT_EQ(state->snapshot(), (DirectUpdaterSnapshot{UpdatePhase::Idle(), std::nullopt, false}));
    EXPECT_TRUE(dialogs.shown().empty());
    // Lists whatever lies next to the application folder, so a partly written download would show
    // up as an extra name.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(root)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"Plumeboard"});
}

TEST_F(LoopbackPass, BadSignatureInstallsNothing) {
    // Two ways for a signature to be wrong, with a message for each: made with another key, or
    // made with the right key for other bytes. The first failure does not dismiss the version, so
    // the second pass gets as far as the download again.
    const shell::Bytes package = test::make_tar_gz(test::sample_app("1.4.43"));
    server.set_route("/pkg", Route{200, std::string(package.begin(), package.end())});
    manifest("1.4.43", test::TestSigner().signature_base64(package));  // another key
    dialogs.answer_with(FakeDialogs::Mode::Answer, kPromptAccept);
    auto r = pass();
    EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
    EXPECT_EQ(r.err,
              "[plumeboard] update 1.4.43 download failed: The signature was made with a different key than "
              "the configured public key\n");

    // Flips a single bit in the middle and keeps the length, while the signature below is still
    // that of the unchanged package.
    shell::Bytes tampered = package;
    tampered[tampered.size() / 2] ^= 0x40;
    server.set_route("/pkg", Route{200, std::string(tampered.begin(), tampered.end())});
    manifest("1.4.43", signer.signature_base64(package));
    r = pass();
    EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
    EXPECT_EQ(r.err, "[plumeboard] update 1.4.43 download failed: The signature verification failed\n");

    // The dialogs would have accepted, but the package is verified before the prompt, so the user
    // is asked about neither.
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "plumeboard-desktop"), "old program");
    EXPECT_FALSE(fs::exists(root / "Plumeboard" / "VERSION"));
    EXPECT_EQ(state->snapshot().dismissed_version, std::nullopt);
}

TEST_F(LoopbackPass, AnUnusablePackageShowsTheFailureDialog) {
    // The package is correctly signed and merely lacks the program. It therefore passes the
    // download and the prompt, and the install is the step that fails.
    publish("1.4.43", test::make_tar_gz({{test::TarEntry::Type::File, "README", "no program here"}}));
    dialogs.answer_with(FakeDialogs::Mode::Answer, kPromptAccept);
    const auto r = pass();
    EXPECT_EQ(r.outcome, UpdatePassOutcome::failed);
    // Failures before the prompt go to stderr; this one comes after the user agreed and is told in
    // a dialog instead.
    EXPECT_EQ(r.err, "");
    const auto shown = dialogs.shown();
    // The prompt is the first dialog and the failure the second; the size is asserted because the
    // index below relies on it.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, kFailureTitle);
    EXPECT_EQ(
        shown[1].message,
        "업데이트를 적용하지 못했어요.\nThe update package does not contain the program plumeboard-desktop");
    EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "plumeboard-desktop"), "old program");
    EXPECT_EQ(restarter->calls(), 0);
    // Unlike a failed download, a failed install dismisses the version, so later passes on this
    // state do not ask for it again.
    EXPECT_EQ(state->snapshot().dismissed_version, "1.4.43");
}

// The download file is changed on disk while the prompt is open: the pass
// installs the verified program, or fails with the verifier's message in
// the failure dialog and keeps the old program; never the other bytes.
TEST_F(LoopbackPass, APackageChangedDuringThePromptIsNeverInstalled) {
    // Answers the prompt with "지금 다시 시작" after changing the download.
    class TamperingDialogs final : public shell::DialogService {
    public:
        explicit TamperingDialogs(std::function<void()> tamper) : m_tamper(std::move(tamper)) {}
        void show(shell::MessageDialogSpec desc,
                  std::function<void(shell::DialogAnswer)> on_answer) override {
            m_shown.push_back(desc);
            // The failure dialog has no buttons and returns here, so the file is changed once, at
            // the prompt.
            if (desc.buttons.empty()) return;
            // The change has to come before the answer, because accepting is what lets the install
            // go ahead.
            m_tamper();
            on_answer(std::string(kPromptAccept));
        }
        std::vector<shell::MessageDialogSpec> m_shown;

    private:
        std::function<void()> m_tamper;
    };

    // Carries the version 6.6.6 and is not signed for any manifest, so none of its content may
    // appear in the application folder.
    const shell::Bytes unsigned_package = test::make_tar_gz(test::sample_app("6.6.6"));
    const std::string other(unsigned_package.begin(), unsigned_package.end());
    // Finds the download by its ".download" ending. The same search serves to reach the file
    // during the prompt and to show that it is gone afterwards.
    const auto downloads = [this] {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().extension() == ".download") found.push_back(e.path());
        return found;
    };
    // Writing in place changes the bytes of the very file that was verified, so the install must
    // fail. A rename puts a different file under the name, while a file that is already open keeps
    // its old bytes, so the verified program can still be installed.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> tamper;
        bool installs;
    } cases[] = {
        {"overwritten in place",
         [&](const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::trunc) << other; },
         false},
        {"replaced by a rename",
         [&](const fs::path& file) {
             // The new file is written in the same folder, so the rename stays within one file
             // system and swaps the name in one step.
             std::ofstream(file.string() + ".new", std::ios::binary) << other;
             fs::rename(file.string() + ".new", file);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have installed the new version, so the folder is rebuilt with the old
        // program alone.
        fs::remove_all(root / "Plumeboard");
        fs::create_directories(root / "Plumeboard");
        std::ofstream(root / "Plumeboard" / "plumeboard-desktop") << "old program";
        // After an install the state stays at Restarting, and after a failed one 1.4.43 is
        // dismissed; either would stop the next row before its prompt.
        state = std::make_shared<DirectUpdaterState>();
        publish("1.4.43", test::make_tar_gz(test::sample_app("1.4.43")));
        std::size_t tampered = 0;
        TamperingDialogs tampering([&] {
            for (const auto& file : downloads()) {
                c.tamper(file);
                ++tampered;
            }
        });
        const UpdaterContext context{
            tampering,
            *service,
            {{server.base_url() + "/downloads/latest.json"}, signer.public_key_base64()},
            "1.4.42"};
        ::testing::internal::CaptureStderr();
        const auto outcome = run_update_pass(context, state);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // Shows that exactly one file was found and changed. Without it, a row could pass although
        // the tampering had no target.
        EXPECT_EQ(tampered, 1u);
        if (c.installs) {
            EXPECT_EQ(outcome, UpdatePassOutcome::installed);
            EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "VERSION"), "1.4.43");
            EXPECT_EQ(tampering.m_shown.size(), 1u);
        } else {
            EXPECT_EQ(outcome, UpdatePassOutcome::failed);
            EXPECT_EQ(pb::testing::file_text(root / "Plumeboard" / "plumeboard-desktop"), "old program");
            EXPECT_FALSE(fs::exists(root / "Plumeboard" / "VERSION"));
            // The prompt, then the failure dialog with the verifier's message: the signature is
            // checked again at the install, after the check that followed the download.
            ASSERT_EQ(tampering.m_shown.size(), 2u);
            EXPECT_EQ(tampering.m_shown[1].title, kFailureTitle);
            EXPECT_EQ(tampering.m_shown[1].message,
                      "업데이트를 적용하지 못했어요.\nThe signature verification failed");
        }
        EXPECT_TRUE(downloads().empty());
    }
}

TEST_F(LoopbackPass, NoDownloadFileOutlivesThePass) {
    // The three ways a pass can end once the package is on disk: installed, declined, and accepted
    // but unusable.
    const struct {
        const char* name;
        std::vector<test::TarEntry> package;
        const char* answer;
        UpdatePassOutcome outcome;
    } cases[] = {
        {"installed", test::sample_app("1.4.43"), kPromptAccept, UpdatePassOutcome::installed},
        {"declined", test::sample_app("1.4.43"), kPromptDecline, UpdatePassOutcome::skipped},
        {"install failed",
         {{test::TarEntry::Type::File, "README", "no program here"}},
         kPromptAccept,
         UpdatePassOutcome::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row, since the one before ends at Restarting or with 1.4.43
        // dismissed and would not download again.
        state = std::make_shared<DirectUpdaterState>();
        publish("1.4.43", test::make_tar_gz(c.package));
        dialogs.answer_with(FakeDialogs::Mode::Answer, c.answer);
        EXPECT_EQ(pass().outcome, c.outcome);
        std::vector<std::string> beside;
        // Takes in all names and not just those of downloads, so anything else the install leaves
        // beside the application folder counts as well.
        for (const auto& e : fs::directory_iterator(root)) beside.push_back(e.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{"Plumeboard"});
    }
}

}  // namespace
}  // namespace pb::direct_updater
