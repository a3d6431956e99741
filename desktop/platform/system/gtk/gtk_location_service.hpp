#pragma once
// Location services on the desktop's location service, GeoClue 2, over
// D-Bus (org.freedesktop.GeoClue2, normally on the system bus).
//
// Services are on when the name has an owner or can be started on the bus.
// A manager starts its GeoClue client when asked for when-in-use
// authorisation: the client is told the program's desktop id and the
// accuracy level that the desired accuracy asks for (city for about a
// kilometre) and started; GeoClue (its agent or its configuration) then
// grants the start, which is when-in-use authorisation, or refuses it with
// AccessDenied, which is a denial. One location is read from the client's
// first LocationUpdated after request_location(), and the client is
// stopped. Every call runs asynchronously on the main thread's GLib
// context, where the delegate is called.

#include <memory>
#include <string>

#include "platform/system/location_manager.hpp"

namespace pb::system::gtk {

inline constexpr const char* kGeoClueName = "org.freedesktop.GeoClue2";

// GeoClue's accuracy levels.
enum GeoClueAccuracy : unsigned {
    kGeoClueCountry = 1,
    kGeoClueCity = 4,
    kGeoClueNeighborhood = 5,
    kGeoClueStreet = 6,
    kGeoClueExact = 8,
};

// The level for a desired accuracy in metres.
unsigned geoclue_accuracy_level(double metres);

class GtkLocationService final : public LocationService {
public:
    enum class Bus { System, Session };
    // `desktop_id` names the program to GeoClue (its desktop entry's name
    // without ".desktop"). Tests put their fake service on the session bus.
    explicit GtkLocationService(std::string desktop_id, Bus bus = Bus::System);
    ~GtkLocationService() override;

    bool location_services_enabled() const override;
    std::shared_ptr<LocationManager> create_manager() override;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace pb::system::gtk
