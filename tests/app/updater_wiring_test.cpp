// How the program starts its launch's update pass: always, once, on the
// updater thread, with the built-in settings; and the desktop run's service
// goes to the built-in endpoint (seen here through a loopback proxy, so
// nothing leaves the machine).

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/loopback_proxy.hpp"
#include "config/app_context.hpp"
#include "config/app_origins.hpp"
#include "core/async.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "src/lib/shell_fixture.hpp"
#include "src/lib/updater_glue.hpp"
#include "support/wait.hpp"

namespace pb {
namespace {

using testing::ShellTest;
using Clock = std::chrono::steady_clock;

// Records every updater it is asked for, with the thread that asked.
class RecordingUpdaterService final : public shell::UpdaterService {
public:
    struct Request {
        std::string thread;
        shell::UpdaterSettings settings;
        std::string version;
    };

    Result<std::unique_ptr<shell::Updater>> updater(const shell::UpdaterSettings& settings,
                                                    std::string_view version) override {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({async::current_thread_name(), settings, std::string(version)});
        }
        return m_inner.updater(settings, version);
    }
    void restart() override { ADD_FAILURE() << "no update is offered, so nothing restarts"; }

    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::size_t checks() const { return m_inner.checks(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    shell::headless::HeadlessUpdaterService m_inner;
};

std::string read_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The threads of this process, other than the calling one, that run an
// update pass or may yet: named for the updater, or not named yet (a new
// thread carries its creator's name until it names itself).
std::size_t updater_threads() {
    const std::string self = read_line("/proc/thread-self/comm");
    const std::string self_id = std::to_string(::gettid());
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        if (task.path().filename() == self_id) continue;
        const std::string name = read_line((task.path() / "comm").string());
        n += name.starts_with("plumeboard-upd") || name == self;
    }
    return n;
}

TEST_F(ShellTest, SetupStartsOnePassOnTheUpdaterThreadWithTheBuiltInSettings) {
    auto service = std::make_shared<RecordingUpdaterService>();
    start(config::generate_app_context(), default_setup_steps(service));
    ASSERT_TRUE(
        testing::Wait("the pass's check for a release").every(std::chrono::milliseconds(2)).until([&] {
            return service->checks() == 1;
        }));
    // A second, mistaken pass would run on a thread of its own, started by
    // the setup or by work it queued: once the queue is drained and every
    // updater thread has ended, no pass is still to come.
    ASSERT_TRUE(testing::Wait("the end of every updater thread")
                    .every(std::chrono::milliseconds(2))
                    .between_polls([] { testing::test_queue().run_pending(); })
                    .until([] { return updater_threads() == 0; }));
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(service->checks(), 1u);
    EXPECT_EQ(requests[0].thread, "plumeboard-updater");
    EXPECT_EQ(requests[0].settings.endpoints,
              std::vector<std::string>{std::string(config::kWebOrigin) + "/downloads/latest.json"});
    EXPECT_EQ(requests[0].settings.pubkey, config::kUpdaterPubkey);
    EXPECT_EQ(requests[0].settings.pubkey.size(), 152u);
    EXPECT_EQ(requests[0].version, "1.4.42");
}

TEST(HeadlessUpdater, AnswersNoUpdateAndOffersNothingToFetch) {
    shell::headless::HeadlessUpdaterService service;
    auto updater = service.updater({{"https://example.invalid/latest.json"}, "KEY"}, "1.4.42");
    ASSERT_TRUE(updater.ok());
    auto checked = (*updater)->check();
    ASSERT_TRUE(checked.ok());
    EXPECT_FALSE(checked->has_value());
    EXPECT_FALSE((*updater)->download_verified(shell::Update{}).ok());
    EXPECT_FALSE((*updater)->install_downloaded(shell::Update{}, shell::DownloadedPackage{}).ok());
    EXPECT_EQ(service.updaters_built(), 1u);
    EXPECT_EQ(service.checks(), 1u);
}

// Standard error routed into a pipe for the life of the object.
class StderrPipe {
public:
    StderrPipe() {
        if (::pipe(m_fds) != 0) return;
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_fds[1], 2);
    }
    ~StderrPipe() { restore(); }

    // Reads until `needle` shows up or the time is over; returns what came.
    std::string read_until(const std::string& needle, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (m_text.find(needle) == std::string::npos && Clock::now() < deadline) {
            pollfd p{m_fds[0], POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buf[512];
            const auto n = ::read(m_fds[0], buf, sizeof buf);
            if (n > 0) m_text.append(buf, static_cast<std::size_t>(n));
        }
        return m_text;
    }
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        ::close(m_fds[0]);
        ::close(m_fds[1]);
        m_saved = -1;
    }

private:
    int m_fds[2] = {-1, -1};
    int m_saved = -1;
    std::string m_text;
};

TEST_F(ShellTest, WithoutAnUpdaterServiceThePassStillRunsAndSaysSo) {
    StderrPipe err;
    start(config::generate_app_context(), default_setup_steps(nullptr));
    const std::string line = "[plumeboard] updater unavailable: no updater service is registered\n";
    const std::string text = err.read_until(line, std::chrono::seconds(10));
    err.restore();
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST(AppUpdaterService, GoesToTheBuiltInEndpoint) {
    testing::LoopbackProxy proxy;
    ASSERT_GT(proxy.port(), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::setenv("https_proxy", address.c_str(), 1);
    ::setenv("HTTPS_PROXY", address.c_str(), 1);

    auto service = make_app_updater_service();
    const shell::AppContext context = config::generate_app_context().app;
    auto updater = service->updater({context.updater.endpoints, context.updater.pubkey}, context.version);
    ASSERT_TRUE(updater.ok()) << updater.error();
    auto checked = (*updater)->check();
    ::unsetenv("https_proxy");
    ::unsetenv("HTTPS_PROXY");

    EXPECT_FALSE(checked.ok()) << "the proxy closes the tunnel, so the check fails";
    ASSERT_TRUE(testing::Wait("the proxy's first request").every(std::chrono::milliseconds(2)).until([&] {
        return !proxy.requests().empty();
    }));
    EXPECT_EQ(proxy.requests().front().rfind("CONNECT " + std::string(config::kWebHost) + ":443 ", 0), 0u)
        << proxy.requests().front();
}

}  // namespace
}  // namespace pb
