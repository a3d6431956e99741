/*
 * Keeps the process's notification centre and location service reachable by pointer, and counts
 * centre installs.
 */
#include "platform/system/system_services.hpp"

#include <atomic>

#include "core/process_service.hpp"

namespace pb::system {
namespace {

ProcessService<NotificationCenter> g_notifications;
std::atomic<std::uint64_t> g_notification_installs{0};

}  // namespace

PB_OPTIONAL_SERVICE(LocationService, location_service);

void install(NotificationCenter& notifications, LocationService& location) {
    install_notification_center(&notifications);
    install_location_service(&location);
}

void install_notification_center(NotificationCenter* center) {
    g_notifications.install(center);
    // Raised after the slot is set and on every call, even for the same centre or null.
    // Uninstalling leaves it alone, so the count does not go back.
    g_notification_installs.fetch_add(1);
}

std::uint64_t notification_center_installation() {
    return g_notification_installs.load();
}

void uninstall(const NotificationCenter* center) {
    g_notifications.uninstall(center);
}

NotificationCenter* notification_center() {
    return g_notifications.find();
}

}  // namespace pb::system
