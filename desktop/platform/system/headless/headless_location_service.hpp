#pragma once
// Location services driven by a script: whether services are on, the
// authorisation status, what the user answers to the when-in-use dialog,
// and what a location request gives (locations, a failure, or nothing), each
// after a delay on the installed main queue. Delegate calls are posted to the
// main queue, so a manual queue decides when they run.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/location_manager.hpp"

namespace pb::system {

struct LocationScript {
    bool services_enabled = true;
    AuthorizationStatus status = AuthorizationStatus::AuthorizedWhenInUse;
    // The user's answer to the when-in-use dialog; none: never answers.
    std::optional<AuthorizationStatus> authorization_answer = AuthorizationStatus::AuthorizedWhenInUse;
    double authorization_delay = 0;

    enum class Outcome { Locations, Failure, Never };
    Outcome outcome = Outcome::Locations;
    std::vector<Coordinate> locations{{37.5666, 126.9784}};
    LocationError error{};
    double location_delay = 0;

    // A new manager reports its status to the delegate once, soon after the
    // delegate is set, as the platform's managers do.
    bool initial_authorization_callback = true;
};

class HeadlessLocationService final : public LocationService {
public:
    explicit HeadlessLocationService(LocationScript script = {});
    ~HeadlessLocationService() override;

    bool location_services_enabled() const override;
    std::shared_ptr<LocationManager> create_manager() override;

    void set_script(LocationScript script);
    LocationScript script() const;
    // The current status (changed by the user's scripted answer).
    AuthorizationStatus status() const;

    std::size_t managers_created() const;
    std::size_t managers_alive() const;
    std::size_t authorization_requests() const;
    std::size_t location_requests() const;
    std::optional<double> last_desired_accuracy() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace pb::system
