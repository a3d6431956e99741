#include "platform/system/system_services.hpp"

#include <atomic>

#include "core/process_service.hpp"

namespace pb::system {
namespace {

ProcessService<NotificationCenter> g_notifications;
ProcessService<LocationService> g_location;
std::atomic<std::uint64_t> g_notification_installs{0};

}  // namespace

void install(NotificationCenter& notifications, LocationService& location) {
    install_notification_center(&notifications);
    install_location_service(&location);
}

void install_notification_center(NotificationCenter* center) {
    g_notifications.install(center);
    g_notification_installs.fetch_add(1);
}

std::uint64_t notification_center_installation() {
    return g_notification_installs.load();
}
void install_location_service(LocationService* service) {
    g_location.install(service);
}

void uninstall(const NotificationCenter* center) {
    g_notifications.uninstall(center);
}

void uninstall(const LocationService* service) {
    g_location.uninstall(service);
}

NotificationCenter* notification_center() {
    return g_notifications.find();
}
LocationService* location_service() {
    return g_location.find();
}

}  // namespace pb::system
