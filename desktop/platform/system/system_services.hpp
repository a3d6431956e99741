#pragma once
// The process-wide platform services of this family, installed at start-up
// by the executable (or a test) before native code uses them. Nothing here
// owns them; a headless backend uninstalls itself when it is destroyed.

#include <cstdint>

#include "platform/system/location_manager.hpp"
#include "platform/system/notification_center.hpp"

namespace pb::system {

void install(NotificationCenter& notifications, LocationService& location);
void install_notification_center(NotificationCenter* center);
void install_location_service(LocationService* service);

// Clears the slot when `center` / `service` is the one installed.
void uninstall(const NotificationCenter* center);
void uninstall(const LocationService* service);

// Counts installations of a notification centre, so that code which sets
// itself up once per centre can tell a newly installed one from the last.
std::uint64_t notification_center_installation();

// The installed services, or null when none is installed.
NotificationCenter* notification_center();
LocationService* location_service();

}  // namespace pb::system
