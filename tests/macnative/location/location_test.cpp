/*
 * Tests a one-shot location request made through a C entry point that takes a plain function
 * pointer. The fixture installs a hand-driven main queue and a scripted headless service; a test
 * sets a script, makes the call, runs the queue, moves its clock and reads the answers gathered in
 * one shared vector. The call only queues work, so no answer exists until the queue runs. Further
 * cases call the rounding helpers directly, or install no service or one that throws and expect an
 * error answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/main_queue.hpp"
#include "macnative/location/location_request.hpp"
#include "macnative/location/pb_mac_location.h"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/system_services.hpp"

namespace {

using namespace pb::system;
using pb::macnative::activeLocationRequest;

// Everything runs on the test's main thread, so no locking is needed.
std::vector<std::string> g_answers;
void record_answer(const char* text) {
    // The text is copied into a string, so the checks do not depend on the pointer staying valid
    // once the callback returns.
    g_answers.emplace_back(text);
}

// The tie case is real: 37.125 is exact in binary, so 100 times it is exactly 3712.5, which must
// give 37.13 and not the even neighbour 37.12.
TEST(LocationRounding, TwoDecimalsHalfAwayFromZero) {
    const struct {
        double in, out;
    } cases[] = {
        {37.5666, 37.57}, {126.9784, 126.98}, {37.125, 37.13}, {-37.125, -37.13},  {127.0, 127.0},
        {0.004, 0.0},     {-0.004, -0.0},     {0.5, 0.5},      {-179.999, -180.0}, {90.0, 90.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const double r = pb::macnative::round_coordinate(c.in);
        EXPECT_EQ(r, c.out);
        // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign is compared on its own; -0.004 has to
        // come out as -0.0.
        EXPECT_EQ(std::signbit(r), std::signbit(c.out));
    }
}

// Whole values keep one decimal, so 127.0 is not shortened to 127, and a small negative value
// keeps its sign as -0.0.
TEST(LocationRounding, AnswerText) {
    using pb::macnative::location_answer;
    EXPECT_EQ(location_answer(37.5666, 126.9784), R"({"lat":37.57,"lon":126.98})");
    EXPECT_EQ(location_answer(37.57, 127.0), R"({"lat":37.57,"lon":127.0})");
    EXPECT_EQ(location_answer(-0.001, 0.0), R"({"lat":-0.0,"lon":0.0})");
    EXPECT_EQ(location_answer(-33.8688, 151.2093), R"({"lat":-33.87,"lon":151.21})");
}

class NativeLocation : public testing::Test {
protected:
    // The queue and the service are members of the fixture, which gtest builds anew for each test,
    // so both have to be installed again every time. The answers are global and would otherwise
    // carry over.
    void SetUp() override {
        g_answers.clear();
        pb::install_main_queue(queue);
        install_location_service(&service);
    }
    void TearDown() override {
        // Let every timer run out so that no request outlives the test.
        queue.advance(60.0);
        // The active request is global state: one left over here would make the next test's call
        // be ignored.
        EXPECT_EQ(activeLocationRequest(), nullptr);
    }
    void script(LocationScript s) { service.set_script(std::move(s)); }

    pb::ManualMainQueue queue;
    HeadlessLocationService service;
};

TEST_F(NativeLocation, AuthorisedAnswersRoundedCoordinatesOnce) {
    pb_mac_location_request(&record_answer);
    EXPECT_TRUE(g_answers.empty());  // queued, not run inline
    queue.run_pending();
    // Both the manager's first status report and start() ask for a location;
    // the second location is ignored.
    EXPECT_EQ(g_answers, (std::vector<std::string>{R"({"lat":37.57,"lon":126.98})"}));
    EXPECT_EQ(service.location_requests(), 2u);
    EXPECT_EQ(service.last_desired_accuracy(), kAccuracyKilometer);
    EXPECT_EQ(activeLocationRequest(), nullptr);
    queue.advance(30.0);  // the time-out after the answer is ignored
    EXPECT_EQ(g_answers.size(), 1u);
    // By now the answer is given and the 25-second time-out has passed, so nothing may still own
    // the manager.
    EXPECT_EQ(service.managers_alive(), 0u);
}

TEST_F(NativeLocation, SecondCallWhileActiveIsIgnored) {
    LocationScript s;
    // Three seconds keep the first request open while the second call is handled, and stay well
    // short of the 25-second time-out.
    s.location_delay = 3.0;
    script(s);
    pb_mac_location_request(&record_answer);
    pb_mac_location_request(&record_answer);
    queue.run_pending();
    EXPECT_NE(activeLocationRequest(), nullptr);
    queue.advance(3.0);
    // The ignored call gets no answer of its own, so a caller that asks twice can count on one
    // callback only.
    EXPECT_EQ(g_answers.size(), 1u);
    EXPECT_EQ(service.managers_created(), 1u);
}

TEST_F(NativeLocation, ServicesOffAnswersAtOnceWithoutTimer) {
    LocationScript s;
    s.services_enabled = false;
    script(s);
    pb_mac_location_request(&record_answer);
    queue.run_pending();
    EXPECT_EQ(g_answers, (std::vector<std::string>{R"({"error":"services-off"})"}));
    // No timer may be left behind, or it would later fire for a request that is already answered.
    EXPECT_EQ(queue.next_timer_due(), std::nullopt);
    // A second request is accepted because the first has given up the active slot. The count of
    // two below also shows that a manager is created even when services are off.
    pb_mac_location_request(&record_answer);
    queue.run_pending();
    EXPECT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(service.managers_created(), 2u);
}

TEST_F(NativeLocation, AnswersByStatusAndError) {
    // Switching off the first status report leaves start() as the only step that asks for a
    // location, so the scripted error is met once.
    auto failing = [](ErrorDomain domain, int code) {
        LocationScript s;
        s.outcome = LocationScript::Outcome::Failure;
        s.error = {domain, code, ""};
        s.initial_authorization_callback = false;
        return s;
    };
    // The second argument is the user's reply to the permission prompt; nullopt means that no
    // reply comes, which suits a status that is already settled.
    auto with_status = [](AuthorizationStatus status, std::optional<AuthorizationStatus> answer) {
        LocationScript s;
        s.status = status;
        s.authorization_answer = answer;
        return s;
    };
    // Denied and restricted share one answer. For errors the domain counts as well as the code:
    // code 1 from another domain is reported as failed, not as denied.
    const struct {
        const char* label;
        LocationScript script;
        const char* answer;
    } cases[] = {
        {"denied", with_status(AuthorizationStatus::Denied, std::nullopt), R"({"error":"denied"})"},
        {"restricted", with_status(AuthorizationStatus::Restricted, std::nullopt), R"({"error":"denied"})"},
        {"user grants",
         with_status(AuthorizationStatus::NotDetermined, AuthorizationStatus::AuthorizedWhenInUse),
         R"({"lat":37.57,"lon":126.98})"},
        {"user denies", with_status(AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied),
         R"({"error":"denied"})"},
        {"always", with_status(AuthorizationStatus::AuthorizedAlways, std::nullopt),
         R"({"lat":37.57,"lon":126.98})"},
        {"location denied error", failing(ErrorDomain::Location, kLocationDenied), R"({"error":"denied"})"},
        {"location unknown error", failing(ErrorDomain::Location, kLocationUnknown), R"({"error":"failed"})"},
        {"code 1 of another domain", failing(ErrorDomain::Other, 1), R"({"error":"failed"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        g_answers.clear();
        script(c.script);
        pb_mac_location_request(&record_answer);
        queue.run_pending();
        EXPECT_EQ(g_answers, (std::vector<std::string>{c.answer}));
        // Running past the time-out would bring out a second answer, and it leaves the slot free
        // for the next row.
        queue.advance(25.0);
        EXPECT_EQ(g_answers.size(), 1u);
        EXPECT_EQ(activeLocationRequest(), nullptr);
    }
}

// Three ways of getting no result: a prompt without a reply, a request without an outcome, and a
// report whose list of locations is empty. The empty list must neither answer nor end the request
// early.
TEST_F(NativeLocation, TimeoutAfterTwentyFiveSeconds) {
    LocationScript never_answers;
    never_answers.status = AuthorizationStatus::NotDetermined;
    never_answers.authorization_answer = std::nullopt;
    LocationScript no_fix;
    no_fix.outcome = LocationScript::Outcome::Never;
    LocationScript empty_list;
    empty_list.locations.clear();
    for (const auto& s : {never_answers, no_fix, empty_list}) {
        g_answers.clear();
        script(s);
        pb_mac_location_request(&record_answer);
        queue.run_pending();
        // The clock stops just short of the limit, then 24.9 + 0.1 reaches 25 seconds, which pins
        // the time-out down from both sides.
        queue.advance(24.9);
        EXPECT_TRUE(g_answers.empty());
        queue.advance(0.1);
        EXPECT_EQ(g_answers, (std::vector<std::string>{R"({"error":"timeout"})"}));
        EXPECT_EQ(activeLocationRequest(), nullptr);
    }
    EXPECT_EQ(service.authorization_requests(), 1u);  // only the undetermined one asked
}

TEST_F(NativeLocation, LateLocationAfterTheTimeoutIsIgnored) {
    LocationScript s;
    // The location is due 15 seconds after the time-out. The clock ends at 25 + 20 = 45 seconds,
    // so the late result has had its chance to arrive.
    s.location_delay = 40.0;
    s.initial_authorization_callback = false;
    script(s);
    pb_mac_location_request(&record_answer);
    queue.run_pending();
    queue.advance(25.0);
    EXPECT_EQ(g_answers, (std::vector<std::string>{R"({"error":"timeout"})"}));
    queue.advance(20.0);
    EXPECT_EQ(g_answers.size(), 1u);
}

TEST(NativeLocationWithoutService, AnswersFailed) {
    pb::ManualMainQueue queue;
    pb::install_main_queue(queue);
    // A null service is a valid state: the request must still answer through the queue instead of
    // staying silent.
    install_location_service(nullptr);
    g_answers.clear();
    pb_mac_location_request(&record_answer);
    queue.run_pending();
    EXPECT_EQ(g_answers, (std::vector<std::string>{R"({"error":"failed"})"}));
}

// Platform stand-ins that throw where a real backend could fail.
class ThrowingManager final : public LocationManager {
public:
    void set_delegate(LocationManagerDelegate*) override {}
    void set_desired_accuracy(double) override {}
    AuthorizationStatus authorization_status() const override {
        return AuthorizationStatus::AuthorizedWhenInUse;
    }
    void request_when_in_use_authorization() override {}
    // This throws after the manager has been created, so the request fails at a later step than
    // with a failing create_manager().
    void request_location() override { throw std::runtime_error("location daemon gone"); }
};

class ThrowingService final : public LocationService {
public:
    // Picks the failing step: true makes creation throw, false lets creation succeed and leaves
    // the throw to request_location().
    bool throw_on_create = false;
    bool location_services_enabled() const override { return true; }
    std::shared_ptr<LocationManager> create_manager() override {
        if (throw_on_create) throw std::runtime_error("no manager");
        return std::make_shared<ThrowingManager>();
    }
};

TEST(NativeLocationWithFailingPlatform, AnswersFailedAndFreesTheSlot) {
    pb::ManualMainQueue queue;
    pb::install_main_queue(queue);
    ThrowingService service;
    install_location_service(&service);
    // A stuck slot would leave the later calls without any answer.
    for (bool on_create : {true, false, false}) {
        // The order true, false, false puts a further request after each kind of failure, so both
        // have to free the slot.
        SCOPED_TRACE(on_create);
        service.throw_on_create = on_create;
        g_answers.clear();
        ::testing::internal::CaptureStderr();
        pb_mac_location_request(&record_answer);
        queue.run_pending();
        // The failure is on record, under the step that failed.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("[macnative] location request failed to start: ") +
                      (on_create ? "no manager\n" : "location daemon gone\n"));
        EXPECT_EQ(g_answers, (std::vector<std::string>{R"({"error":"failed"})"}));
        EXPECT_EQ(activeLocationRequest(), nullptr);
    }
    // The service is a local, so its address is taken out before it is destroyed.
    install_location_service(nullptr);
}

}  // namespace
