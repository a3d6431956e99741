#include "platform/system/system_services.hpp"

#include <atomic>

namespace pb::system {
namespace {

std::atomic<NotificationCenter*> g_notifications{nullptr};
std::atomic<LocationService*> g_location{nullptr};
std::atomic<std::uint64_t> g_notification_installs{0};

}  // namespace

void install(NotificationCenter& notifications, LocationService& location) {
    install_notification_center(&notifications);
    install_location_service(&location);
}

void install_notification_center(NotificationCenter* center) {
    g_notifications.store(center);
    g_notification_installs.fetch_add(1);
}

std::uint64_t notification_center_installation() {
    return g_notification_installs.load();
}
void install_location_service(LocationService* service) {
    g_location.store(service);
}

void uninstall(const NotificationCenter* center) {
    NotificationCenter* expected = const_cast<NotificationCenter*>(center);
    g_notifications.compare_exchange_strong(expected, nullptr);
}

void uninstall(const LocationService* service) {
    LocationService* expected = const_cast<LocationService*>(service);
    g_location.compare_exchange_strong(expected, nullptr);
}

NotificationCenter* notification_center() {
    return g_notifications.load();
}
LocationService* location_service() {
    return g_location.load();
}

}  // namespace pb::system
