// The commands whose bodies live in the command bridge's modules:
// notifications, location and the widget snapshot.

#include "src/lib/commands.hpp"
#include "src/mac_location/mac_location.hpp"
#include "src/mac_notify/mac_notify.hpp"
#include "src/widget_snapshot/widget_snapshot.hpp"

namespace pb::bridge {

Answer desktop_notify(const std::string& title, const std::string& body,
                      const std::optional<std::string>& tag) {
    // The view borrows the characters of tag, which the caller's string keeps alive during the
    // call. A missing tag stays nullopt and does not become an empty text.
    std::optional<std::string_view> t;
    if (tag) t = *tag;
    return mac_notify::desktop_notify(title, body, t);
}

Answer desktop_notify_permission() {
    return mac_notify::desktop_notify_permission();
}

Answer desktop_location() {
    return mac_location::desktop_location();
}

void send_test_notification() {
    mac_notify::send_test_notification();
}

Answer widget_capability() {
    return widget_snapshot::widget_capability();
}

Answer widget_set_snapshot(const std::string& snapshot_json) {
    // A failed store leaves here with its error; only a success is turned into JSON.
    PB_TRY_ASSIGN(auto answer, widget_snapshot::widget_set_snapshot(std::string_view(snapshot_json)));
    return widget_snapshot::to_json(answer);
}

Answer widget_clear_snapshot() {
    PB_TRY(widget_snapshot::widget_clear_snapshot());
    // Success carries no value, yet an Answer holds JSON text, hence the literal null.
    return std::string("null");
}

}  // namespace pb::bridge
