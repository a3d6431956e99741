// Who updates the program: the desktop run's updater service for each
// choice, seen through a loopback proxy (nothing leaves the machine). The
// program the package manager updates answers no update and makes no
// request; the one that updates itself goes to the built-in endpoint.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/loopback_proxy.hpp"
#include "app/updater_choice.hpp"
#include "config/app_context.hpp"
#include "config/app_origins.hpp"

namespace pb::app {
namespace {

struct Check {
    bool ok = false;
    bool offered = false;
    std::vector<std::string> requests;
};

// One update check of the desktop run's service for `choice`, every request
// it makes sent to a loopback proxy that closes the tunnel.
Check check_through_proxy(SelfUpdate choice) {
    testing::LoopbackProxy proxy;
    EXPECT_GT(proxy.port(), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::setenv("https_proxy", address.c_str(), 1);
    ::setenv("HTTPS_PROXY", address.c_str(), 1);
    auto service = desktop_updater_service(choice);
    const shell::AppContext context = config::generate_app_context().app;
    Check out;
    auto updater = service->updater({context.updater.endpoints, context.updater.pubkey}, context.version);
    if (updater.ok()) {
        auto checked = (*updater)->check();
        out.ok = checked.ok();
        out.offered = checked.ok() && checked->has_value();
    }
    ::unsetenv("https_proxy");
    ::unsetenv("HTTPS_PROXY");
    // Every connection made so far has been read.
    EXPECT_TRUE(proxy.settle());
    out.requests = proxy.requests();
    return out;
}

TEST(UpdaterChoice, OnlyAProgramThatUpdatesItselfReachesTheEndpoint) {
    const Check off = check_through_proxy(SelfUpdate::Off);
    EXPECT_TRUE(off.ok) << "the package manager's program answers the check";
    EXPECT_FALSE(off.offered) << "with no update";
    EXPECT_EQ(off.requests, std::vector<std::string>{}) << "and makes no request";

    const Check on = check_through_proxy(SelfUpdate::On);
    EXPECT_FALSE(on.ok) << "the proxy closes the tunnel, so the check fails";
    ASSERT_FALSE(on.requests.empty());
    EXPECT_EQ(on.requests.front().rfind("CONNECT " + std::string(config::kWebHost) + ":443 ", 0), 0u)
        << on.requests.front();
}

// The build's option reaches the program (a build without it would quietly
// take the other choice).
TEST(UpdaterChoice, TheProgramTakesTheBuildsChoice) {
    EXPECT_EQ(built_self_update(), PB_EXPECT_SELF_UPDATE ? SelfUpdate::On : SelfUpdate::Off);
    const Check built = check_through_proxy(built_self_update());
    EXPECT_EQ(built.requests.empty(), built_self_update() == SelfUpdate::Off);
}

}  // namespace
}  // namespace pb::app
