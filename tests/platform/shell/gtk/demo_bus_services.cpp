// The desktop services a demo session lacks, for scripts/run: a
// StatusNotifierWatcher (the tray's host) and a notification server that
// records what it gets, on the session bus until standard input closes.

#include <cstdio>
#include <iostream>
#include <string>

#include "support/fake_dbus/fake_dbus.hpp"

int main() {
    pb::testing::FakeStatusNotifierWatcher watcher;
    pb::testing::FakeNotificationServer notifications;
    if (!watcher.start()) {
        std::fprintf(stderr, "demo bus services: %s\n", watcher.error().c_str());
        return 1;
    }
    if (!notifications.start()) {
        std::fprintf(stderr, "demo bus services: %s\n", notifications.error().c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    for (const auto& n : notifications.received())
        std::fprintf(stderr, "demo bus services: notification %u: %s / %s\n", n.id, n.summary.c_str(),
                     n.body.c_str());
    return 0;
}
