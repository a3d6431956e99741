/*
 * Tests how a location reply becomes the command's result, first on plain reply texts and then
 * through desktop_location with a headless location service. The command blocks a worker thread,
 * while the test thread runs the native side from a hand-driven main queue. Two time sources stay
 * apart: advancing the queue moves the native side's delays, and advancing the clock moves the
 * host's own time-out. Requests share one LocationRegistry, which must be empty again after each
 * fixture test.
 */
#include "src/mac_location/mac_location.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/main_queue.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/system_services.hpp"
#include "src/mac_notify/native_request_registry.hpp"
#include "support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace pb::mac_location;
using pb::mac_notify::LocationRegistry;
using pb::system::LocationScript;

// An object whose error member is a string is a failure, and that string becomes the error text,
// even when empty. A number or null under error, or an array holding the word, is an answer and
// comes back as compact JSON.
TEST(LocationReply, MappedToTheAnswer) {
    const struct {
        const char* reply;
        bool ok;
        const char* expected;  // the answer, or the error text
    } cases[] = {
        {R"({"lat":37.57,"lon":127.0})", true, R"({"lat":37.57,"lon":127.0})"},
        {R"({ "lat" : 37.57 , "lon" : -0.0 })", true, R"({"lat":37.57,"lon":-0.0})"},
        {R"({"error":"denied"})", false, "denied"},
        {R"({"error":"timeout"})", false, "timeout"},
        {R"({"error":""})", false, ""},
        {R"({"error":5})", true, R"({"error":5})"},
        {R"({"error":null,"lat":1.5})", true, R"({"error":null,"lat":1.5})"},
        {R"(["error","x"])", true, R"(["error","x"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto answer = location_answer_from_reply(c.reply);
        ASSERT_EQ(answer.ok(), c.ok);
        EXPECT_EQ(c.ok ? answer.value() : answer.error(), c.expected);
    }
}

TEST(LocationReply, UnparsableReplyFailsWithTheReadersMessage) {
    for (const char* reply : {"not json", "{\"lat\":", ""}) {
        SCOPED_TRACE(reply);
        auto answer = location_answer_from_reply(reply);
        ASSERT_FALSE(answer.ok());
        EXPECT_FALSE(answer.error().empty());
        EXPECT_EQ(answer.error().find(" at line "), std::string::npos);  // the reader reports no position
    }
}

// desktop_location blocks its task while the test thread plays the main
// thread: it drives the manual main queue until the answer is in.
class LocationCommand : public testing::Test {
protected:
    void SetUp() override {
        pb::install_main_queue(queue);
        pb::system::install_location_service(&service);
    }
    void TearDown() override {
        // Work may still be queued, for example when the host gave up before the queue ran.
        // Running it and then moving 60 s on, past the native 25 s time-out, lets late answers
        // arrive before the registry is checked.
        queue.run_pending();
        queue.advance(60.0);
        EXPECT_EQ(LocationRegistry.pending_count(), 0u);
    }
    std::future<pb::Result<std::string>> start() {
        // The async policy forces a separate thread. A deferred task would start only in get(), so
        // wait_for would never report it ready.
        return std::async(std::launch::async, [this] { return desktop_location(clock); });
    }
    // Runs the main queue (moving it by `step` each round) until `f` is ready.
    testing::AssertionResult drive(std::future<pb::Result<std::string>>& f, double step = 0.0) {
        return pb::testing::Wait("the location answer")
            .between_polls([&] {
                if (step > 0) {
                    queue.advance(step);
                } else {
                    queue.run_pending();
                }
            })
            .until([&] { return f.wait_for(0s) == std::future_status::ready; });
    }
    testing::AssertionResult await_waiters(std::size_t n) {
        return pb::testing::wait_until("the clock's waiters", [&] { return clock.waiters() >= n; });
    }

    pb::ManualMainQueue queue;
    pb::system::HeadlessLocationService service;
    pb::async::ManualWaitClock clock;
};

TEST_F(LocationCommand, AnswersTheRoundedCoordinates) {
    auto f = start();
    ASSERT_TRUE(drive(f));
    auto answer = f.get();
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, R"({"lat":37.57,"lon":126.98})");
}

TEST_F(LocationCommand, NativeErrorsBecomeTheCommandsError) {
    LocationScript off;
    off.services_enabled = false;
    service.set_script(off);
    auto f = start();
    ASSERT_TRUE(drive(f));
    EXPECT_EQ(f.get().error(), "services-off");

    // The native side's own 25 s time-out answers {"error":"timeout"}.
    LocationScript never;
    never.outcome = LocationScript::Outcome::Never;
    service.set_script(never);
    auto g = start();
    ASSERT_TRUE(await_waiters(1));
    queue.run_pending();
    // 24.9 s plus 0.1 s reaches the native limit of 25 s. The host clock stands still, so this
    // time-out can only be the native one.
    queue.advance(24.9);
    EXPECT_EQ(g.wait_for(20ms), std::future_status::timeout);
    queue.advance(0.1);
    ASSERT_EQ(g.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(g.get().error(), "timeout");
}

TEST_F(LocationCommand, TwoWaitersShareOneNativeRequest) {
    LocationScript slow;
    slow.location_delay = 2.0;
    service.set_script(slow);
    auto first = start();
    auto second = start();
    // Both tasks must be waiting before the queue runs; otherwise the first request could finish
    // alone and the second would need a native request of its own.
    ASSERT_TRUE(await_waiters(2));
    ASSERT_TRUE(drive(first, 0.5));
    ASSERT_TRUE(drive(second, 0.5));
    EXPECT_EQ(first.get().value(), R"({"lat":37.57,"lon":126.98})");
    EXPECT_EQ(second.get().value(), R"({"lat":37.57,"lon":126.98})");
    EXPECT_EQ(service.managers_created(), 1u);
}

TEST_F(LocationCommand, HostTimesOutAfterThirtySecondsWithoutAnAnswer) {
    // The main queue is not driven, so the native side never even starts.
    auto f = start();
    ASSERT_TRUE(await_waiters(1));
    clock.advance(29.0);
    EXPECT_EQ(f.wait_for(20ms), std::future_status::timeout);
    clock.advance(1.0);
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(f.get().error(), "timeout");
    EXPECT_EQ(LocationRegistry.pending_count(), 0u);
}

TEST_F(LocationCommand, FullRegistryRefusesAtOnce) {
    std::vector<pb::mac_notify::Registration> held;
    // 32 registrations fill the registry, so the next request is refused. That call runs on the
    // test thread with nothing driving the queue or the clock, so it has to return without
    // waiting.
    for (int i = 0; i < 32; ++i)
        held.push_back(pb::mac_notify::register_native_request(LocationRegistry).value());
    auto refused = desktop_location(clock);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Too many concurrent native requests");
    EXPECT_EQ(queue.pending_count(), 0u);  // the native side was not asked
    // Entries left in place would fail the pending count check in TearDown.
    for (const auto& r : held) pb::mac_notify::unregister_native_request(LocationRegistry, r.id);
}

}  // namespace
