/*
 * Drives GtkLocationService against a fake GeoClue and compares the delegate's calls, in order,
 * with a list for each case. The fake is started first where the case wants one, then the service,
 * a manager and its delegate are set up, and the authorisation request sets everything going.
 * Answers arrive through GLib's default main context, so the test has to run that context while it
 * waits. A separate table checks how metres map to accuracy levels.
 */
#include "platform/system/gtk/gtk_location_service.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_dbus/fake_dbus.hpp"
#include "support/wait.hpp"

namespace {

using namespace pb::system;
using pb::system::gtk::GtkLocationService;
using pb::testing::FakeGeoClue;

TEST(GeoClueAccuracy, DesiredMetresChooseGeoCluesLevel) {
    // The rows sit on both sides of the steps: 100 still gives the neighbourhood level and 99 the
    // street level, while 10 is still street and 1 is exact. A negative wish gives the city level,
    // not the finest one.
    const struct {
        double metres;
        unsigned level;
    } cases[] = {{kAccuracyKilometer, gtk::kGeoClueCity},
                 {5000, gtk::kGeoClueCity},
                 {999, gtk::kGeoClueNeighborhood},
                 {100, gtk::kGeoClueNeighborhood},
                 {99, gtk::kGeoClueStreet},
                 {10, gtk::kGeoClueStreet},
                 {1, gtk::kGeoClueExact},
                 {-1, gtk::kGeoClueCity}};
    for (const auto& c : cases) EXPECT_EQ(gtk::geoclue_accuracy_level(c.metres), c.level) << c.metres;
}

// What the manager told its delegate, in order.
struct Recorder final : LocationManagerDelegate {
    std::vector<std::string> calls;
    LocationManager* manager = nullptr;
    void did_change_authorization(LocationManager& m) override {
        const auto s = m.authorization_status();
        calls.push_back(s == AuthorizationStatus::Denied                ? "denied"
                        : s == AuthorizationStatus::AuthorizedWhenInUse ? "when-in-use"
                                                                        : "other");
        // The location is asked for only from inside the authorisation callback, so a fix can only
        // be recorded after "when-in-use", and a denied run asks for none.
        if (s == AuthorizationStatus::AuthorizedWhenInUse) m.request_location();
    }
    void did_update_locations(LocationManager&, const std::vector<Coordinate>& l) override {
        // std::to_string prints six decimals, so 37.125 is recorded as "37.125000", the form the
        // expected lists use.
        for (const auto& c : l)
            calls.push_back(std::to_string(c.latitude) + "," + std::to_string(c.longitude));
    }
    void did_fail(LocationManager&, const LocationError& e) override {
        calls.push_back("failed " + e.message);
    }
};

// Runs the default main context until `done` or the deadline.
bool spin_until(const std::function<bool()>& done) {
    return pb::testing::wait_until("the manager's answer", [&] {
        // FALSE keeps each iteration from blocking: the loop drains what is ready, then lets the
        // condition and the deadline be looked at even when nothing arrives.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
    });
}

struct Flow {
    const char* name;
    bool service;
    bool deny;
    std::vector<std::string> calls;
};

class GeoClueFlow : public ::testing::TestWithParam<Flow> {};

// A manager asks for when-in-use authorisation by starting the client; the
// start's answer is the authorisation, then one fix comes.
TEST_P(GeoClueFlow, TheManagerReportsWhatGeoClueAnswers) {
    FakeGeoClue geoclue(37.125, 126.5);
    if (GetParam().deny) geoclue.deny();
    if (GetParam().service) {
        ASSERT_TRUE(geoclue.start()) << geoclue.error();
    }
    GtkLocationService service("app.plumeboard.desktop", GtkLocationService::Bus::Session);
    EXPECT_EQ(service.location_services_enabled(), GetParam().service);
    // With no GeoClue running the case ends here, which is why its expected list is empty.
    if (!GetParam().service) return;
    auto manager = service.create_manager();
    Recorder recorder;
    manager->set_delegate(&recorder);
    manager->set_desired_accuracy(kAccuracyKilometer);
    EXPECT_EQ(manager->authorization_status(), AuthorizationStatus::NotDetermined);
    manager->request_when_in_use_authorization();
    // Waits for at least the expected number of calls; the comparison below then checks their
    // content and order, and catches extra ones.
    ASSERT_TRUE(spin_until([&] { return recorder.calls.size() >= GetParam().calls.size(); }));
    EXPECT_EQ(recorder.calls, GetParam().calls);
    const auto seen = geoclue.seen();
    EXPECT_EQ(seen.desktop_id, "app.plumeboard.desktop");
    EXPECT_EQ(seen.accuracy_level, gtk::kGeoClueCity);
    EXPECT_EQ(seen.starts, 1);
    // One location, not continuous updates: the client is stopped once the
    // manager is gone.
    manager.reset();
    if (!GetParam().deny) {
        // The stop also needs the main context to run before the fake counts it, so it is waited
        // for and not read straight after the reset.
        ASSERT_TRUE(spin_until([&] { return geoclue.seen().stops == 1; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, GeoClueFlow,
                         ::testing::Values(Flow{"Fix", true, false, {"when-in-use", "37.125000,126.500000"}},
                                           Flow{"Denied", true, true, {"denied"}},
                                           Flow{"NoService", false, false, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
