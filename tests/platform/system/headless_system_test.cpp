/*
 * Tests the headless notification centre and location service, whose answers are scripted by the
 * test and need no desktop. Authorisation answers come on another thread and are collected under a
 * mutex, with a manual clock standing in for real delays. Location events come through a manual
 * main queue and appear only when the test runs or advances it. The last test covers the global
 * pointers that install sets and that are null again once the services are destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/main_queue.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace pb::system;

// Collects one or more authorisation answers, along with the thread they came on. The completion
// it hands out captures this object's address, so it has to outlive every call to that completion.
struct AuthAnswer {
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    bool granted = false;
    std::optional<std::string> error;
    std::thread::id thread;

    NotificationCenter::AuthorizationCompletion completion() {
        return [this](bool g, std::optional<std::string> e) {
            std::lock_guard lock(mutex);
            ++calls;
            granted = g;
            error = std::move(e);
            thread = std::this_thread::get_id();
            cv.notify_all();
        };
    }
    // Returns false if n answers have not come within ten seconds. An answer that came before the
    // call counts too, since the predicate is checked before waiting.
    bool wait_calls(int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, 10s, [&] { return calls >= n; });
    }
};

TEST(HeadlessNotificationCenter, AnswersOnABackgroundThreadAsScripted) {
    HeadlessNotificationCenter center;
    const struct {
        bool granted;
        std::optional<std::string> error;
    } scripts[] = {{true, std::nullopt}, {false, std::nullopt}, {false, "boom"}};
    for (const auto& s : scripts) {
        center.script_authorization(s.granted, s.error);
        AuthAnswer answer;
        center.request_authorization(kAuthorizeAlert | kAuthorizeSound, answer.completion());
        // Seeing the count under the mutex also makes the answer's other fields visible to this
        // thread, so the checks below can read them without locking.
        ASSERT_TRUE(answer.wait_calls(1));
        EXPECT_EQ(answer.granted, s.granted);
        EXPECT_EQ(answer.error, s.error);
        EXPECT_NE(answer.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(center.authorization_requests().size(), 3u);
    EXPECT_EQ(center.authorization_requests()[0], unsigned{kAuthorizeAlert | kAuthorizeSound});
}

TEST(HeadlessNotificationCenter, HeldAndDelayedAnswers) {
    // Declared before the centre that is given it, so it is destroyed after the centre.
    pb::async::ManualWaitClock clock;
    HeadlessNotificationCenter center(clock);
    center.hold_authorization();
    AuthAnswer held;
    center.request_authorization(kAuthorizeAlert, held.completion());
    // The request is parked, not answered: it stays in the held count until answer_held supplies
    // the result.
    EXPECT_EQ(center.held_count(), 1u);
    center.answer_held(true);
    ASSERT_TRUE(held.wait_calls(1));
    EXPECT_TRUE(held.granted);

    center.script_authorization(false, std::nullopt, 5.0);
    AuthAnswer delayed;
    center.request_authorization(kAuthorizeAlert, delayed.completion());
    // The count below reports a timer that never came.
    (void)pb::testing::wait_until("the delayed answer's timer", [&] { return clock.waiters() > 0; });
    // Time may move only once the timer is waiting on the clock; the request is handled on another
    // thread, so advancing straight away could come too early for it.
    ASSERT_EQ(clock.waiters(), 1u);
    EXPECT_EQ(delayed.calls, 0);
    clock.advance(5.0);
    ASSERT_TRUE(delayed.wait_calls(1));
    EXPECT_FALSE(delayed.granted);
    (void)pb::testing::wait_until("the outstanding answers",
                                  [&] { return center.answers_outstanding() == 0; });
}

TEST(HeadlessNotificationCenter, RecordsPostsAndFailures) {
    HeadlessNotificationCenter center;
    std::vector<std::string> observed;
    center.on_post([&](const NotificationRequest& r) { observed.push_back(r.identifier); });
    // A starting value that no add produces: finding nullopt afterwards proves the completion ran
    // and reported success. The checks follow each add directly, so the completion has to run
    // before add returns.
    std::optional<std::string> completion_error = "unset";
    center.add({"a", "t", "b", true}, [&](std::optional<std::string> e) { completion_error = e; });
    EXPECT_EQ(completion_error, std::nullopt);
    center.fail_adds("not allowed");
    center.add({"b", "t2", "b2", true}, [&](std::optional<std::string> e) { completion_error = e; });
    EXPECT_EQ(completion_error, "not allowed");
    // The observer sees "b" although its add failed, and the failed request is also in the posted
    // record.
    EXPECT_EQ(observed, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(center.posted().size(), 2u);
    EXPECT_EQ(center.posted()[1], (NotificationRequest{"b", "t2", "b2", true}));
    EXPECT_EQ(center.present(center.posted()[0]), 0u);  // no delegate

    // Not kept: the observer still sees each one, the record stays as it was.
    center.keep_records(false);
    // Clears the failure set above, otherwise "c" would also end with "not allowed". As
    // completion_error still holds that text, the nullopt below shows that this completion ran.
    center.fail_adds(std::nullopt);
    center.add({"c", "t3", "b3", false}, [&](std::optional<std::string> e) { completion_error = e; });
    center.request_authorization(kAuthorizeAlert, [](bool, std::optional<std::string>) {});
    EXPECT_EQ(completion_error, std::nullopt);
    EXPECT_EQ(observed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(center.posted().size(), 2u);
    EXPECT_TRUE(center.authorization_requests().empty());
}

struct RecordingDelegate : LocationManagerDelegate {
    std::vector<std::string> events;
    void did_change_authorization(LocationManager& m) override {
        // Statuses are recorded by their numeric value: the tests below expect 0 for NotDetermined
        // and 4 for AuthorizedWhenInUse.
        events.push_back("auth:" + std::to_string(static_cast<int>(m.authorization_status())));
    }
    void did_update_locations(LocationManager&, const std::vector<Coordinate>& l) override {
        events.push_back("locations:" + std::to_string(l.size()));
    }
    void did_fail(LocationManager&, const LocationError& e) override {
        events.push_back("fail:" + std::to_string(e.code));
    }
};

class HeadlessLocation : public testing::Test {
protected:
    // Puts a queue under the test's control in place as the main queue, so delays pass only
    // through advance and nothing here sleeps.
    void SetUp() override { pb::install_main_queue(queue); }
    pb::ManualMainQueue queue;
};

TEST_F(HeadlessLocation, DialogAnswerAndLocationAfterDelays) {
    LocationScript script;
    script.status = AuthorizationStatus::NotDetermined;
    script.authorization_delay = 2.0;
    script.location_delay = 1.0;
    HeadlessLocationService service(script);
    auto manager = service.create_manager();
    RecordingDelegate delegate;
    manager->set_delegate(&delegate);
    manager->set_desired_accuracy(kAccuracyKilometer);
    manager->request_when_in_use_authorization();
    queue.run_pending();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"auth:0"}));  // the initial report
    queue.advance(2.0);
    EXPECT_EQ(service.status(), AuthorizationStatus::AuthorizedWhenInUse);
    manager->request_location();
    // Half of the one-second location delay: the two authorisation events are still all there is.
    // The second half completes the delay and brings the location.
    queue.advance(0.5);
    EXPECT_EQ(delegate.events.size(), 2u);
    queue.advance(0.5);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"auth:0", "auth:4", "locations:1"}));
    EXPECT_EQ(service.last_desired_accuracy(), kAccuracyKilometer);
    EXPECT_EQ(service.authorization_requests(), 1u);
    EXPECT_EQ(service.location_requests(), 1u);
}

TEST_F(HeadlessLocation, FailuresAndGoneManagers) {
    LocationScript script;
    script.outcome = LocationScript::Outcome::Failure;
    script.error = {ErrorDomain::Location, kLocationNetwork, "network"};
    script.initial_authorization_callback = false;
    HeadlessLocationService service(script);
    RecordingDelegate delegate;
    {
        auto manager = service.create_manager();
        manager->set_delegate(&delegate);
        manager->request_location();
        queue.run_pending();
        // With the initial authorisation callback switched off, the scripted network failure is
        // the very first event; 2 is its code.
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"fail:2"}));

        script.status = AuthorizationStatus::Denied;
        service.set_script(script);
        manager->request_location();  // unauthorised: a denial
        queue.run_pending();
        // The script still holds the network failure, but the denied status comes first, so the
        // code is now 1 and not 2.
        EXPECT_EQ(delegate.events.back(), "fail:1");
        manager->request_location();  // its answer is still queued below
        EXPECT_EQ(service.managers_alive(), 1u);
    }
    EXPECT_EQ(service.managers_alive(), 0u);
    queue.run_pending();
    // The last request was still queued when its manager was destroyed at the end of the block.
    // Running the queue now must deliver nothing, so the count stays at the two failures seen
    // before.
    EXPECT_EQ(delegate.events.size(), 2u);
}

TEST(SystemServices, InstallAndUninstallOnDestruction) {
    {
        HeadlessNotificationCenter center;
        HeadlessLocationService service;
        install(center, service);
        EXPECT_EQ(notification_center(), &center);
        EXPECT_EQ(location_service(), &service);
    }
    // Both services went out of scope without an explicit uninstall, so their destruction alone
    // must have cleared the pointers.
    EXPECT_EQ(notification_center(), nullptr);
    EXPECT_EQ(location_service(), nullptr);
}

}  // namespace
