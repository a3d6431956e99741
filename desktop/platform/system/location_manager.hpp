#pragma once
// Location services: a system-wide service that says whether location is
// switched on and makes one manager per request; each manager reports to its
// delegate on the main thread (through the installed pb::MainQueue).

#include <memory>
#include <string>
#include <vector>

namespace pb::system {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };

struct Coordinate {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const Coordinate&) const = default;
};

enum class ErrorDomain { Location, Other };

// Codes of location errors (ErrorDomain::Location).
enum LocationErrorCode : int {
    kLocationUnknown = 0,
    kLocationDenied = 1,
    kLocationNetwork = 2,
};

struct LocationError {
    ErrorDomain domain = ErrorDomain::Location;
    int code = kLocationUnknown;
    std::string message;
};

// Desired accuracy in metres.
inline constexpr double kAccuracyKilometer = 1000.0;

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void did_change_authorization(LocationManager& manager) = 0;
    virtual void did_update_locations(LocationManager& manager, const std::vector<Coordinate>& locations) = 0;
    virtual void did_fail(LocationManager& manager, const LocationError& error) = 0;
};

// One manager per request; the caller owns it. Delegate calls arrive on the
// main thread and stop once the manager is gone.
class LocationManager {
public:
    virtual ~LocationManager() = default;
    // The manager does not own its delegate.
    virtual void set_delegate(LocationManagerDelegate* delegate) = 0;
    virtual void set_desired_accuracy(double metres) = 0;
    virtual AuthorizationStatus authorization_status() const = 0;
    virtual void request_when_in_use_authorization() = 0;
    // One location, not continuous updates.
    virtual void request_location() = 0;
};

class LocationService {
public:
    virtual ~LocationService() = default;
    virtual bool location_services_enabled() const = 0;
    // Called on the main thread.
    virtual std::shared_ptr<LocationManager> create_manager() = 0;
};

}  // namespace pb::system
