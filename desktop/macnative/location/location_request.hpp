#pragma once
// The one-shot location request behind pb_mac_location_request. It lives on
// the main thread only, so it needs no locks; the process-wide slot keeps the
// request in progress alive until it answers, exactly once.

#include <functional>
#include <memory>
#include <string>

#include "core/main_queue.hpp"
#include "platform/system/location_manager.hpp"

namespace pb::macnative {

inline constexpr double kLocationTimeoutSeconds = 25.0;

class PBLocationRequest final : public system::LocationManagerDelegate,
                                public std::enable_shared_from_this<PBLocationRequest> {
public:
    using Callback = std::function<void(const std::string& answer)>;

    // Requests are made only through create(); the manager comes from `service`.
    static std::shared_ptr<PBLocationRequest> create(system::LocationService& service, Callback callback);
    PBLocationRequest(const PBLocationRequest&) = delete;
    PBLocationRequest& operator=(const PBLocationRequest&) = delete;

    void start();
    void handleAuthorization(system::AuthorizationStatus status, bool asking_allowed);
    void finish(const std::string& answer);
    bool finished() const { return m_finished; }

    void did_change_authorization(system::LocationManager& manager) override;
    void did_update_locations(system::LocationManager& manager,
                              const std::vector<system::Coordinate>& locations) override;
    void did_fail(system::LocationManager& manager, const system::LocationError& error) override;

private:
    struct Token {};

public:
    PBLocationRequest(Token, system::LocationService& service, Callback callback);

private:
    system::LocationService& m_service;
    std::shared_ptr<system::LocationManager> m_manager;
    Callback m_callback;
    // The time limit's timer, cancelled once the request is answered.
    std::shared_ptr<WorkItem> m_timeout;
    bool m_finished = false;
};

// The request in progress, if any (main thread only).
std::shared_ptr<PBLocationRequest>& activeLocationRequest();

// Rounds to two decimals: x100, half away from zero, /100.
double round_coordinate(double degrees);
// {"lat":..,"lon":..} with both rounded and written shortest with ".0".
std::string location_answer(double latitude, double longitude);

}  // namespace pb::macnative
