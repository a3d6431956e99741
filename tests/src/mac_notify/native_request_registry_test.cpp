#include "src/mac_notify/native_request_registry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace pb::mac_notify;
using pb::async::ManualWaitClock;
using pb::async::RecvStatus;

// Blocks in real time until at least n waits are registered on the clock. Call it before
// advance(), so that the time moved counts against waits that have already begun.
testing::AssertionResult await_waiters(const ManualWaitClock& clock, std::size_t n) {
    return pb::testing::wait_until("the clock's waiters", [&] { return clock.waiters() >= n; });
}

TEST(NativeRequestRegistry, LimitIsCheckedBeforeTheIdMoves) {
    NativeRequestRegistry registry;
    std::vector<Registration> held;
    for (std::uint64_t i = 1; i <= 32; ++i) {
        auto r = register_native_request(registry);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->id, i);
        held.push_back(std::move(r).value());
    }
    // With 32 pending the limit refuses the next request, and next_id() is still 33 afterwards: a
    // refusal uses up no id.
    auto refused = register_native_request(registry);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Too many concurrent native requests");
    EXPECT_EQ(registry.next_id(), 33u);

    // Ending id 5 frees its slot although its Registration still sits in held; the count goes from
    // 32 to 31 and back to 32.
    unregister_native_request(registry, 5);
    auto again = register_native_request(registry);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->id, 33u);  // ids never repeat
    EXPECT_EQ(registry.pending_count(), 32u);
}

TEST(NativeRequestRegistry, OneReplyAnswersEveryPendingRequestInIdOrder) {
    NativeRequestRegistry registry;
    auto a = register_native_request(registry).value();
    auto b = register_native_request(registry).value();
    auto c = register_native_request(registry).value();
    unregister_native_request(registry, b.id);
    EXPECT_EQ(deliver_native_reply(registry, "granted"), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(registry.pending_count(), 0u);
    // Replies sent before the wait are kept; b's channel was closed.
    ManualWaitClock clock;
    // The clock is not advanced in this test, so these receives can only return what is already in
    // the channel, or that it is closed.
    EXPECT_EQ(a.receiver.receive_for(120, clock).value, "granted");
    EXPECT_EQ(c.receiver.receive_for(120, clock).value, "granted");
    EXPECT_EQ(b.receiver.receive_for(120, clock).status, RecvStatus::Closed);

    // A later reply reaches only requests registered since, or nobody.
    EXPECT_TRUE(deliver_native_reply(registry, "denied").empty());
    auto d = register_native_request(registry).value();
    EXPECT_EQ(deliver_native_reply(registry, "denied"), (std::vector<std::uint64_t>{4}));
    unregister_native_request(registry, d.id);  // already answered: harmless
    EXPECT_EQ(d.receiver.receive_for(120, clock).value, "denied");
}

TEST(NativeRequestRegistry, WaitsTimeOutOrEndWhenTheChannelCloses) {
    NativeRequestRegistry registry;
    ManualWaitClock clock;
    auto location = register_native_request(registry).value();
    auto permission = register_native_request(registry).value();
    auto location_wait =
        std::async(std::launch::async, [&] { return wait_location_reply(location.receiver, clock); });
    auto permission_wait = std::async(
        std::launch::async, [&] { return wait_notify_permission_reply(permission.receiver, clock); });
    ASSERT_TRUE(await_waiters(clock, 2));
    clock.advance(30.0);
    ASSERT_EQ(location_wait.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(location_wait.get(), std::nullopt);
    EXPECT_EQ(permission_wait.wait_for(20ms), std::future_status::timeout);
    // 30 + 89 = 119 seconds have now passed, one short of the permission wait's 120. The
    // wait_for(20ms) calls run in real time and show that the future is not ready yet.
    clock.advance(89.0);
    EXPECT_EQ(permission_wait.wait_for(20ms), std::future_status::timeout);
    unregister_native_request(registry, permission.id);  // closing ends the wait early
    ASSERT_EQ(permission_wait.wait_for(10s), std::future_status::ready);
    // A closed channel gives the same empty optional as a timeout.
    EXPECT_EQ(permission_wait.get(), std::nullopt);
}

// A stand-in native side that keeps the callback it was given.
std::atomic<int> g_entry_calls{0};
// Atomic because entries run on std::async threads while the test body reads it.
std::atomic<void (*)(const char*)> g_callback{nullptr};
// Set to the running fixture's registry before each exchange test. test_reply is passed as a plain
// function pointer, so it cannot capture the registry.
NativeRequestRegistry* g_exchange_registry = nullptr;

// Does not answer by itself, so the exchange stays pending until the test calls the stored
// callback or moves the clock. With several requests the last callback replaces the others, which
// loses nothing because each exchange is given the same test_reply.
void keeping_entry(void (*callback)(const char*)) {
    ++g_entry_calls;
    g_callback = callback;
}
void answering_entry(void (*callback)(const char*)) {
    ++g_entry_calls;
    callback("early");  // before the host starts to wait
}
void test_reply(const char* json) {
    if (json) deliver_native_reply(*g_exchange_registry, json);
}

class RequestExchange : public testing::Test {
protected:
    void SetUp() override {
        g_entry_calls = 0;
        g_callback = nullptr;
        g_exchange_registry = &registry;
    }
    // Runs one exchange on its own thread, since it blocks until an answer or a timeout. The task
    // uses the fixture's members; a std::async future waits for its task when destroyed, so one
    // held in a test body keeps the task from outliving them.
    std::future<pb::Result<std::string>> start(NativeEntry entry) {
        return std::async(std::launch::async, [this, entry] {
            return run_request_exchange(registry, entry, &test_reply, &wait_location_reply, clock);
        });
    }
    NativeRequestRegistry registry;
    ManualWaitClock clock;
};

TEST_F(RequestExchange, ReplyBeforeTheWaitIsNotLost) {
    // answering_entry replies inside the entry call. The text still arrives because the request is
    // registered before the native side is called.
    auto result = run_request_exchange(registry, &answering_entry, &test_reply, &wait_location_reply, clock);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result, "early");
    EXPECT_EQ(registry.pending_count(), 0u);
}

TEST_F(RequestExchange, ConcurrentRequestsShareTheFirstAnswer) {
    auto first = start(&keeping_entry);
    auto second = start(&keeping_entry);
    ASSERT_TRUE(await_waiters(clock, 2));
    EXPECT_EQ(g_entry_calls.load(), 2);
    // One reply empties the registry, so both waits get "granted" and the second reply has no
    // request left to change.
    g_callback.load()("granted");
    g_callback.load()("denied");  // nobody is pending any more
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(first.get().value(), "granted");
    EXPECT_EQ(second.get().value(), "granted");
}

TEST_F(RequestExchange, TimeoutUnregisters) {
    auto result = start(&keeping_entry);
    ASSERT_TRUE(await_waiters(clock, 1));
    EXPECT_EQ(registry.pending_count(), 1u);
    clock.advance(29.9);
    EXPECT_EQ(result.wait_for(20ms), std::future_status::timeout);
    clock.advance(0.1);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    auto r = result.get();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "timeout");
    // The exchange removed its own request; one left behind would go on taking up one of the 32
    // places.
    EXPECT_EQ(registry.pending_count(), 0u);
}

TEST_F(RequestExchange, FullRegistryRefusesWithoutCallingTheNativeSide) {
    std::vector<Registration> held;
    for (int i = 0; i < 32; ++i) held.push_back(register_native_request(registry).value());
    auto r = run_request_exchange(registry, &keeping_entry, &test_reply, &wait_location_reply, clock);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Too many concurrent native requests");
    EXPECT_EQ(g_entry_calls.load(), 0);
    // After one ends, a new request registers again.
    unregister_native_request(registry, held.front().id);
    auto ok = run_request_exchange(registry, &answering_entry, &test_reply, &wait_location_reply, clock);
    EXPECT_TRUE(ok.ok());
}

// Has the signature of wait_location_reply, so it can take its place in the exchange and fail
// inside the wait.
std::optional<std::string> failing_wait(ReplyChannel::Receiver&, pb::async::WaitClock&) {
    throw std::runtime_error("worker lost");
}

TEST_F(RequestExchange, WorkerFailureIsReportedAndUnregisters) {
    auto r = run_request_exchange(registry, &keeping_entry, &test_reply, &failing_wait, clock);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "the job ended with a fatal error or was cancelled: worker lost");
    EXPECT_EQ(registry.pending_count(), 0u);
}

TEST(NativeReplyCallbacks, IgnoreNullAndIllFormedTexts) {
    auto permission = register_native_request(NotifyPermissionRegistry).value();
    // These registries are shared by the whole process, so the id is compared with its earlier
    // value and not with a fixed number.
    const std::uint64_t location_next = LocationRegistry.next_id();
    on_notify_permission_reply(nullptr);
    on_notify_permission_reply("\xFF\xFE");
    on_location_reply("granted");  // another registry: not ours
    EXPECT_EQ(NotifyPermissionRegistry.pending_count(), 1u);
    on_notify_permission_reply("granted");
    EXPECT_EQ(NotifyPermissionRegistry.pending_count(), 0u);
    ManualWaitClock clock;
    // The first text in the channel is "granted", so neither the null nor the ill-formed call put
    // anything there.
    EXPECT_EQ(permission.receiver.receive_for(1, clock).value, "granted");
    EXPECT_EQ(LocationRegistry.next_id(), location_next);
}

TEST(NotificationPermissionExchange, AnswersAndTimesOutAfter120Seconds) {
    pb::system::HeadlessNotificationCenter center;
    pb::system::install_notification_center(&center);
    ManualWaitClock clock;
    center.script_authorization(false);
    auto denied = request_notification_permission(clock);
    ASSERT_TRUE(denied.ok());
    EXPECT_EQ(*denied, "denied");

    center.hold_authorization();
    // The answer is held back, so only the clock can end this request, at 119 + 1 = 120 seconds.
    auto result = std::async(std::launch::async, [&] { return request_notification_permission(clock); });
    ASSERT_TRUE(await_waiters(clock, 1));
    clock.advance(119.0);
    EXPECT_EQ(result.wait_for(20ms), std::future_status::timeout);
    clock.advance(1.0);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get().error(), "timeout");
    EXPECT_EQ(NotifyPermissionRegistry.pending_count(), 0u);
    // A late answer finds nobody.
    center.answer_held(true);
    (void)pb::testing::wait_until("the late answer", [&] { return center.answers_outstanding() == 0; });
    // The result of the wait above is dropped, so this check is what reports an answer that is
    // still outstanding.
    EXPECT_EQ(center.answers_outstanding(), 0u);
}

}  // namespace
